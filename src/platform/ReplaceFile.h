#pragma once

#include <QString>

#include <functional>
#include <memory>

class QIODevice;

// Which file a path names and how it looked at one moment: a file replaced, rewritten or
// touched since then has another stamp.
struct FileStamp
{
    bool valid = false; // false: there was no file
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;

    bool operator==(const FileStamp &) const = default;

    // The file the path names (links followed); invalid when there is none.
    static FileStamp of(const QString &path);
    static FileStamp ofDescriptor(int fd);
};

// Writes a file by replacing it whole, as a save must: the bytes go to a new file beside
// the target, are flushed to disk and the new file is then renamed over the target, so a
// crash, a kill or a full disk at any moment leaves the old file or the new one, never a
// mixture. Where the file system allows, the new file has no name until it is complete,
// so an interrupted save leaves nothing behind. A symbolic link is followed: the file it points to is replaced and the
// link stays. The new file gets the replaced file's permissions, and its owner and group as far as this user may set
// them; a new file gets the usual permissions (0666 less the umask). Until commit() succeeds the target is untouched;
// the destructor removes an uncommitted new file.
class ReplaceFile
{
public:
    explicit ReplaceFile(const QString &path);
    ~ReplaceFile();
    ReplaceFile(const ReplaceFile &) = delete;
    ReplaceFile &operator=(const ReplaceFile &) = delete;

    // Makes the new file. Throws QvNotWritable (the folder or the existing file may not
    // be written: permissions, a read-only medium), QvDiskFull, or QvError (the folder is
    // gone, ...); each message names the file and the reason.
    void open();
    // Where the bytes go, unbuffered. A failed write sets the device's error string.
    QIODevice &device();
    // Writes bytes again at an offset in the new file, below what device() has written
    // (a header completed once what follows it is known). False on failure, with
    // writeError() set.
    bool rewrite(qint64 offset, const char *data, qint64 size);
    // Flushes the new file to disk and renames it over the target. Throws QvDiskFull or
    // QvError; the target is then untouched. beforeRename, when given, runs last before the
    // rename, with the new file complete on disk (a last look at the target); when it
    // throws, the new file is removed, the target untouched, and its exception passes on.
    void commit(const std::function<void()> &beforeRename = {});
    // Forgets the new file (removes it).
    void cancel();

    // The file that is replaced: the path with its links followed.
    const QString &target() const { return m_target; }
    // The stamp of the target after commit().
    const FileStamp &stamp() const { return m_stamp; }
    // Errno of the last failed write through device(), 0 when none failed.
    int writeError() const;

    // Copies a file over another the same way. Throws as open() and commit() do.
    static void copy(const QString &from, const QString &to);

private:
    class Device;
    void nameUnnamed();
    QString m_path;
    QString m_target;
    QString m_temp;
    int m_fd = -1;
    bool m_unnamed = false; // the new file has no name until commit()
    std::unique_ptr<Device> m_device;
    FileStamp m_stamp;
};
