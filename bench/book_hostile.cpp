// Opening hostile books: zip bombs, huge files, files that are no books. Prints the time,
// the peak memory and the message of each open. See README.md.
#include "BenchFakes.h"
#include "book/Book.h"
#include "book/BookFile.h"
#include "book/BookView.h"
#include "book/DataStorage.h"
#include "platform/Prompt.h"
#include "settings/Settings.h"
#include "streams/GroupTree.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdio>

#include <zip.h>

namespace {

// Prints every message, and every error with its detail, to standard output so the reason for a
// refusal appears in the report. Any yes/no/cancel question is answered No.
class PrintingPrompt : public DecliningPrompt
{
public:
    void message(const QString &t) override { std::printf("message: %s\n", qPrintable(t)); }
    void error(const QString &t, const QString &d = {}) override
    {
        std::printf("error: %s\ndetail: %s\n", qPrintable(t), qPrintable(d));
    }
    Answer yesNoCancel(const QString &) override { return Answer::No; }
};

using BenchFakes::HeadlessView;

using BenchFakes::peakKiB;

// The book's fixed header: the current version as a little-endian 32-bit integer at offset 0, the
// signature bytes from offset 4, and zeros up to kHeaderSize.
QByteArray header()
{
    QByteArray h(BookFile::kHeaderSize, '\0');
    qToLittleEndian<qint32>(BookFile::kCurrentVersion, h.data());
    const QByteArray signature(BookFile::kSignature);
    std::copy(signature.begin(), signature.end(), h.begin() + 4);
    return h;
}

// A book whose member is a real tree block followed by megabytes of zeros; it declares
// its true size, or (lying) only 1,000 bytes more than the tree.
void bomb(const QString &path, int megabytes, bool honest)
{
    GroupTree tree;
    tree.addGroup(nullptr, QStringLiteral("Bomb"), 1);
    // The member starts with a genuine serialized tree so the reader gets past it before meeting
    // the zeros. treeSize is kept for the false declared size.
    QByteArray content = tree.SaveGroupTree();
    const qsizetype treeSize = content.size();
    content.append(QByteArray(qsizetype(megabytes) << 20, '\0'));
    // Deflated at the best level, as a bomb is made (a book itself uses the fastest).
    QByteArray archive;
    {
        zip_error_t error;
        zip_error_init(&error);
        // The archive is built in a memory buffer. zip_source_keep keeps the buffer alive past
        // zip_close so its bytes can be read back afterwards.
        zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
        zip_source_keep(target);
        zip_t *z = zip_open_from_source(target, ZIP_TRUNCATE, &error);
        const zip_int64_t index =
            zip_file_add(z, "data", zip_source_buffer(z, content.constData(), zip_uint64_t(content.size()), 0), 0);
        zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, 9);
        zip_close(z);
        zip_stat_t st;
        zip_stat_init(&st);
        zip_source_stat(target, &st);
        zip_source_open(target);
        // The finished archive's size comes from the source's stat, and then the whole buffer is
        // read into archive.
        archive.resize(qsizetype(st.size));
        zip_source_read(target, archive.data(), st.size);
        zip_source_close(target);
        zip_source_free(target);
    }
    // The uncompressed size is written into both the local header (22 bytes after its signature)
    // and the central directory entry (24 bytes after), so both records agree. Example: a 300-byte
    // tree is declared as 1,300 bytes.
    if (!honest) {
        const quint32 declared = quint32(treeSize + 1000);
        qToLittleEndian<quint32>(declared, archive.data() + archive.indexOf(QByteArray("PK\x03\x04", 4)) + 22);
        qToLittleEndian<quint32>(declared, archive.data() + archive.indexOf(QByteArray("PK\x01\x02", 4)) + 24);
    }
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(header() + archive);
    std::printf("wrote %s: %lld bytes, member %d MiB, declared %s\n", qPrintable(path), qint64(f.size()), megabytes,
                honest ? "truly" : "as 1,000 bytes");
}

// Opens the book through Book, the same path the application uses, and reports the outcome, the
// time and the peak memory. It returns 0 whether the book opened or was refused.
int open(const QString &path)
{
    QTemporaryDir temp;
    TSettings settings;
    settings.LoadSettings({QCoreApplication::applicationDirPath() + QStringLiteral("/../"), temp.path(), 1280});
    GroupTree tree;
    PrintingPrompt prompt;
    TDataStorage storage(settings, tree, prompt);
    HeadlessView view{tree, storage};
    Book profile(settings, storage, tree, prompt, view);
    // The peak before Open is printed beside the peak after, so the rise caused by the open can be
    // read off.
    const qint64 before = peakKiB();
    QElapsedTimer t;
    t.start();
    const bool opened = profile.Open(path);
    std::printf("Open: %s in %.3f s; peak memory %.1f MiB (%.1f MiB before)\n", opened ? "opened" : "refused",
                double(t.nsecsElapsed()) / 1e9, double(peakKiB()) / 1024.0, double(before) / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // bomb returns nothing, so the comma operator makes main return 0. A fifth argument other than
    // --honest still produces the false size.
    if (args.size() >= 4 && args[1] == QLatin1String("bomb"))
        return bomb(args[2], args[3].toInt(), args.size() > 4 && args[4] == QLatin1String("--honest")), 0;
    if (args.size() == 3 && args[1] == QLatin1String("open"))
        return open(args[2]);
    std::fprintf(stderr, "Usage: bench_book_hostile bomb BOOK MEGABYTES [--honest] | open BOOK\n");
    return 2;
}
