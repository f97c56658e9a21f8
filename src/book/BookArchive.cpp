#include "book/BookArchive.h"

#include "platform/Error.h"

#include <zip.h>

#include <memory>

namespace BookArchive {

namespace {

constexpr qsizetype kEndRecordSize = 22;
constexpr qsizetype kMaxCommentSize = 0xFFFF;
// A member larger than this is refused rather than grown without bound (a damaged or
// hostile archive can claim anything).
constexpr qint64 kMaxMemberSize = qint64(1) << 30;

quint32 readU32(const char *p)
{
    return quint32(uchar(p[0])) | quint32(uchar(p[1])) << 8 | quint32(uchar(p[2])) << 16 | quint32(uchar(p[3])) << 24;
}

quint16 readU16(const char *p)
{
    return quint16(uchar(p[0]) | uchar(p[1]) << 8);
}

QString zipErrorText(zip_error_t *error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = zipErrorText(&error);
    zip_error_fini(&error);
    return text;
}

struct ArchiveCloser
{
    void operator()(zip_t *z) const { zip_discard(z); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;

} // namespace

QByteArray Create(const QString &memberName, const QByteArray &content)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target)
        throw QvError(QStringLiteral("Cannot create the archive: %1").arg(zipErrorText(&error)));
    zip_source_keep(target); // we read the finished archive out of it after zip_close

    struct SourceFree
    {
        void operator()(zip_source_t *s) const { zip_source_free(s); }
    };
    std::unique_ptr<zip_source_t, SourceFree> keep(target);

    zip_t *archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!archive)
        throw QvError(QStringLiteral("Cannot create the archive: %1").arg(zipErrorText(&error)));
    ArchivePtr guard(archive);

    zip_source_t *member = zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0);
    if (!member)
        throw QvError(QStringLiteral("Cannot add the member \"%1\": %2").arg(memberName, QString::fromUtf8(zip_strerror(archive))));
    const QByteArray name = memberName.toUtf8();
    const zip_int64_t index = zip_file_add(archive, name.constData(), member, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(member);
        throw QvError(QStringLiteral("Cannot add the member \"%1\": %2").arg(memberName, QString::fromUtf8(zip_strerror(archive))));
    }
    if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) != 0)
        throw QvError(QStringLiteral("Cannot compress the member \"%1\": %2").arg(memberName, QString::fromUtf8(zip_strerror(archive))));

    if (zip_close(archive) != 0)
        throw QvError(QStringLiteral("Cannot finish the archive: %1").arg(QString::fromUtf8(zip_strerror(archive))));
    (void)guard.release(); // closed: nothing left to discard

    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(target, &st) != 0 || zip_source_open(target) != 0)
        throw QvError(QStringLiteral("Cannot read the finished archive: %1").arg(zipErrorText(zip_source_error(target))));
    QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t got = zip_source_read(target, bytes.data(), st.size);
    zip_source_close(target);
    if (got != zip_int64_t(st.size))
        throw QvError(QStringLiteral("Cannot read the finished archive."));
    return bytes;
}

qsizetype ArchiveStart(const QByteArray &bytes)
{
    return qsizetype(ArchiveStart(QByteArrayView(bytes), 0));
}

qint64 ArchiveStart(QByteArrayView tail, qint64 tailOffset)
{
    const qsizetype size = tail.size();
    const qsizetype lowest = std::max<qsizetype>(0, size - kEndRecordSize - kMaxCommentSize);
    for (qsizetype at = size - kEndRecordSize; at >= lowest; --at) {
        const char *p = tail.constData() + at;
        if (p[0] != 'P' || p[1] != 'K' || p[2] != 5 || p[3] != 6)
            continue;
        const quint16 commentLength = readU16(p + 20);
        if (at + kEndRecordSize + commentLength != size)
            continue; // a chance match inside the data: the real record ends the archive
        const quint32 directorySize = readU32(p + 12);
        const quint32 directoryOffset = readU32(p + 16);
        if (directoryOffset == 0xFFFFFFFFu || directorySize == 0xFFFFFFFFu)
            throw QvError(QStringLiteral("The archive is too large for this program (ZIP64)."));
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
    const QByteArray archiveBytes = QByteArray::fromRawData(bytes.constData() + start, bytes.size() - start);

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(archiveBytes.constData(), zip_uint64_t(archiveBytes.size()), 0, &error);
    if (!source)
        throw QvError(QStringLiteral("Cannot read the archive: %1").arg(zipErrorText(&error)));
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        zip_source_free(source);
        throw QvError(QStringLiteral("The archive is damaged: %1").arg(zipErrorText(&error)));
    }
    ArchivePtr guard(archive);

    const QByteArray name = memberName.toUtf8();
    const zip_int64_t index = zip_name_locate(archive, name.constData(), 0);
    if (index < 0)
        throw QvError(QStringLiteral("The archive has no member \"%1\".").arg(memberName));

    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, zip_uint64_t(index), 0, &st) != 0)
        throw QvError(QStringLiteral("Cannot read the member \"%1\": %2").arg(memberName, QString::fromUtf8(zip_strerror(archive))));
    if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(kMaxMemberSize))
        throw QvError(QStringLiteral("The member \"%1\" is too large.").arg(memberName));

    zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(index), 0);
    if (!file)
        throw QvError(QStringLiteral("Cannot open the member \"%1\": %2").arg(memberName, QString::fromUtf8(zip_strerror(archive))));

    // Read on until zip_fread returns 0 and check zip_fclose: only then does libzip
    // report a checksum failure; stopping at the declared size would hide one.
    // Nothing is reserved from the declared size, and no more than it is read: a member
    // can claim anything, and inflate to far more than it claims.
    QByteArray content;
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
    const int closeResult = zip_fclose(file);
    if (failure.isEmpty() && closeResult != 0)
        failure = zipErrorText(closeResult);
    if (failure.isEmpty() && (st.valid & ZIP_STAT_SIZE) && zip_uint64_t(content.size()) != st.size)
        failure = QStringLiteral("its size is wrong");
    if (!failure.isEmpty())
        throw QvError(QStringLiteral("The member \"%1\" of the archive is damaged: %2").arg(memberName, failure));
    return content;
}

} // namespace BookArchive
