/*
 * IniFile keeps the file as a list of Line records parsed from disk. Every read calls refresh,
 * which parses again only when the file's modification time or size has changed since the last
 * load or store. Writes edit the list in place and then call store, which writes all lines out and
 * replaces the file through QSaveFile. Inside a beginUpdate/endUpdate batch, store only marks a
 * write as pending, and refresh skips reloading so the batch's edits are not thrown away. Lookups
 * are linear scans with case-insensitive names, and a section runs from its header to the next
 * header.
 */
#include "platform/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path))
{}

void IniFile::refresh() const
{
    if (m_updateDepth > 0)
        return; // the batch's lines are newer than the file
    const QFileInfo info(m_path);
    const QDateTime stamp = info.exists() ? info.lastModified() : QDateTime();
    const qint64 size = info.exists() ? info.size() : -1;
    // A missing file gives a null stamp and size -1, so a file that stays missing is not read
    // again.
    if (m_loaded && stamp == m_loadedStamp && size == m_loadedSize)
        return;

    // The list is marked as loaded before the file is opened, so an unreadable file is not retried
    // until its stamp or size changes.
    m_lines.clear();
    m_loaded = true;
    m_loadedStamp = stamp;
    m_loadedSize = size;

    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return; // a missing or unreadable file reads as empty

    // A regular file is read as far as it goes (a read of the bound itself would make a
    // buffer of that size for every small file); anything else up to the bound.
    const qint64 known = file.isSequential() ? 0 : file.size();
    const QByteArray bytes = file.read(known > 0 ? std::min(known, kMaxFileBytes) : kMaxFileBytes);
    // Bytes that are not valid UTF-8 become replacement characters.
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r'))
            ++end;
        // A line ends at "\r", "\n" or "\r\n"; "\n\r" leaves an empty line in between. Text past
        // kMaxLineLength is dropped.
        QString raw = text.mid(start, std::min<qsizetype>(end - start, kMaxLineLength));
        start = end;
        if (start < text.size() && text[start] == QLatin1Char('\r'))
            ++start;
        if (start < text.size() && text[start] == QLatin1Char('\n'))
            ++start;

        Line line;
        const QString trimmed = raw.trimmed();
        // A section name runs from "[" to the first "]", or to the end of the line if there is
        // none. Text after "]" is lost on the next store.
        if (trimmed.startsWith(QLatin1Char('['))) {
            const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
            line.kind = Line::Section;
            line.name = (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
        } else if (!trimmed.startsWith(QLatin1Char(';')) && trimmed.contains(QLatin1Char('='))) {
            // The line splits at its first "=", so "a=b=c" gives key "a" and value "b=c". Lines
            // starting with ";" stay Other lines.
            const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
            line.kind = Line::Key;
            line.name = trimmed.left(eq).trimmed();
            line.value = trimmed.mid(eq + 1).trimmed();
        }
        line.raw = raw;
        m_lines.append(line);
    }
}

int IniFile::findSection(const QString &section) const
{
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Line::Section && sameName(m_lines[i].name, section))
            return i;
    return -1;
}

int IniFile::sectionEnd(int sectionLine) const
{
    int i = sectionLine + 1;
    while (i < m_lines.size() && m_lines[i].kind != Line::Section)
        ++i;
    return i;
}

