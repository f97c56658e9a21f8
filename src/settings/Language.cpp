/*
 * Reads one language file into a case-folded key table and a hint list, and answers lookups from
 * them. FilePath checks the name before Load opens anything. Text, Contains and Format fold their
 * key the same way Load folded it, so lookups ignore letter case.
 */
#include "settings/Language.h"

#include "platform/Error.h"
#include "platform/IniFile.h"

QString TLanguage::FilePath(const QString &dataFolder, const QString &name)
{
    // For example "../x", "sub\x" and ".hidden" all give the empty path.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.startsWith(QLatin1Char('.')))
        return {};
    return dataFolder + QStringLiteral("languages/") + name + QStringLiteral(".lng");
}

void TLanguage::Load(const QString &dataFolder, const QString &name)
{
    // m_name keeps the name even when FilePath rejects it, so Name() gives it back while every
    // text stays empty.
    m_name = name.isEmpty() ? QStringLiteral("english") : name;
    m_hints.clear();
    m_strings.clear();

    const QString path = FilePath(dataFolder, m_name);
    if (path.isEmpty())
        return;
    const IniFile file(path);

    for (const IniFile::KeyValue &kv : file.sectionValues(QStringLiteral("DBNavigatorHints")))
        m_hints.append(kv.second);

    const QList<IniFile::KeyValue> strings = file.sectionValues(QStringLiteral("Strings"));
    m_strings.reserve(strings.size());
    for (const IniFile::KeyValue &kv : strings) {
        const QString key = kv.first.toCaseFolded();
        if (!m_strings.contains(key)) // the first of duplicate keys counts, as in any INI file
            m_strings.insert(key, kv.second);
    }
}

QString TLanguage::Text(const QString &key) const
{
    return m_strings.value(key.toCaseFolded());
}

bool TLanguage::Contains(const QString &key) const
{
    return m_strings.contains(key.toCaseFolded());
}

QString TLanguage::Format(const QString &key, const QList<FormatArg> &args) const
{
    try {
        return ::Format(Text(key), args);
    } catch (const QvError &e) {
        return QStringLiteral("The text \"%1\" of language \"%2\" does not fit its arguments (%3).")
            .arg(key, m_name, e.message());
    }
}
