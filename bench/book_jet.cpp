// Opening a book whose database is Jet, beside the raw tools reading the same rows in the
// same run: unzip -p of the member into a file, then mdb-export of subscribers and data.
// Processor time of this process and its children (the converter is a child), several
// rounds alternating, medians and spreads. See README.md.
//
//   bench_book_jet BOOK.book [ROUNDS]
#include "BenchFakes.h"
#include "book/BookError.h"
#include "book/DataStorage.h"
#include "book/JetConversion.h"
#include "book/WorkingCopy.h"
#include "platform/Prompt.h"
#include "settings/Settings.h"
#include "streams/GroupTree.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

namespace {

double seconds(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// User and system time of this process and of its waited-for children so far.
double processorTime()
{
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(children.ru_utime) + seconds(children.ru_stime);
}

// Where the Jet database begins in the book's member (the group tree comes first).
qint64 jetOffset(const QString &book)
{
    QProcess sh;
    sh.start(QStringLiteral("sh"),
             {QStringLiteral("-c"), QStringLiteral("unzip -p '%1' data 2>/dev/null | head -c 1048576").arg(book)});
    sh.waitForFinished(-1);
    return sh.readAllStandardOutput().indexOf(QByteArray("\0\1\0\0Standard Jet DB\0", 20));
}

double raw(const QString &book, qint64 offset, const QString &folder)
{
    const QString jet = folder + QStringLiteral("/raw.mdb");
    const QString script = QStringLiteral("unzip -p '%1' data 2>/dev/null | tail -c +%2 > '%3' && "
                                          "mdb-export '%3' subscribers > /dev/null && mdb-export '%3' data > /dev/null")
                               .arg(book)
                               .arg(offset + 1)
                               .arg(jet);
    const double before = processorTime();
    QProcess sh;
    sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
    sh.waitForFinished(-1);
    const double used = processorTime() - before;
    if (sh.exitCode() != 0)
        std::fprintf(stderr, "raw tools failed: %s\n", sh.readAllStandardError().constData());
    QFile::remove(jet);
    return used;
}

// The open the command-line tool makes: the book unpacked, converted and opened by the
// data module (the window adds its backup copy and the rewrite in our format).
double ours(const QString &book, qint64 *contacts)
{
    QTemporaryDir temp;
    TSettings settings;
    settings.LoadSettings({QString(), temp.path(), 1280});
    GroupTree tree;
    BenchFakes::QuietPrompt prompt;
    const double before = processorTime();
    {
        TDataStorage storage(settings, tree, prompt);
        const QString db = temp.filePath(QStringLiteral("phonedata.mdb"));
        WorkingCopy::Open(book, tree, db, settings);
        storage.OpenDatabase(db, false);
        Query q(&storage.connection());
        q.setSql(QStringLiteral("select count(*) from subscribers"));
        q.open();
        *contacts = q.field(0).asInteger();
        q.close();
        storage.CloseDatabase();
    }
    return processorTime() - before;
}

struct Spread
{
    double min, median, max;
};

Spread spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s BOOK.book [ROUNDS]\n", argv[0]);
        return 1;
    }
    const QString book = QString::fromLocal8Bit(argv[1]);
    // Built into bench/ beside the build folder's programs.
    JetConversion::setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/../qvphonebook-convert-jet"));
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const qint64 offset = jetOffset(book);
    if (offset < 0) {
        std::fprintf(stderr, "%s holds no Jet database\n", argv[1]);
        return 1;
    }
    QTemporaryDir folder;
    std::vector<double> oursTimes, rawTimes, ratios;
    qint64 contacts = 0;
    try {
        for (int r = 0; r < rounds; ++r) {
            const double a = ours(book, &contacts);
            const double b = raw(book, offset, folder.path());
            oursTimes.push_back(a);
            rawTimes.push_back(b);
            ratios.push_back(a / b);
            std::printf("round %d: open %.3f s, raw tools %.3f s, ratio %.2f\n", r + 1, a, b, a / b);
            std::fflush(stdout);
        }
    } catch (const QvError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    const Spread o = spread(oursTimes), w = spread(rawTimes), q = spread(ratios);
    std::printf("contacts %lld\n", static_cast<long long>(contacts));
    std::printf("open (processor s)       min %.3f  median %.3f  max %.3f\n", o.min, o.median, o.max);
    std::printf("raw tools (processor s)  min %.3f  median %.3f  max %.3f\n", w.min, w.median, w.max);
    std::printf("ratio                    min %.2f  median %.2f  max %.2f\n", q.min, q.median, q.max);
    return 0;
}
