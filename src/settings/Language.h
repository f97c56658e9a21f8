#pragma once

#include "platform/Format.h"

#include <QHash>
#include <QString>
#include <QStringList>

// The texts of one language file: "languages/<name>.lng" in the data folder. Section
// "Strings" maps keys (case ignored) to texts; section "DBNavigatorHints" holds the record
// navigator's hints in file order.
class TLanguage
{
public:
    // Loads the language of the given name from dataFolder + "languages/"; an empty name
    // means "english". A missing or unreadable file reads as empty: every text is empty.
    void Load(const QString &dataFolder, const QString &name);

    // The name last loaded; what the settings write back as Language.
    const QString &Name() const { return m_name; }

    // The text of a key, or the empty text.
    QString Text(const QString &key) const;
    bool Contains(const QString &key) const;

    // Format(Text(key), args). A text that does not fit its arguments (a hand-edited file)
    // gives a readable error text in place of the message instead of failing.
    QString Format(const QString &key, const QList<FormatArg> &args) const;

    const QStringList &NavigatorHints() const { return m_hints; }

    // The file a language name stands for; empty when the name cannot be a plain file
    // name (a separator in it, or a leading dot), so a hand-edited setting cannot reach
    // files outside the languages folder.
    static QString FilePath(const QString &dataFolder, const QString &name);

private:
    QString m_name;
    QStringList m_hints;
    QHash<QString, QString> m_strings; // case-folded key -> text
};
