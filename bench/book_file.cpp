// The book file's own share of Open and Save, step by step, in processor time and wall
// time, beside unzip and zip -1 of the same member. See README.md (book_profile).
#include "BenchFakes.h"
#include "book/BookFile.h"
#include "book/Compact.h"
#include "book/Connection.h"
#include "book/DataStorage.h"
#include "streams/GroupTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <sys/resource.h>

namespace {

using BenchFakes::childrenProcessorSeconds;
using BenchFakes::processorSeconds;

using BenchFakes::statusKiB;

// Starts the peak resident memory afresh at the present.
void resetPeak()
{
    // Writing "5" to this file makes Linux reset the peak resident size (VmHWM) to the current
    // resident size, so a VmHWM read after a step reflects only that step. If the file cannot be
    // opened, the reset is skipped and the later rise can include an earlier peak.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Samples of one named step across rounds. cpu and wall get one entry per call, while riseKiB
// keeps only the largest rise seen in any round.
struct Times
{
    std::vector<double> cpu, wall;
    qint64 riseKiB = 0;
};
// Steps are keyed by name. order keeps names in first-seen order, so the table prints steps as
// they ran instead of in std::map's alphabetical order.
std::map<std::string, Times> results;
std::vector<std::string> order;

template <typename F>
void step(const std::string &name, F &&work, bool child = false)
{
    // The peak reset and the resident-size read happen before either clock starts, so their cost
    // stays out of the timings.
    resetPeak();
    const qint64 before = statusKiB("VmRSS:");
    QElapsedTimer t;
    // For child steps, the clock is the processor time of ended children. It only grows once a
    // child has been waited for, which runTool does, so the difference covers just the tool.
    const double c0 = child ? childrenProcessorSeconds() : processorSeconds();
    t.start();
    work();
    const double wall = double(t.nsecsElapsed()) / 1e9;
    const double cpu = (child ? childrenProcessorSeconds() : processorSeconds()) - c0;
    // The name is pushed onto order before results[name] creates the entry; in the other order
    // count() would already be 1 and the name would never be listed.
    if (!results.count(name))
        order.push_back(name);
    results[name].cpu.push_back(cpu);
    results[name].wall.push_back(wall);
    // Only in-process work gets a memory rise, because a child's memory never shows in this
    // process's VmHWM. Example: VmRSS of 80000 KiB before and VmHWM of 130000 KiB after give a
    // rise of 50000 KiB.
    if (!child)
        results[name].riseKiB = std::max(results[name].riseKiB, statusKiB("VmHWM:") - before);
}

// The vector is taken by value so sorting leaves the caller's samples alone. For an even count
// this picks the upper middle: four samples give index 2.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The grid's query for a group with its sub-groups, stepped through.
QString joinFor(const QList<qint32> &ids)
{
    // Ids {1,2,3} become "group_id in (1,2,3)", followed by the storage's filter clause. There is
    // no trailing semicolon because the text is prepared directly instead of being handed to the
    // sqlite3 tool.
    QStringList list;
    for (qint32 id : ids)
        list.append(QString::number(id));
    return QStringLiteral(
               "SELECT * FROM subscribers s, data d WHERE (s.subscriber_id = d.subscriber_id) and ( group_id in (")
           + list.join(u',') + QStringLiteral(")) ") + TDataStorage::FilterLine;
}

// Every column of every row is read for its byte length, which makes SQLite produce each value
// instead of only locating rows. The sum serves only to report an empty result.
void walk(Connection &c, const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    sqlite3_prepare_v2(c.handle(), text.constData(), int(text.size()), &stmt, nullptr);
    qint64 sum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        for (int i = 0, n = sqlite3_column_count(stmt); i < n; ++i)
            sum += sqlite3_column_bytes(stmt, i);
    sqlite3_finalize(stmt);
    if (sum == 0)
        std::printf("the join read nothing\n");
}

// Runs a tool in folder, discards its output and blocks without a time limit (-1). Waiting is what
// lets the child's processor time show up in RUSAGE_CHILDREN.
void runTool(const QString &folder, const QString &program, const QStringList &args)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    p.waitForFinished(-1);
}

int run(const QString &path, int rounds)
{
    QTemporaryDir temp;
    const QString work = temp.filePath(QStringLiteral("w"));
    // The raw side: the archive without the book's header, for unzip.
    {
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        // Everything after the book's fixed header goes to cut.zip, so unzip sees a plain archive.
        // This is done once, outside the timed rounds.
        in.seek(BookFile::kHeaderSize);
        QFile out(temp.filePath(QStringLiteral("cut.zip")));
        out.open(QIODevice::WriteOnly);
        out.write(in.readAll());
    }
    for (int r = 0; r < rounds; ++r) {
        // Each round starts from an empty work folder, so Load unpacks into a new file instead of
        // finding last round's database.
        QDir(work).removeRecursively();
        QDir().mkpath(work);
        const QString db = work + QStringLiteral("/phonedata.mdb");
        GroupTree tree;
        step("Open: unpack (BookFile::Load)", [&] { BookFile::Load(path, tree, db); });
        bool freePages = false;
        step("Open: free-pages test", [&] { freePages = DatabaseHasFreePages(db); });
        if (freePages)
            step("Open: compaction", [&] { CompactDatabaseFile(db); });
        // What compaction costs when a book has free pages (after deletions), on a copy.
        const QString copy = work + QStringLiteral("/copy.mdb");
        QFile::copy(db, copy);
        // This compaction runs on a copy in every round, so its cost is known even for books whose
        // free-pages test says compaction is not needed.
        step("Open: compaction, were it needed (a copy)", [&] { CompactDatabaseFile(copy); });
        QFile::remove(copy);
        Connection c;
        step("Open: connect + quick_check", [&] {
            c.openFile(db, QString());
            c.checkIntegrity();
        });
        c.close();
        // The check and the grid's join on one connection, as Open runs them: with
        // SQLite's default page cache, with a cache that holds the whole database, and with
        // the file mapped into memory. Does the check's pass warm what the join reads next?
        tree.setSelectedGroup(tree.FindGroupNode(1));
        const QString join = joinFor(tree.SelectedGroupIds(true));
        for (const auto &[label, setup] :
             {std::pair{"default cache", ""}, std::pair{"cache of the database's size", "PRAGMA cache_size=-200000"},
              std::pair{"memory map", "PRAGMA mmap_size=1000000000"}}) {
            Connection k;
            k.openFile(db, QString());
            if (*setup)
                k.execute(QString::fromLatin1(setup));
            step(std::string("check + join: quick_check, ") + label, [&] { k.checkIntegrity(); });
            step(std::string("check + join: the join after it, ") + label, [&] { walk(k, join); });
        }
        {
            // Baseline: the join on a fresh connection with no check before it.
            Connection k;
            k.openFile(db, QString());
            step("check + join: the join without a check", [&] { walk(k, join); });
        }
        const QString saved = temp.filePath(QStringLiteral("saved.book"));
        step("Save (BookFile::Save: archive, flush, rename)",
             [&] { BookFile::Save(saved, tree, db, BookFile::kWhateverIsThere); });

        // The old extracted member is removed so each round's unzip writes it afresh.
        QFile::remove(temp.filePath(QStringLiteral("data")));
        step(
            "raw: unzip of the member",
            [&] {
                runTool(temp.path(), QStringLiteral("unzip"), {"-o", "-q", "cut.zip", "data"});
            },
            true);
        // raw.zip is removed first because zip updates an existing archive instead of replacing
        // it, which would change the work measured.
        QFile::remove(temp.filePath(QStringLiteral("raw.zip")));
        step(
            "raw: zip -1 of the member",
            [&] {
                runTool(temp.path(), QStringLiteral("zip"), {"-1", "-q", "raw.zip", "data"});
            },
            true);
    }
    // Medians over the rounds, with the memory rise turned from KiB into MiB. Child steps print
    // 0.0 MiB because their riseKiB stays at its initial 0.
    std::printf("%-48s %10s %10s %12s\n", "median of runs", "cpu s", "wall s", "memory rise");
    for (const std::string &name : order)
        std::printf("%-48s %10.3f %10.3f %8.1f MiB\n", name.c_str(), median(results[name].cpu),
                    median(results[name].wall), double(results[name].riseKiB) / 1024.0);
    // Sizes of the working database left by the last round and of the input book.
    std::printf("database %.1f MiB, book %.1f MiB, %d runs\n",
                double(QFileInfo(work + "/phonedata.mdb").size()) / 1048576.0,
                double(QFileInfo(path).size()) / 1048576.0, rounds);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // ROUNDS defaults to 3. A non-numeric value turns into 0 rounds, which prints only the
    // headings and the sizes.
    if (args.size() >= 3 && args[1] == QLatin1String("run"))
        return run(args[2], args.size() > 3 ? args[3].toInt() : 3);
    std::fprintf(stderr, "Usage: bench_book_file run BOOK [ROUNDS]\n");
    return 2;
}
