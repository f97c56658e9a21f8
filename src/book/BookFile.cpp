#include "book/BookFile.h"

#include "book/BookArchive.h"
#include "book/BookError.h"
#include "platform/Error.h"
#include "platform/ReplaceFile.h"
#include "streams/GroupTree.h"
#include "streams/ResourceWrapper.h"
#include "streams/StreamError.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace BookFile {

namespace {

constexpr qsizetype kOldHeaderField = 22;
constexpr qsizetype kOldTreeOffset = 4 + kOldHeaderField + 8;
constexpr qint64 kChunk = qint64(64) * 1024;
// Inflated bytes are written in pieces this large: few calls, little memory.
constexpr qint64 kInflatePiece = qint64(1) << 20;
// The end record is 22 bytes, followed by a comment of at most 65,535 bytes.
constexpr qint64 kMaxTail = 22 + 0xFFFF;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A failure to write a working file: the temporary folder is full or unusable.
[[noreturn]] void workingFileFailure(const QString &path, int error)
{
    const QString reason = QStringLiteral("Cannot write the working file \"%1\": %2").arg(path, systemError(error));
    throw BookError(error == ENOSPC || error == EDQUOT ? BookError::TempFolderFull : BookError::TempFolder, reason);
}

[[noreturn]] void damaged(const QString &reason)
{
    throw BookError(BookError::Damaged, reason);
}

// A new working file; it must not exist (its folder is ours alone).
class WorkingFile
{
public:
    explicit WorkingFile(const QString &path) : m_path(path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0)
            workingFileFailure(path, errno);
    }
    ~WorkingFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    void write(const char *data, qint64 size)
    {
        while (size > 0) {
            const ssize_t n = ::write(m_fd, data, size_t(size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                workingFileFailure(m_path, n < 0 ? errno : ENOSPC);
            data += n;
            size -= n;
        }
    }
    void close()
    {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            workingFileFailure(m_path, errno);
    }

private:
    QString m_path;
    int m_fd = -1;
};

// What a book is read from: a file or bytes in memory.
class Input
{
public:
    explicit Input(QString source) : source(std::move(source)) {}
    virtual ~Input() = default;
    virtual qint64 size() const = 0;
    // Exactly n bytes from offset; the caller keeps within size().
    virtual void readAt(qint64 offset, char *to, qint64 n) const = 0;
    // A libzip source over the bytes from start to the end.
    virtual zip_source_t *zipSource(qint64 start, zip_error_t *error) const = 0;

    QByteArray read(qint64 offset, qint64 n) const
    {
        QByteArray bytes(qsizetype(n), Qt::Uninitialized);
        readAt(offset, bytes.data(), n);
        return bytes;
    }
    void copyTo(qint64 offset, qint64 n, WorkingFile &out) const
    {
        QByteArray buffer(qsizetype(std::min(n, kChunk)), Qt::Uninitialized);
        while (n > 0) {
            const qint64 piece = std::min(n, kChunk);
            readAt(offset, buffer.data(), piece);
            out.write(buffer.constData(), piece);
            offset += piece;
            n -= piece;
        }
    }

    const QString source;
};

class FileInput : public Input
{
public:
    FileInput(const QString &path, int fd, qint64 size) : Input(path), m_fd(fd), m_size(size) {}
    qint64 size() const override { return m_size; }
    void readAt(qint64 offset, char *to, qint64 n) const override
    {
        while (n > 0) {
            const ssize_t got = ::pread(m_fd, to, size_t(n), off_t(offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw BookError(BookError::Unreadable,
                                QStringLiteral("Cannot read \"%1\": %2").arg(source, systemError(errno)));
            if (got == 0) // the file shrank while being read
                damaged(QStringLiteral("\"%1\" ends before its last byte could be read.").arg(source));
            to += got;
            offset += got;
            n -= got;
        }
    }
    zip_source_t *zipSource(qint64 start, zip_error_t *error) const override
    {
        const int copy = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
        FILE *stream = copy >= 0 ? ::fdopen(copy, "rb") : nullptr;
        if (!stream) {
            if (copy >= 0)
                ::close(copy);
            throw BookError(BookError::Unreadable,
                            QStringLiteral("Cannot read \"%1\": %2").arg(source, systemError(errno)));
        }
        // libzip reads a few kilobytes at a time: a larger buffer saves calls.
        std::setvbuf(stream, nullptr, _IOFBF, 1 << 18);
        zip_source_t *zs = zip_source_filep_create(stream, zip_uint64_t(start), -1, error);
        if (!zs)
            std::fclose(stream);
        return zs;
    }

private:
    int m_fd;
    qint64 m_size;
};

class BytesInput : public Input
{
public:
    BytesInput(const QString &source, const QByteArray &bytes) : Input(source), m_bytes(bytes) {}
    qint64 size() const override { return m_bytes.size(); }
    void readAt(qint64 offset, char *to, qint64 n) const override
    {
        std::memcpy(to, m_bytes.constData() + offset, size_t(n));
    }
    zip_source_t *zipSource(qint64 start, zip_error_t *error) const override
    {
        return zip_source_buffer_create(m_bytes.constData() + start, zip_uint64_t(m_bytes.size() - start), 0, error);
    }

private:
    const QByteArray &m_bytes;
};

// The database bytes must begin as a database of a kind we read; checked before they are
// copied.
DatabaseKind requireDatabaseHeader(const Input &in, qint64 offset, const QString &source)
{
    const qint64 n = std::min<qint64>(in.size() - offset, kDatabaseProbeSize);
    return DatabaseKindOf(in.read(offset, std::max<qint64>(n, 0)), source);
}

struct ArchiveCloser
{
    void operator()(zip_t *z) const { zip_discard(z); }
};

// The front of the member as it is inflated: the group tree, then the database header.
// Its bytes are kept until the tree can be read; what follows goes to the database file.
class MemberFront
{
public:
    MemberFront(GroupTree &tree, QString source) : m_tree(tree), m_source(std::move(source)) {}

    bool done() const { return m_done; }
    DatabaseKind kind() const { return m_kind; }
    // Takes inflated bytes while the front is not done; returns what is wrong, or nothing.
    // A tree that cannot be read throws.
    QString take(const char *data, qint64 size, bool last, WorkingFile &out)
    {
        m_bytes.append(data, qsizetype(size));
        if (!last && m_bytes.size() < m_nextTry)
            return {};
        if (!m_bytes.startsWith("TPF0") && !ResourceWrapper::looksWrapped(m_bytes))
            return QStringLiteral("it does not begin with a group tree");
        if (m_treeSize < 0) {
            try {
                m_treeSize = m_tree.LoadGroupTree(m_bytes, m_source);
            } catch (const StreamError &e) {
                // A tree that ends beyond these bytes is read again from more of them; one
                // that is not a tree is refused at once. A tree read from the first bytes is
                // the one the whole member holds, since reading stops at its end.
                if (e.kind() != StreamError::ReadError || last || m_bytes.size() >= kMaxOldTreeSize)
                    damaged(e.message()); // the message names the book and the member
                m_nextTry = std::min(kMaxOldTreeSize, qint64(m_bytes.size()) * 2);
                m_bytes.reserve(qsizetype(m_nextTry + kInflatePiece));
                return {};
            } catch (const QvError &e) {
                damaged(e.message());
            }
        }
        if (m_bytes.size() - m_treeSize < kDatabaseProbeSize && !last) {
            m_nextTry = m_treeSize + kDatabaseProbeSize;
            return {};
        }
        m_kind = DatabaseKindOf(QByteArrayView(m_bytes)
                                    .sliced(m_treeSize)
                                    .first(std::min<qsizetype>(m_bytes.size() - m_treeSize, kDatabaseProbeSize)),
                                m_source);
        out.write(m_bytes.constData() + m_treeSize, m_bytes.size() - m_treeSize);
        m_bytes = QByteArray();
        m_done = true;
        return {};
    }

private:
    GroupTree &m_tree;
    const QString m_source;
    QByteArray m_bytes;
    // The first try at a megabyte: the tree of a real book is far smaller.
    qint64 m_nextTry = qint64(1) << 20;
    qint64 m_treeSize = -1;
    bool m_done = false;
    DatabaseKind m_kind = DatabaseKind::SQLite;
};

// Inflates member "data" straight into the working database file, the group tree at its
// front into the tree: never more bytes than the member's declared size (a zip bomb lies
// about it), which itself has a bound. What the member begins with is checked before the
// rest of a possibly huge member is inflated; the checksum when it ends.
DatabaseKind inflateMember(const Input &in, qint64 archiveStart, GroupTree &tree, const QString &databasePath)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = in.zipSource(archiveStart, &error);
    if (!source)
        damaged(
            QStringLiteral("\"%1\": the archive cannot be read: %2").arg(in.source, BookArchive::ErrorText(&error)));
    zip_t *raw = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!raw) {
        zip_source_free(source);
        damaged(QStringLiteral("\"%1\": the archive is damaged: %2").arg(in.source, BookArchive::ErrorText(&error)));
    }
    std::unique_ptr<zip_t, ArchiveCloser> archive(raw);

    const QByteArray name = kMember.toUtf8();
    const zip_int64_t index = zip_name_locate(raw, name.constData(), 0);
    if (index < 0)
        damaged(QStringLiteral("\"%1\": the archive has no member \"%2\".").arg(in.source, kMember));
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(raw, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        damaged(QStringLiteral("\"%1\": the member \"%2\" cannot be read: %3")
                    .arg(in.source, kMember, QString::fromUtf8(zip_strerror(raw))));
    const qint64 declared = st.size > zip_uint64_t(kMaxMemberSize) ? -1 : qint64(st.size);
    if (declared < 0)
        damaged(QStringLiteral("\"%1\": the member \"%2\" claims %3 bytes, more than a book can hold.")
                    .arg(in.source, kMember)
                    .arg(st.size));

    zip_file_t *file = zip_fopen_index(raw, zip_uint64_t(index), 0);
    if (!file)
        damaged(QStringLiteral("\"%1\": the member \"%2\" cannot be opened: %3")
                    .arg(in.source, kMember, QString::fromUtf8(zip_strerror(raw))));

    WorkingFile out(databasePath);
    MemberFront front(tree, QStringLiteral("%1, member \"%2\"").arg(in.source, kMember));
    // Read on until zip_fread returns 0 and check zip_fclose: only then does libzip report
    // a checksum failure; stopping at the declared size would hide one.
    QString failure;
    qint64 total = 0;
    QByteArray buffer(kInflatePiece, Qt::Uninitialized);
    try {
        while (true) {
            const zip_int64_t got = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()));
            if (got < 0) {
                failure = QString::fromUtf8(zip_error_strerror(zip_file_get_error(file)));
                break;
            }
            total += got;
            if (total > declared) {
                failure = QStringLiteral("it holds more than the %1 bytes it claims").arg(declared);
                break;
            }
            if (!front.done())
                failure = front.take(buffer.constData(), got, got == 0, out);
            else
                out.write(buffer.constData(), got);
            if (got == 0 || !failure.isEmpty())
                break;
        }
    } catch (...) {
        zip_fclose(file);
        throw;
    }
    const int closeResult = zip_fclose(file);
    if (failure.isEmpty() && closeResult != 0)
        failure = BookArchive::ErrorText(closeResult);
    if (failure.isEmpty() && total != declared)
        failure = QStringLiteral("it holds %1 bytes instead of %2").arg(total).arg(declared);
    if (!failure.isEmpty())
        damaged(
            QStringLiteral("\"%1\": the member \"%2\" of the archive is damaged: %3").arg(in.source, kMember, failure));
    out.close();
    return front.kind();
}

DatabaseKind loadCurrent(const Input &in, GroupTree &tree, const QString &databasePath)
{
    const qint64 tailStart = std::max<qint64>(0, in.size() - kMaxTail);
    const QByteArray tail = in.read(tailStart, in.size() - tailStart);
    qint64 start = 0;
    try {
        start = BookArchive::ArchiveStart(tail, tailStart);
    } catch (const QvError &e) {
        damaged(QStringLiteral("\"%1\": %2").arg(in.source, e.message()));
    }
    if (start < kHeaderSize)
        damaged(QStringLiteral("\"%1\": the archive overlaps the book's header.").arg(in.source));
    try {
        return inflateMember(in, start, tree, databasePath);
    } catch (...) {
        tree.clear(); // nothing of a book that failed its checks is kept
        throw;
    }
}

DatabaseKind loadOld(const Input &in, GroupTree &tree, const QString &databasePath)
{
    if (in.size() < kOldTreeOffset)
        damaged(QStringLiteral("\"%1\" is damaged: the file ends inside its header.").arg(in.source));
    const QByteArray length = in.read(4 + kOldHeaderField, 8);
    const qint64 treeSize = qFromLittleEndian<qint64>(length.constData());
    if (treeSize < 0 || treeSize > in.size() - kOldTreeOffset || treeSize > kMaxOldTreeSize)
        damaged(QStringLiteral("\"%1\" is damaged: its group tree claims %2 bytes.").arg(in.source).arg(treeSize));
    try {
        tree.LoadGroupTree(in.read(kOldTreeOffset, treeSize), in.source);
    } catch (const QvError &e) {
        damaged(e.message());
    }
    const DatabaseKind kind =
        requireDatabaseHeader(in, kOldTreeOffset + treeSize, QStringLiteral("\"%1\"").arg(in.source));
    WorkingFile database(databasePath);
    in.copyTo(kOldTreeOffset + treeSize, in.size() - kOldTreeOffset - treeSize, database);
    database.close();
    return kind;
}

qint32 load(const Input &in, GroupTree &tree, const QString &databasePath, DatabaseKind *kind)
{
    if (in.size() < 4)
        throw BookError(BookError::NotABook, QStringLiteral("\"%1\" is too short for a phone book.").arg(in.source));
    const QByteArray head = in.read(0, std::min<qint64>(in.size(), kHeaderSize));
    const qint32 version = qFromLittleEndian<qint32>(head.constData());
    if (version >= kCurrentVersion) {
        // From version 5 on a book carries the signature; a file without it is something
        // else whose first bytes happen to read as a large number.
        const QByteArray signature(kSignature);
        if (head.size() < kHeaderSize || !head.mid(4).startsWith(signature))
            throw BookError(BookError::NotABook,
                            QStringLiteral("\"%1\" has no phone book signature (its first bytes read "
                                           "as the format version %2).")
                                .arg(in.source)
                                .arg(version));
        if (version > kCurrentVersion)
            throw BookError(BookError::NewerVersion,
                            QStringLiteral("\"%1\" has the format version %2.").arg(in.source).arg(version), version);
    } else if (version < 1) {
        throw BookError(BookError::NotABook,
                        QStringLiteral("\"%1\" is not a phone book (format version %2).").arg(in.source).arg(version));
    }
    tree.clear();
    const DatabaseKind found =
        version == kCurrentVersion ? loadCurrent(in, tree, databasePath) : loadOld(in, tree, databasePath);
    if (kind)
        *kind = found;
    return version;
}

} // namespace

