#pragma once

#include <QString>
#include <QStringList>

#include <array>

// One value history: the texts the user typed into one field, oldest first, newest last,
// at most kLimit after each addition, no two equal when letter case is ignored (by the
// user's locale). Only an active list records values and offers them.
class TValueHistory
{
public:
    static constexpr int kLimit = 100;

    const QStringList &entries() const { return m_entries; }
    void setEntries(const QStringList &entries) { m_entries = entries; }
    void clear() { m_entries.clear(); }

    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }

    // Records a typed text (when active): blank text is not recorded; an entry equal to it
    // but for letter case becomes the newest and keeps its own case; anything else is
    // appended as typed. The oldest entries go while there are more than kLimit.
    void add(const QString &text);

    // The entries that begin with the typed text, case ignored, in list order; none when
    // the list is inactive or nothing is typed.
    QStringList matches(const QString &typed) const;

    // Every line of the file becomes an entry as it stands (empty lines and lines beyond
    // kLimit included). False (list unchanged) when the file cannot be read.
    bool load(const QString &path);
    // Replaces the file by the entries, one per line ended by CR LF, in UTF-8; an empty
    // list is an empty file. Written through a temporary file, so a failure leaves the old
    // file whole. False when it could not be written.
    bool save(const QString &path) const;

private:
    QStringList m_entries;
    bool m_active = false;
};

// The six value histories of the contact form and their files.
class TValueHistories
{
public:
    enum Kind { PhonesNote, AddressNote, EmailNote, WebNote, Address, SubscribersNote, KindCount };

    // The file of a list, in the folder the histories live in.
    static QString fileName(Kind kind);

    // folder: where the files are (with a trailing separator).
    explicit TValueHistories(QString folder = {}) : m_folder(std::move(folder)) {}
    void setFolder(const QString &folder) { m_folder = folder; }
    const QString &folder() const { return m_folder; }

    TValueHistory &list(Kind kind) { return m_lists[size_t(kind)]; }
    const TValueHistory &list(Kind kind) const { return m_lists[size_t(kind)]; }

    // LoadMRUs: every list active or inactive as the feature is on or off; when on, each
    // file that exists replaces its list (a missing file leaves the list as it is).
    void LoadMRUs(bool on);
    // SaveMRUs: writes the six files, stopping silently at the first that cannot be
    // written. Lists that were never read from their files (the feature was off since
    // the start) are not written, so the stored lists outlive a run without the feature.
    void SaveMRUs();
    // ClearMRUs: empties the six lists and writes them.
    void ClearMRUs();

    // Whether the lists in memory stand for the files (read, or cleared on purpose).
    bool loaded() const { return m_loaded; }

private:
    QString path(Kind kind) const { return m_folder + fileName(kind); }

    QString m_folder;
    std::array<TValueHistory, KindCount> m_lists;
    bool m_loaded = false;
};
