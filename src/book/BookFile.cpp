#include "book/BookFile.h"

#include "book/BookArchive.h"
#include "platform/Error.h"
#include "streams/GroupTree.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

namespace BookFile {

namespace {

constexpr qsizetype kOldHeaderField = 22;
constexpr qsizetype kOldTreeOffset = 4 + kOldHeaderField + 8;

void writeDatabase(const QString &databasePath, QByteArrayView bytes)
{
    QFile file(databasePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw QvError(QStringLiteral("Cannot create the working database \"%1\": %2").arg(databasePath, file.errorString()));
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush())
        throw QvError(QStringLiteral("Cannot write the working database \"%1\": %2").arg(databasePath, file.errorString()));
    file.close();
}

} // namespace

qint32 ReadVersion(QByteArrayView bytes, const QString &source)
{
    if (bytes.size() < 4)
        throw QvError(QStringLiteral("\"%1\" is not a phone book: the file is too short.").arg(source));
    return qFromLittleEndian<qint32>(bytes.data());
}

void Unpack(const QByteArray &bytes, GroupTree &tree, const QString &databasePath, const QString &source)
{
    const qint32 version = ReadVersion(bytes, source);
    if (version < 1)
        throw QvError(QStringLiteral("\"%1\" is not a phone book (format version %2).").arg(source).arg(version));
    if (version > kCurrentVersion)
        throw QvError(QStringLiteral("\"%1\" has the format version %2; this program reads books up to version %3.")
                          .arg(source).arg(version).arg(kCurrentVersion));
    if (version == kCurrentVersion) {
        const QByteArray archive = QByteArray::fromRawData(bytes.constData() + 4, bytes.size() - 4);
        QByteArray member;
        try {
            member = BookArchive::Extract(archive, kMember);
        } catch (const QvError &e) {
            throw QvError(QStringLiteral("\"%1\" cannot be read: %2").arg(source, e.message()));
        }
        const qsizetype treeSize = tree.LoadGroupTree(member, QStringLiteral("%1, member \"%2\"").arg(source, kMember));
        writeDatabase(databasePath, QByteArrayView(member).sliced(treeSize));
        return;
    }
    if (bytes.size() < kOldTreeOffset)
        throw QvError(QStringLiteral("\"%1\" is damaged: the file ends inside its header.").arg(source));
    const qint64 treeSize = qFromLittleEndian<qint64>(bytes.constData() + 4 + kOldHeaderField);
    if (treeSize < 0 || treeSize > bytes.size() - kOldTreeOffset)
        throw QvError(QStringLiteral("\"%1\" is damaged: its group tree claims %2 bytes.").arg(source).arg(treeSize));
    tree.LoadGroupTree(QByteArrayView(bytes).sliced(kOldTreeOffset, treeSize), source);
    writeDatabase(databasePath, QByteArrayView(bytes).sliced(kOldTreeOffset + treeSize));
}

QByteArray PackArchive(GroupTree &tree, const QString &databasePath)
{
    QByteArray content = tree.SaveGroupTree();
    QFile db(databasePath);
    if (!db.open(QIODevice::ReadOnly))
        throw QvError(QStringLiteral("Cannot read the working database \"%1\": %2").arg(databasePath, db.errorString()));
    const qsizetype treeSize = content.size();
    content.resize(treeSize + qsizetype(db.size()));
    const qint64 got = db.read(content.data() + treeSize, db.size());
    if (got != db.size())
        throw QvError(QStringLiteral("Cannot read the working database \"%1\": %2").arg(databasePath, db.errorString()));
    return BookArchive::Create(kMember, content);
}

void Write(const QString &path, const QByteArray &archive, const DeviceWrapper &wrap)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw QvError(QStringLiteral("Cannot create \"%1\": %2").arg(path, file.errorString()));
    std::unique_ptr<QIODevice> wrapper = wrap ? wrap(file) : nullptr;
    QIODevice &out = wrapper ? *wrapper : static_cast<QIODevice &>(file);

    QByteArray header(kHeaderSize, '\0');
    qToLittleEndian<qint32>(kCurrentVersion, header.data());
    const QByteArray signature(kSignature);
    std::copy(signature.begin(), signature.end(), header.begin() + 4);

    // QSaveFile forgets why a write failed (commit() then says "Unknown error"), so the
    // first failure's message is kept here.
    auto put = [&](const char *data, qsizetype size) {
        constexpr qsizetype kChunk = 1 << 20;
        for (qsizetype done = 0; done < size;) {
            const qsizetype n = std::min(kChunk, size - done);
            const qint64 written = out.write(data + done, n);
            if (written <= 0) {
                const QString why = out.errorString().isEmpty() ? QStringLiteral("the data could not be written") : out.errorString();
                file.cancelWriting();
                throw QvError(QStringLiteral("Cannot write \"%1\": %2").arg(path, why));
            }
            done += written;
        }
    };
    put(header.constData(), header.size());
    put(archive.constData(), archive.size());
    if (wrapper)
        wrapper->close();
    if (!file.commit())
        throw QvError(QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
}

} // namespace BookFile