qint32 Load(const QString &path, GroupTree &tree, const QString &databasePath, FileStamp *stamp, DatabaseKind *kind)
{
    // Non-blocking: opening a FIFO must not wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        throw BookError(error == ENOENT || error == ENOTDIR ? BookError::Missing : BookError::Unreadable,
                        QStringLiteral("Cannot open \"%1\": %2").arg(path, systemError(error)));
    }
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st
    {};
    if (::fstat(fd, &st) != 0)
        throw BookError(BookError::Unreadable, QStringLiteral("Cannot read \"%1\": %2").arg(path, systemError(errno)));
    if (!S_ISREG(st.st_mode))
        throw BookError(BookError::NotABook, QStringLiteral("\"%1\" is not a regular file.").arg(path));
    if (stamp)
        *stamp = FileStamp::ofDescriptor(fd);
    return load(FileInput(path, fd, qint64(st.st_size)), tree, databasePath, kind);
}

qint32 Unpack(const QByteArray &bytes, GroupTree &tree, const QString &databasePath, const QString &source,
              DatabaseKind *kind)
{
    return load(BytesInput(source, bytes), tree, databasePath, kind);
}

DatabaseKind DatabaseKindOf(QByteArrayView head, const QString &source)
{
    static const QByteArray sqlite("SQLite format 3\0", 16);
    // A Jet file's first page: a 4-byte page id, then the format's name; byte 20 tells Jet 3
    // from Jet 4, which the converter reads alike.
    static const QByteArray jet("\0\1\0\0Standard Jet DB\0", 20);
    static const QByteArray ace("\0\1\0\0Standard ACE DB\0", 20);
    if (head.startsWith(sqlite))
        return DatabaseKind::SQLite;
    if (head.startsWith(jet))
        return DatabaseKind::Jet;
    // Another engine's database is a book we cannot read; anything else is a damaged one.
    if (head.startsWith(ace))
        throw BookError(BookError::UnsupportedDatabase,
                        QStringLiteral("%1: behind the group tree there is an Access 2007 or later (ACE) database, "
                                       "which this program cannot read.")
                            .arg(source));
    if (head.isEmpty())
        damaged(QStringLiteral("%1: there is no database behind the group tree.").arg(source));
    damaged(QStringLiteral("%1: the database behind the group tree is not a database of a kind this program reads "
                           "(it begins with the bytes %2).")
                .arg(source,
                     QString::fromLatin1(head.first(std::min<qsizetype>(head.size(), 8)).toByteArray().toHex(' '))));
}

