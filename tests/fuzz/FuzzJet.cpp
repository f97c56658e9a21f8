// libFuzzer target over the conversion of Jet databases as the programs run it: the input
// is the Jet file of a book, converted by the converter program in a child process with
// limits (JetConversion::Convert). libmdb, which reads the file in the child, was not
// written for hostile files; whatever it does, this process must get either a database
// that opens and holds the book's tables, or a BookError naming the book, and no file may
// be left behind. The outcomes are counted and printed at the end: a crash or a limit of
// the child is what libmdb did with an input, contained.
//
// The converter is the one the build made, beside the folder of this program.

#include "book/BookError.h"
#include "book/Connection.h"
#include "book/JetConversion.h"
#include "platform/Error.h"

#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QTemporaryDir *g_dir = nullptr;
QMap<QString, qint64> *g_outcomes = nullptr;

void printOutcomes()
{
    std::fprintf(stderr, "fuzz_jet outcomes:\n");
    for (auto it = g_outcomes->cbegin(); it != g_outcomes->cend(); ++it)
        std::fprintf(stderr, "  %8lld  %s\n", static_cast<long long>(it.value()), it.key().toUtf8().constData());
}

// The kind of ending the message tells, without what differs from input to input.
QString outcomeOf(const QString &message)
{
    static const char *const kinds[] = {
        "Segmentation fault",  "Aborted",        "Bus error",           "Floating point exception",
        "Illegal instruction", "processor time", "longer than",         "wrote more than",
        "ended with the code", "is missing",     "could not be started"};
    for (const char *kind : kinds)
        if (message.contains(QLatin1String(kind)))
            return QStringLiteral("child stopped: ") + QLatin1String(kind);
    return QStringLiteral("refused by the converter");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    g_dir = new QTemporaryDir();
    g_outcomes = new QMap<QString, qint64>();
    std::atexit(printOutcomes);
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    JetConversion::setProgram(QFileInfo(self).dir().absoluteFilePath(QStringLiteral("../qvphonebook-convert-jet")));
    QList<QByteArray> seeds;
    for (const char *name : {"v3.mdb", "v4.mdb"}) {
        QFile f(QStringLiteral(QV_DATA_SOURCE_DIR "/../tests/data/jet/") + QLatin1String(name));
        if (f.open(QIODevice::ReadOnly))
            seeds.append(f.readAll());
    }
    writeSeeds(corpusFolder(*argc, *argv), seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString jet = g_dir->filePath(QStringLiteral("in.jet"));
    const QString out = g_dir->filePath(QStringLiteral("out.db"));
    {
        QFile f(jet);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char *>(data), qint64(size));
        // Whole pages: the converter refuses a file of part of a page before libmdb sees it,
        // and it is libmdb the inputs are for.
        if (size % 4096)
            f.write(QByteArray(qsizetype(4096 - size % 4096), '\0'));
    }
    // Small limits: a real book of this size converts in a fraction of them.
    JetConversion::Limits limits;
    limits.memoryBytes = qint64(256) << 20;
    limits.cpuSeconds = 2;
    limits.outputBytes = qint64(64) << 20;
    limits.wallSeconds = 5;
    try {
        JetConversion::Convert(jet, out, QStringLiteral("fuzz.book"), {}, limits);
        Connection c;
        c.openFile(out);
        c.checkIntegrity();
        c.requireTables({QStringLiteral("subscribers"), QStringLiteral("data"), QStringLiteral("groups")});
        c.close();
        ++(*g_outcomes)[QStringLiteral("converted")];
    } catch (const BookError &e) {
        if (e.kind() != BookError::ConversionFailed || !e.message().startsWith(QStringLiteral("fuzz.book: ")))
            std::abort();
        if (QFileInfo::exists(out)) // a failed conversion leaves nothing
            std::abort();
        ++(*g_outcomes)[outcomeOf(e.message())];
    } catch (const QvError &e) {
        // A database the converter called complete that does not open or lacks a table.
        std::fprintf(stderr, "converted database unusable: %s\n", e.message().toUtf8().constData());
        std::abort();
    }
    QFile::remove(out);
    QFile::remove(jet);
    return 0;
}
