#pragma once

#include <QString>

#include <memory>

// A private folder for the working files of one open book. It is made fresh under a base
// folder (the system's temporary folder) with an unpredictable name (mkdtemp, mode 0700)
// for every open, so no journal or working file of an earlier run or of another running
// program is ever reused, and no other user can claim its name first. It goes, with every
// file in it, when the object goes. While it exists the program holds a lock on it, so a
// later run can tell a folder left behind by a crash from one still in use.
class WorkFolder
{
public:
    static inline const QString kPrefix = QStringLiteral("qvphonebook-");

    // Throws QvDiskFull when the base folder's disk is full, QvError for any other
    // reason; both name the base folder.
    explicit WorkFolder(const QString &baseFolder);
    ~WorkFolder();
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    // With a trailing separator.
    const QString &path() const { return m_path; }
    QString file(const QString &name) const { return m_path + name; }

    // Removes the folders of this kind under the base folder that belong to this user, are
    // older than a minute and that no running program holds: what a crash or a kill left
    // behind (a copy of a book in a shared temporary folder). Returns how many went.
    static int removeStale(const QString &baseFolder);

    // A new folder under baseFolder, once the stale ones there are removed: a run of a tool
    // cleans up after the runs that were killed, as the window's first open does.
    static std::unique_ptr<WorkFolder> afterCleanup(const QString &baseFolder);

private:
    QString m_path;
    int m_lock = -1;
};