QByteArray PackArchive(GroupTree &tree, const QString &databasePath)
{
    return BookArchive::Create(kMember, tree.SaveGroupTree(), databasePath);
}

bool StillAsExpected(const Expected &expected, const FileStamp &now)
{
    if (!expected)
        return true;
    if (!expected->valid)
        return !now.valid;
    return !now.valid || now == *expected;
}

WriterLock::WriterLock(const QString &folder, std::chrono::milliseconds wait)
{
    m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        return; // the rename that follows tells what is wrong with the folder
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK) { // no locks on this file system: written as without them
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(m_fd);
            m_fd = -1;
            throw QvError(
                QStringLiteral("Cannot write into \"%1\": another save there has not finished within %2 seconds.")
                    .arg(folder)
                    .arg(std::chrono::duration_cast<std::chrono::seconds>(wait).count()));
        }
        // A save holds it for a look at the file and a rename: moments.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

WriterLock::~WriterLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // which releases the lock
}

namespace {

// Writes the header and then what body puts out to a new file beside path, which then
// replaces path (see Write).
FileStamp writeBook(const QString &path, const Expected &expected, const DeviceWrapper &wrap,
                    const std::function<void(const BookArchive::Output &)> &body)
{
    ReplaceFile file(path);
    file.open();
    std::unique_ptr<QIODevice> wrapper = wrap ? wrap(file.device()) : nullptr;
    QIODevice &out = wrapper ? *wrapper : file.device();

    QByteArray header(kHeaderSize, '\0');
    qToLittleEndian<qint32>(kCurrentVersion, header.data());
    const QByteArray signature(kSignature);
    std::copy(signature.begin(), signature.end(), header.begin() + 4);

    // The first failure's message is the one worth showing.
    const auto failure = [&](const QString &why) {
        const QString message = QStringLiteral("Cannot write \"%1\": %2").arg(file.target(), why);
        const int error = file.writeError();
        if (error == ENOSPC || error == EDQUOT)
            throw QvDiskFull(message);
        throw QvError(message);
    };
    const auto put = [&](const char *data, qint64 size) {
        constexpr qint64 kPiece = 1 << 20;
        for (qint64 done = 0; done < size;) {
            const qint64 n = std::min(kPiece, size - done);
            const qint64 written = out.write(data + done, n);
            if (written <= 0)
                failure(out.errorString().isEmpty() ? QStringLiteral("the data could not be written")
                                                    : out.errorString());
            done += written;
        }
    };
    const auto rewrite = [&](qint64 offset, const char *data, qint64 size) {
        if (!file.rewrite(kHeaderSize + offset, data, size))
            failure(systemError(file.writeError()));
    };
    put(header.constData(), header.size());
    body(BookArchive::Output{put, rewrite});
    if (wrapper)
        wrapper->close();
    // The last look and the rename under the lock: another of our writers cannot slip its
    // own rename in between. The lock is let go once the rename is on disk.
    std::optional<WriterLock> lock;
    file.commit([&] {
        lock.emplace(QFileInfo(file.target()).absolutePath());
        if (!StillAsExpected(expected, FileStamp::of(file.target())))
            throw BookChangedError(
                QStringLiteral("\"%1\" has been changed by another program since it was read.").arg(file.target()));
    });
    return file.stamp();
}

} // namespace

FileStamp Write(const QString &path, const QByteArray &archive, const DeviceWrapper &wrap)
{
    return writeBook(path, kWhateverIsThere, wrap,
                     [&](const BookArchive::Output &out) { out.append(archive.constData(), archive.size()); });
}

FileStamp Save(const QString &path, GroupTree &tree, const QString &databasePath, const Expected &expected,
               const DeviceWrapper &wrap)
{
    const QByteArray treeBlock = tree.SaveGroupTree();
    return writeBook(path, expected, wrap, [&](const BookArchive::Output &out) {
        BookArchive::Write(out, kMember, treeBlock, databasePath);
    });
}

} // namespace BookFile
