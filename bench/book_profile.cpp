// Opening, showing, saving and closing a large book, beside the raw cost of the same work
// done by standard tools (unzip, zip, sqlite3). See README.md.
#include "BenchFakes.h"
#include "book/Book.h"
#include "book/BookFile.h"
#include "book/BookView.h"
#include "book/Connection.h"
#include "book/DataStorage.h"
#include "book/Schema.h"
#include "platform/Prompt.h"
#include "settings/Settings.h"
#include "streams/GroupTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <ctime>

#include <sys/resource.h>

namespace {

using BenchFakes::HeadlessView;
using BenchFakes::QuietPrompt;

using BenchFakes::peakKiB;

// Flushes after each figure, so results already printed are visible even if a later step stops the
// run.
void figure(const char *what, double value, const char *unit)
{
    std::printf("%-38s %10.3f %s\n", what, value, unit);
    std::fflush(stdout);
}

// The bounds used in generate (20, 16 and 6) must match the lengths of these three arrays.
const char *kFirst[] = {"Anna",  "Bernd", "Clara", "Dieter", "Eva",  "Felix", "Greta", "Hans", "Ida",  "Jonas",
                        "Karin", "Lukas", "Maria", "Nils",   "Olga", "Paul",  "Rita",  "Sven", "Tina", "Uwe"};
const char *kLast[] = {"Schmidt", "Mueller", "Weber", "Fischer", "Meyer",   "Wagner",  "Becker", "Hoffmann",
                       "Koch",    "Richter", "Klein", "Wolf",    "Neumann", "Schwarz", "Braun",  "Zimmermann"};
const char *kStreets[] = {"Hauptstrasse", "Bahnhofstrasse", "Gartenweg", "Lindenallee", "Schulstrasse", "Am Markt"};

// Ten top-level groups with five sub-groups of three each (210 groups); group 1 and its
// subtree hold a third of the contacts.
void generate(const QString &path, int contacts)
{
    // ids is filled in creation order: each top group, then each of its sub-groups followed by
    // that sub-group's three leaves. Top group 1's subtree therefore takes ids 1 to 21 out of 210.
    QTemporaryDir temp;
    const QString db = temp.filePath(QStringLiteral("gen.mdb"));
    GroupTree tree;
    QList<qint32> ids;
    qint32 next = 1;
    for (int t = 0; t < 10; ++t) {
        GroupNode *top = tree.addGroup(nullptr, QStringLiteral("Group %1").arg(t + 1), next);
        ids.append(next++);
        for (int s = 0; s < 5; ++s) {
            GroupNode *sub = tree.addGroup(top, QStringLiteral("Sub %1.%2").arg(t + 1).arg(s + 1), next);
            ids.append(next++);
            for (int g = 0; g < 3; ++g) {
                tree.addGroup(sub, QStringLiteral("Leaf %1.%2.%3").arg(t + 1).arg(s + 1).arg(g + 1), next);
                ids.append(next++);
            }
        }
    }
    tree.setSelectedGroup(tree.FindGroupNode(1)); // the book opens on its largest group
    {
        Connection c;
        c.open(ConnectionString::forFile(db), Connection::OpenMode::Create);
        Schema::create(c);
        sqlite3 *h = c.handle();
        // All inserts share one transaction, so SQLite commits once instead of once per row.
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        for (qint32 id : ids)
            sqlite3_exec(h, QByteArray("insert into groups values (" + QByteArray::number(id) + ", 0)").constData(),
                         nullptr, nullptr, nullptr);
        // Both inserts are prepared once and reused with bind, step and reset for every contact
        // and data row.
        sqlite3_stmt *s = nullptr, *d = nullptr;
        sqlite3_prepare_v2(h,
                           "insert into subscribers (subscriber_id, name, [note], group_id, expand_value, datefield) "
                           "values (?,?,?,?,?,?)",
                           -1, &s, nullptr);
        sqlite3_prepare_v2(h,
                           "insert into data (subscriber_id, phone, pNote, pActive, address, aActive, e_mail, eActive, "
                           "url, uActive, isMain, icq) values (?,?,?,?,?,?,?,?,?,?,?,?)",
                           -1, &d, nullptr);
        // The fixed seed makes every book generated with the same count identical, so runs on
        // different builds compare like for like.
        QRandomGenerator rng(42);
        for (int i = 0; i < contacts; ++i) {
            const QByteArray first = kFirst[rng.bounded(20)], last = kLast[rng.bounded(16)];
            const QByteArray name = last + ", " + first + " " + QByteArray::number(i);
            // About one contact in three gets a note; the others bind NULL for the third column.
            const QByteArray note = rng.bounded(3) == 0
                                        ? QByteArray("Met at the conference in ")
                                              + QByteArray::number(1990 + rng.bounded(35))
                                              + ". Prefers calls in the evening; birthday card every year."
                                        : QByteArray();
            // One contact in three goes to ids[0..18], which are groups 1 to 19, all inside top
            // group 1's subtree. The rest spread over all 210 groups, so group 1 ends up the
            // largest.
            const qint32 group = rng.bounded(3) == 0 ? ids[rng.bounded(19)] : ids[rng.bounded(ids.size())];
            const int rows = 1 + rng.bounded(4);
            // The year runs 1950 to 2004, the month 01 to 09 and the day 10 to 19, for example
            // "1987-05-13 00:00:00", so every date is valid without calendar checks.
            const QByteArray date = QByteArray::number(1950 + rng.bounded(55)) + "-0"
                                    + QByteArray::number(1 + rng.bounded(9)) + "-1"
                                    + QByteArray::number(rng.bounded(10)) + " 00:00:00";
            sqlite3_bind_int64(s, 1, i);
            sqlite3_bind_text(s, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            if (note.isEmpty())
                sqlite3_bind_null(s, 3);
            else
                sqlite3_bind_text(s, 3, note.constData(), int(note.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(s, 4, group);
            // A single row gives 0; otherwise the value is -1 or the row count, at even odds.
            sqlite3_bind_int(s, 5, rows == 1 ? 0 : (rng.bounded(2) ? -1 : rows));
            sqlite3_bind_text(s, 6, date.constData(), int(date.size()), SQLITE_TRANSIENT);
            sqlite3_step(s);
            sqlite3_reset(s);
            for (int r = 0; r < rows; ++r) {
                // 2000000000 plus 0 to 999999998 always gives a ten-digit number.
                const QByteArray phone = QByteArray::number(qint64(2000000000) + rng.bounded(999999999));
                const QByteArray address = QByteArray::number(1 + rng.bounded(120)) + " " + kStreets[rng.bounded(6)]
                                           + ", " + QByteArray::number(10000 + rng.bounded(89999)) + " Berlin";
                // Appending r keeps the mail addresses of one contact distinct.
                const QByteArray mail = first.toLower() + "." + last.toLower() + QByteArray::number(r) + "@example.org";
                sqlite3_bind_int64(d, 1, i);
                sqlite3_bind_text(d, 2, phone.constData(), int(phone.size()), SQLITE_TRANSIENT);
                // String literals outlive the statement and bind with SQLITE_STATIC; the local
                // QByteArrays use SQLITE_TRANSIENT, so SQLite takes its own copy.
                sqlite3_bind_text(d, 3, r == 0 ? "mobile" : "office", -1, SQLITE_STATIC);
                sqlite3_bind_int(d, 4, 1);
                sqlite3_bind_text(d, 5, address.constData(), int(address.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int(d, 6, 1);
                sqlite3_bind_text(d, 7, mail.constData(), int(mail.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int(d, 8, 1);
                sqlite3_bind_text(d, 9, "www.example.org", -1, SQLITE_STATIC);
                sqlite3_bind_int(d, 10, 0);
                // Only the first data row of each contact is marked as main.
                sqlite3_bind_int(d, 11, r == 0);
                sqlite3_bind_text(d, 12, "123456789", -1, SQLITE_STATIC);
                sqlite3_step(d);
                sqlite3_reset(d);
            }
        }
        // Both statements are finalized before COMMIT and before the connection closes at the end
        // of the block.
        sqlite3_finalize(s);
        sqlite3_finalize(d);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
    // The packed archive holds the tree and the database together.
    QFile::remove(path);
    BookFile::Write(path, BookFile::PackArchive(tree, db));
    std::printf("wrote %s: %d contacts, %d groups, %lld bytes\n", qPrintable(path), contacts, int(ids.size()),
                QFileInfo(path).size());
}

double seconds(QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

using BenchFakes::childrenProcessorSeconds;
using BenchFakes::processorSeconds;

// The grid's query for a group with its sub-groups, as sqlite3 runs it.
QString joinFor(const QList<qint32> &ids)
{
    QStringList list;
    for (qint32 id : ids)
        list.append(QString::number(id));
    // The trailing semicolon ends the statement because this text is handed to the sqlite3 tool as
    // a command-line argument.
    return QStringLiteral(
               "SELECT * FROM subscribers s, data d WHERE (s.subscriber_id = d.subscriber_id) and ( group_id in (")
           + list.join(u',') + QStringLiteral(")) ") + TDataStorage::FilterLine + u';';
}

int run(const QString &path)
{
    QTemporaryDir temp;
    // The tmp subfolder is created before it is handed to LoadSettings.
    QDir(temp.path()).mkpath(QStringLiteral("tmp"));
    TSettings settings;
    settings.LoadSettings({temp.path(), temp.filePath(QStringLiteral("tmp")), 1280});
    GroupTree tree;
    QuietPrompt prompt;
    TDataStorage storage(settings, tree, prompt);
    HeadlessView view(tree, storage);
    Book profile(settings, storage, tree, prompt, view);

    QElapsedTimer t;
    t.start();
    // processorSeconds counts this process only. The child tools are measured separately below.
    double cpu = processorSeconds();
    if (!profile.Open(path))
        return 1;
    figure("Open (showing the largest group)", seconds(t), "s");
    figure("  processor time", processorSeconds() - cpu, "s");
    // Size of the working database that Open unpacked.
    const qint64 dbSize = QFileInfo(profile.WorkingDatabase()).size();
    figure("database size", double(dbSize) / 1048576.0, "MiB");
    figure("peak memory after Open", double(peakKiB()) / 1024.0, "MiB");

    t.restart();
    cpu = processorSeconds();
    // Re-selecting group 1 and calling ShowGroups again times the grid query alone, without the
    // unpacking that Open adds.
    tree.setSelectedGroup(tree.FindGroupNode(1));
    const QList<qint32> ids = tree.SelectedGroupIds(true);
    storage.ShowGroups(ids);
    figure("ShowGroups on the largest group again", seconds(t), "s");
    figure("  processor time", processorSeconds() - cpu, "s");
    figure("rows shown", storage.contacts().recordCount(), "");

    const QString saved = temp.filePath(QStringLiteral("saved.book"));
    t.restart();
    // Saves to a new file, so the input book stays unchanged for the raw steps below that read it.
    if (!profile.Save(saved))
        return 1;
    figure("Save", seconds(t), "s");
    figure("peak memory after Save", double(peakKiB()) / 1024.0, "MiB");

    t.restart();
    // MarkClean leaves Close no changed book to ask about, so the timing covers closing only.
    profile.MarkClean();
    if (!profile.Close())
        return 1;
    figure("Close", seconds(t), "s");

    // The raw cost: the member out of the archive with unzip, the database behind the
    // tree block, and the grid's join over the largest group with sqlite3; for saving,
    // zip -1 of the member.
    const QByteArray book = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const QString zip = temp.filePath(QStringLiteral("cut.zip"));
    {
        QFile f(zip);
        f.open(QIODevice::WriteOnly);
        // cut.zip gets everything after the book's fixed header, so unzip sees a plain archive.
        f.write(book.constData() + BookFile::kHeaderSize, book.size() - BookFile::kHeaderSize);
    }
    const QString member = temp.filePath(QStringLiteral("data"));
    const QString db = temp.filePath(QStringLiteral("raw.db"));
    QProcess p;
    t.restart();
    // Child processor time only grows after waitForFinished, so the difference covers just unzip.
    double childCpu = childrenProcessorSeconds();
    p.setWorkingDirectory(temp.path());
    p.start(QStringLiteral("unzip"), {QStringLiteral("-o"), QStringLiteral("-q"), zip, QStringLiteral("data")});
    p.waitForFinished(-1);
    const double unzipTime = seconds(t);
    const double unzipCpu = childrenProcessorSeconds() - childCpu;
    {
        QFile m(member);
        m.open(QIODevice::ReadOnly);
        const QByteArray all = m.readAll();
        GroupTree scratch;
        // LoadGroupTree returns the bytes the tree took. The rest of the member is the database,
        // written out so sqlite3 can open it directly.
        const qsizetype treeSize = scratch.LoadGroupTree(all);
        QFile out(db);
        out.open(QIODevice::WriteOnly);
        out.write(all.constData() + treeSize, all.size() - treeSize);
    }
    t.restart();
    childCpu = childrenProcessorSeconds();
    // The same QProcess is reused, and its output now goes to the null device, so printing the
    // join's rows does not enter the timing.
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("sqlite3"), {db, joinFor(ids)});
    p.waitForFinished(-1);
    const double joinTime = seconds(t);
    const double joinCpu = childrenProcessorSeconds() - childCpu;
    figure("raw: unzip of the member", unzipTime, "s");
    figure("  processor time", unzipCpu, "s");
    figure("raw: sqlite3 join over the largest group", joinTime, "s");
    figure("  processor time", joinCpu, "s");
    figure("raw: open cost (unzip + join)", unzipTime + joinTime, "s");
    figure("  processor time", unzipCpu + joinCpu, "s");
    // zip -1 of the extracted member is timed by wall clock only. raw.zip does not exist yet in
    // this fresh folder.
    t.restart();
    QProcess z;
    z.setWorkingDirectory(temp.path());
    z.start(QStringLiteral("zip"),
            {QStringLiteral("-1"), QStringLiteral("-q"), QStringLiteral("raw.zip"), QStringLiteral("data")});
    z.waitForFinished(-1);
    figure("raw: save cost (zip -1 of the member)", seconds(t), "s");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // generate returns nothing, so the comma operator yields 0. A non-numeric CONTACTS becomes 0
    // contacts, which writes a book with groups and no contacts.
    if (args.size() == 4 && args[1] == QLatin1String("generate"))
        return generate(args[2], args[3].toInt()), 0;
    if (args.size() == 3 && args[1] == QLatin1String("run"))
        return run(args[2]);
    std::fprintf(stderr, "Usage: bench_book_profile generate BOOK CONTACTS | run BOOK\n");
    return 2;
}
