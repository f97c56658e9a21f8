/*
 * Writes and reads single-member ZIP archives through libzip. Write wires two callback sources
 * into libzip. MemberReader feeds the member's content, the head bytes and then a file in 1 MiB
 * pieces; ArchiveWriter takes the archive's bytes and passes them to the caller's Output as
 * appends and rewrites. Exceptions thrown in callbacks are caught and kept in their Callback, then
 * rethrown after libzip returns, so none crosses libzip's C frames. Extract locates the archive
 * inside a larger byte array by its end record and reads one member under size and checksum
 * checks.
 */
#include "book/BookArchive.h"

#include "platform/Error.h"

#include <QFile>

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace BookArchive {

namespace {

// The fixed part of the end-of-central-directory record. With a comment of up to 65535 bytes, the
// record starts within the last 65557 bytes.
constexpr qsizetype kEndRecordSize = 22;
constexpr qsizetype kMaxCommentSize = 0xFFFF;
// A member larger than this is refused rather than grown without bound (a damaged or
// hostile archive can claim anything).
constexpr qint64 kMaxMemberSize = qint64(1) << 30;

// Little-endian: bytes 0x78 0x56 0x34 0x12 give 0x12345678.
quint32 readU32(const char *p)
{
    return quint32(uchar(p[0])) | quint32(uchar(p[1])) << 8 | quint32(uchar(p[2])) << 16 | quint32(uchar(p[3])) << 24;
}

quint16 readU16(const char *p)
{
    return quint16(uchar(p[0]) | uchar(p[1]) << 8);
}

struct ArchiveCloser
{
    // zip_discard drops the archive without writing; it runs only on paths that end in a throw.
    void operator()(zip_t *z) const { zip_discard(z); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;

QString systemError()
{
    // Reads errno, so it must be called right after the failing system call.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// libzip calls back through C: a failure is kept here and passed on once libzip returns.
struct Callback
{
    zip_error_t error;
    std::exception_ptr failure;

    Callback() { zip_error_init(&error); }
    ~Callback() { zip_error_fini(&error); }
    // Records the code for libzip's ZIP_SOURCE_ERROR query and returns -1, libzip's failure value.
    zip_int64_t fail(int code)
    {
        zip_error_set(&error, code, 0);
        return -1;
    }
    template <typename F>
    zip_int64_t guarded(int code, F &&work)
    {
        try {
            return work();
        } catch (...) {
            // Only the first exception is kept; later ones are reported to libzip only by their
            // code.
            if (!failure)
                failure = std::current_exception();
            return fail(code);
        }
    }
};

// The member's content for libzip to read: the head bytes, then the file, read in large
// pieces (libzip asks for a few kilobytes at a time).
class MemberReader : public Callback
{
public:
    MemberReader(const QByteArray &head, const QString &filePath) : m_head(head), m_path(filePath)
    {
        // An empty path makes the member the head bytes alone: no descriptor is opened and the
        // file size stays 0.
        if (filePath.isEmpty())
            return;
        m_fd = ::open(QFile::encodeName(filePath).constData(), O_RDONLY | O_CLOEXEC);
        struct stat st
        {};
        // Throws before libzip is involved, so Write's caller sees this error directly.
        if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
            throw QvError(QStringLiteral("Cannot read \"%1\": %2").arg(filePath, systemError()));
        // The size is taken once here; fill throws if the file later turns out shorter.
        m_fileSize = qint64(st.st_size);
        (void)::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    ~MemberReader()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    qint64 size() const { return m_head.size() + m_fileSize; }

    static zip_int64_t callback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto *self = static_cast<MemberReader *>(state);
        switch (command) {
        // Opening resets the position and the buffer, so libzip can read the member again from its
        // start.
        case ZIP_SOURCE_OPEN:
            self->m_position = 0;
            self->m_buffered = self->m_taken = 0;
            return 0;
        case ZIP_SOURCE_READ:
            // Any exception from read is kept and reported to libzip as ZIP_ER_READ.
            return self->guarded(ZIP_ER_READ, [&] { return self->read(static_cast<char *>(data), qint64(length)); });
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto *st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &self->error);
            if (!st)
                return -1;
            zip_stat_init(st);
            // Reports the full member size and the present time as its modification time.
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            st->size = zip_uint64_t(self->size());
            st->mtime = std::time(nullptr);
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self->error, data, length);
        case ZIP_SOURCE_SUPPORTS:
            // Lists the commands answered here; any other command fails with ZIP_ER_OPNOTSUPP.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return self->fail(ZIP_ER_OPNOTSUPP);
        }
    }

private:
    qint64 read(char *to, qint64 length)
    {
        qint64 done = 0;
        // Head bytes come first, then file bytes from the buffer. Less than asked is returned only
        // at the end of the member. With a 10-byte head, a 4096-byte request at position 0 gives
        // 10 head bytes and 4086 file bytes.
        while (done < length && m_position < size()) {
            if (m_position < m_head.size()) {
                const qint64 n = std::min(length - done, m_head.size() - m_position);
                std::memcpy(to + done, m_head.constData() + m_position, size_t(n));
                done += n;
                m_position += n;
                continue;
            }
            // The buffer is refilled only once it is fully consumed.
            if (m_taken == m_buffered)
                fill();
            const qint64 n = std::min(length - done, m_buffered - m_taken);
            std::memcpy(to + done, m_buffer.constData() + m_taken, size_t(n));
            m_taken += n;
            done += n;
            m_position += n;
        }
        return done;
    }
    void fill()
    {
        // The 1 MiB buffer is allocated on the first fill and reused afterwards.
        if (m_buffer.isEmpty())
            m_buffer.resize(kPiece);
        const qint64 fileOffset = m_position - m_head.size();
        // Reads a full piece or whatever is left: a 2.5 MiB file at offset 2 MiB reads 0.5 MiB.
        const qint64 want = std::min<qint64>(kPiece, m_fileSize - fileOffset);
        qint64 got = 0;
        while (got < want) {
            // pread reads at an absolute offset, so the descriptor's position never matters. An
            // interrupted call is retried.
            const ssize_t n = ::pread(m_fd, m_buffer.data() + got, size_t(want - got), off_t(fileOffset + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw QvError(QStringLiteral("Cannot read \"%1\": %2").arg(m_path, systemError()));
            // Zero bytes before the piece is full means the file shrank since its size was taken.
            if (n == 0)
                throw QvError(QStringLiteral("Cannot read \"%1\": it became shorter while it was read.").arg(m_path));
            got += n;
        }
        m_buffered = got;
        m_taken = 0;
    }

    static constexpr qint64 kPiece = qint64(1) << 20;
    const QByteArray &m_head;
    QString m_path;
    int m_fd = -1;
    qint64 m_fileSize = 0;
    qint64 m_position = 0;
    QByteArray m_buffer;
    qint64 m_buffered = 0;
    qint64 m_taken = 0;
};

// The archive's bytes as libzip writes them: appended to the output, except the member's
// header, which libzip writes again once the checksum and sizes are known.
class ArchiveWriter : public Callback
{
public:
    // Keeps a reference: the Output must outlive the writer.
    explicit ArchiveWriter(const Output &out) : m_out(out) {}

    static zip_int64_t callback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto *self = static_cast<ArchiveWriter *>(state);
        switch (command) {
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
        case ZIP_SOURCE_COMMIT_WRITE:
        case ZIP_SOURCE_ROLLBACK_WRITE:
        case ZIP_SOURCE_REMOVE:
        // Answering 0 to a read gives libzip an empty archive to start from.
        case ZIP_SOURCE_READ: // a new archive: there is nothing to read
        case ZIP_SOURCE_SEEK:
        case ZIP_SOURCE_TELL:
            return 0;
        case ZIP_SOURCE_BEGIN_WRITE:
            // Writing begins from an empty archive.
            self->m_position = self->m_end = 0;
            return 0;
        case ZIP_SOURCE_WRITE:
            return self->guarded(ZIP_ER_WRITE,
                                 [&] { return self->write(static_cast<const char *>(data), qint64(length)); });
        case ZIP_SOURCE_SEEK_WRITE: {
            // libzip's helper resolves the seek against the current position and the end; it may
            // move backwards to rewrite the member's header.
            const zip_int64_t to = zip_source_seek_compute_offset(
                zip_uint64_t(self->m_position), zip_uint64_t(self->m_end), data, length, &self->error);
            if (to < 0)
                return -1;
            self->m_position = to;
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE:
            return self->m_position;
        case ZIP_SOURCE_STAT: {
            auto *st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &self->error);
            if (!st)
                return -1;
            zip_stat_init(st);
            st->valid = ZIP_STAT_SIZE;
            // The size is everything written so far.
            st->size = zip_uint64_t(self->m_end);
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self->error, data, length);
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_WRITABLE;
        default:
            return self->fail(ZIP_ER_OPNOTSUPP);
        }
    }

private:
    zip_int64_t write(const char *data, qint64 length)
    {
        // Bytes below m_end overwrite what was already written and the rest is appended. At end
        // 100, a 20-byte write at position 90 rewrites 10 bytes and appends 10.
        const qint64 again = std::min(length, m_end - m_position);
        if (again > 0)
            m_out.rewrite(m_position, data, again);
        if (length > again)
            m_out.append(data + again, length - again);
        m_position += length;
        // The end only grows, even after a backward seek.
        m_end = std::max(m_end, m_position);
        return length;
    }

    const Output &m_out;
    qint64 m_position = 0;
    qint64 m_end = 0;
};

} // namespace

QString ErrorText(zip_error *error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

QString ErrorText(int code)
{
    zip_error_t error;
    // Builds a libzip error from the bare code only to get its text.
    zip_error_init_with_code(&error, code);
    QString text = ErrorText(&error);
    zip_error_fini(&error);
    return text;
}

void Write(const Output &out, const QString &memberName, const QByteArray &head, const QString &filePath)
{
    // Built before libzip is touched: a file that cannot be opened throws at once.
    MemberReader reader(head, filePath);
    ArchiveWriter writer(out);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *target = zip_source_function_create(&ArchiveWriter::callback, &writer, &error);
    if (!target)
        throw QvError(QStringLiteral("Cannot create the archive: %1").arg(ErrorText(&error)));
    // ZIP_CREATE with ZIP_TRUNCATE starts a new, empty archive on the writer.
    zip_t *archive = zip_open_from_source(target, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        // libzip did not take the source on failure, so it is freed here.
        zip_source_free(target);
        throw QvError(QStringLiteral("Cannot create the archive: %1").arg(ErrorText(&error)));
    }
    // Discards the archive on any throw below.
    ArchivePtr guard(archive);

    // The first failure of our own reading or writing says more than libzip's summary.
    const auto failed = [&](const QString &what) {
        // The writer's kept error is preferred, then the reader's. Only without either does
        // libzip's own message, with the member's name, go out.
        if (writer.failure)
            std::rethrow_exception(writer.failure);
        if (reader.failure)
            std::rethrow_exception(reader.failure);
        throw QvError(what.arg(memberName, QString::fromUtf8(zip_strerror(archive))));
    };
    // Nothing is read yet; libzip reads the member during zip_close.
    zip_source_t *member = zip_source_function(archive, &MemberReader::callback, &reader);
    if (!member)
        failed(QStringLiteral("Cannot add the member \"%1\": %2"));
    const QByteArray name = memberName.toUtf8();
    const zip_int64_t index = zip_file_add(archive, name.constData(), member, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // A source that zip_file_add refused still belongs to the caller and is freed here.
        zip_source_free(member);
        failed(QStringLiteral("Cannot add the member \"%1\": %2"));
    }
    // Deflate at level 1, the fastest level.
    if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) != 0)
        failed(QStringLiteral("Cannot compress the member \"%1\": %2"));
    // All reading, compressing and writing happens here, through both callbacks.
    if (zip_close(archive) != 0)
        failed(QStringLiteral("Cannot finish the archive with the member \"%1\": %2"));
    (void)guard.release(); // closed: nothing left to discard
}

QByteArray Create(const QString &memberName, const QByteArray &head, const QString &filePath)
{
    QByteArray bytes;
    // The rewrite lambda copies into bytes already appended; ArchiveWriter rewrites only below its
    // end.
    const Output out{
        [&](const char *data, qint64 size) { bytes.append(data, qsizetype(size)); },
        [&](qint64 offset, const char *data, qint64 size) { std::memcpy(bytes.data() + offset, data, size_t(size)); }};
    Write(out, memberName, head, filePath);
    return bytes;
}

qsizetype ArchiveStart(const QByteArray &bytes)
{
    // The whole array is the tail, starting at offset 0.
    return qsizetype(ArchiveStart(QByteArrayView(bytes), 0));
}

qint64 ArchiveStart(QByteArrayView tail, qint64 tailOffset)
{
    const qsizetype size = tail.size();
    // The scan runs from the last place a record fits back to the lowest; an array of 100 bytes is
    // tried from 78 down to 0.
    const qsizetype lowest = std::max<qsizetype>(0, size - kEndRecordSize - kMaxCommentSize);
    for (qsizetype at = size - kEndRecordSize; at >= lowest; --at) {
        const char *p = tail.constData() + at;
        // The record's signature is 'P', 'K', 5, 6.
        if (p[0] != 'P' || p[1] != 'K' || p[2] != 5 || p[3] != 6)
            continue;
        const quint16 commentLength = readU16(p + 20);
        // A record counts only when its comment ends exactly at the end of the data.
        if (at + kEndRecordSize + commentLength != size)
            continue; // a chance match inside the data: the real record ends the archive
        const quint32 directorySize = readU32(p + 12);
        const quint32 directoryOffset = readU32(p + 16);
        // A field of all ones marks a ZIP64 archive.
        if (directoryOffset == 0xFFFFFFFFu || directorySize == 0xFFFFFFFFu)
            throw QvError(QStringLiteral("The archive is too large for this program (ZIP64)."));
        // The directory ends where the record starts and lies directoryOffset bytes past the
        // archive's start. With the record at 1000 and a 200-byte directory at offset 700, the
        // start is 100: 100 bytes precede the archive.
        const qint64 start = tailOffset + at - qint64(directorySize) - qint64(directoryOffset);
        if (start < 0)
            throw QvError(QStringLiteral("The archive is damaged: its directory lies outside the file."));
        return start;
    }
    throw QvError(QStringLiteral("The file holds no ZIP archive (no end record found)."));
}

QByteArray Extract(const QByteArray &bytes, const QString &memberName)
{
    const qsizetype start = ArchiveStart(bytes);
    // fromRawData makes no copy; bytes stays alive for the whole call.
    const QByteArray archiveBytes = QByteArray::fromRawData(bytes.constData() + start, bytes.size() - start);

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source =
        zip_source_buffer_create(archiveBytes.constData(), zip_uint64_t(archiveBytes.size()), 0, &error);
    if (!source)
        throw QvError(QStringLiteral("Cannot read the archive: %1").arg(ErrorText(&error)));
    // ZIP_CHECKCONS makes libzip check the archive's consistency while opening it.
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        zip_source_free(source);
        throw QvError(QStringLiteral("The archive is damaged: %1").arg(ErrorText(&error)));
    }
    ArchivePtr guard(archive);

    const QByteArray name = memberName.toUtf8();
    const zip_int64_t index = zip_name_locate(archive, name.constData(), 0);
    if (index < 0)
        throw QvError(QStringLiteral("The archive has no member \"%1\".").arg(memberName));

    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, zip_uint64_t(index), 0, &st) != 0)
        throw QvError(QStringLiteral("Cannot read the member \"%1\": %2")
                          .arg(memberName, QString::fromUtf8(zip_strerror(archive))));
    // A declared size above 1 GiB is refused before any byte is read.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(kMaxMemberSize))
        throw QvError(QStringLiteral("The member \"%1\" is too large.").arg(memberName));

    zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(index), 0);
    if (!file)
        throw QvError(QStringLiteral("Cannot open the member \"%1\": %2")
                          .arg(memberName, QString::fromUtf8(zip_strerror(archive))));

    // Read on until zip_fread returns 0 and check zip_fclose: only then does libzip
    // report a checksum failure; stopping at the declared size would hide one.
    // Nothing is reserved from the declared size, and no more than it is read: a member
    // can claim anything, and inflate to far more than it claims.
    QByteArray content;
    // A member with no known size is held to the 1 GiB limit alone.
    const qint64 declared = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : kMaxMemberSize;
    char buffer[64 * 1024];
    QString failure;
    while (true) {
        const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        if (got < 0) {
            failure = QString::fromUtf8(zip_error_strerror(zip_file_get_error(file)));
            break;
        }
        if (got == 0)
            break;
        // Both limits are checked before appending, so content never exceeds either.
        if (content.size() + got > kMaxMemberSize) {
            failure = QStringLiteral("it is too large");
            break;
        }
        if (content.size() + got > declared) {
            failure = QStringLiteral("it holds more than the %1 bytes it claims").arg(declared);
            break;
        }
        content.append(buffer, qsizetype(got));
    }
    // The file is always closed; its result counts only when reading found nothing wrong.
    const int closeResult = zip_fclose(file);
    if (failure.isEmpty() && closeResult != 0)
        failure = ErrorText(closeResult);
    // Fewer bytes than declared is also a failure.
    if (failure.isEmpty() && (st.valid & ZIP_STAT_SIZE) && zip_uint64_t(content.size()) != st.size)
        failure = QStringLiteral("its size is wrong");
    if (!failure.isEmpty())
        throw QvError(QStringLiteral("The member \"%1\" of the archive is damaged: %2").arg(memberName, failure));
    return content;
}

} // namespace BookArchive