int IniFile::findKey(int sectionLine, const QString &key) const
{
    // A section index of -1 gives -1, so callers can pass findSection's result straight in.
    if (sectionLine < 0)
        return -1;
    const int end = sectionEnd(sectionLine);
    for (int i = sectionLine + 1; i < end; ++i)
        if (m_lines[i].kind == Line::Key && sameName(m_lines[i].name, key))
            return i;
    return -1;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    refresh();
    const int k = findKey(findSection(section), key);
    return k < 0 ? defaultValue : m_lines[k].value;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    bool ok = false;
    // Out-of-range numbers and text such as "0x10" fail toInt and give the default.
    const int value = readString(section, key).toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    // "2" reads as true; "yes" gives the default.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::sectionExists(const QString &section) const
{
    refresh();
    return findSection(section) >= 0;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    refresh();
    return findKey(findSection(section), key) >= 0;
}

QStringList IniFile::sections() const
{
    refresh();
    QStringList names;
    for (const Line &line : m_lines)
        if (line.kind == Line::Section)
            names.append(line.name);
    return names;
}

QStringList IniFile::sectionKeys(const QString &section) const
{
    QStringList keys;
    for (const KeyValue &kv : sectionValues(section))
        keys.append(kv.first);
    return keys;
}

QList<IniFile::KeyValue> IniFile::sectionValues(const QString &section) const
{
    refresh();
    QList<KeyValue> values;
    const int s = findSection(section);
    if (s < 0)
        return values;
    const int end = sectionEnd(s);
    for (int i = s + 1; i < end; ++i)
        if (m_lines[i].kind == Line::Key)
            values.append({m_lines[i].name, m_lines[i].value});
    return values;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    refresh();
    int s = findSection(section);
    if (s < 0) {
        Line head;
        head.kind = Line::Section;
        head.name = section;
        m_lines.append(head);
        s = int(m_lines.size()) - 1;
    }
    const int k = findKey(s, key);
    if (k >= 0) {
        // An existing key keeps its place and the case of its name; only its value changes.
        m_lines[k].value = value.trimmed();
    } else {
        // After the section's last non-blank line, as the profile functions do.
        int at = sectionEnd(s);
        // The new key goes before the section's trailing blank lines. With [A], x=1, "", [B],
        // sectionEnd gives 3, the blank line moves at back to 2, and the key goes in at index 2.
        while (at > s + 1 && m_lines[at - 1].kind == Line::Other && m_lines[at - 1].raw.trimmed().isEmpty())
            --at;
        Line line;
        line.kind = Line::Key;
        line.name = key;
        line.value = value.trimmed();
        m_lines.insert(at, line);
    }
    return store();
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::eraseSection(const QString &section)
{
    refresh();
    const int s = findSection(section);
    // A missing section or key counts as success without writing the file.
    if (s < 0)
        return true;
    // The header goes together with every line up to the next header, including comments and blank
    // lines.
    m_lines.remove(s, sectionEnd(s) - s);
    return store();
}

bool IniFile::deleteKey(const QString &section, const QString &key)
{
    refresh();
    const int k = findKey(findSection(section), key);
    if (k < 0)
        return true;
    m_lines.removeAt(k);
    return store();
}

void IniFile::beginUpdate()
{
    // The batch starts from the current file; after this, refresh does not reload until the batch
    // ends.
    refresh();
    ++m_updateDepth;
}

bool IniFile::endUpdate()
{
    // An unbalanced call, an inner end, or a batch without any write returns the outcome of the
    // last store.
    if (m_updateDepth == 0 || --m_updateDepth > 0 || !m_pendingStore)
        return m_lastError.isEmpty();
    m_pendingStore = false;
    return store();
}

bool IniFile::store()
{
    if (m_updateDepth > 0) {
        m_pendingStore = true;
        m_lastError.clear();
        return true;
    }
    QString text;
    for (const Line &line : m_lines) {
        switch (line.kind) {
        case Line::Section:
            // Keys are written as "name=value", so spacing around "=" is not kept. Every line ends
            // in "\n", and a byte order mark is not written back.
            text += QLatin1Char('[') + line.name + QLatin1String("]\n");
            break;
        case Line::Key:
            text += line.name + QLatin1Char('=') + line.value + QLatin1Char('\n');
            break;
        case Line::Other:
            text += line.raw + QLatin1Char('\n');
            break;
        }
    }

    // Written whole and renamed over the old file, so a failed write leaves the old one.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_lastError = file.errorString();
        // Clearing m_loaded makes the next read load the file from disk, which drops the edits
        // that were not saved.
        m_loaded = false;
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        m_lastError = file.errorString();
        file.cancelWriting();
        m_loaded = false;
        return false;
    }
    if (!file.commit()) {
        m_lastError = QStringLiteral("Cannot write %1").arg(m_path);
        m_loaded = false;
        return false;
    }
    m_lastError.clear();
    // Recording our own write's stamp and size spares the next refresh a reparse.
    const QFileInfo info(m_path);
    m_loadedStamp = info.lastModified();
    m_loadedSize = info.size();
    return true;
}
