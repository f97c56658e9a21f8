// Saving under hostile conditions: a saver killed with SIGKILL at random instants, and
// saves into a nearly full file system. Every book must open afterwards and be the old or
// the new one. See README.md.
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
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <sys/statvfs.h>

namespace {

// Collects the text of every message, error and question so callers can print why an open or save
// failed. choose always answers with the escape index, so no question waits for a user.
class RecordingPrompt : public DecliningPrompt
{
public:
    QStringList errors;
    void message(const QString &t) override { errors.append(t); }
    void error(const QString &t, const QString &d = {}) override
    {
        // An error with details is recorded as "text / details".
        errors.append(d.isEmpty() ? t : t + QStringLiteral(" / ") + d);
    }
    int choose(const QString &t, const QStringList &, int escapeIndex) override
    {
        errors.append(t);
        return escapeIndex;
    }
};

using BenchFakes::HeadlessView;

// The program's objects without a window.
struct World
{
    // The default folder for working files, removed with the World.
    QTemporaryDir dir;
    TSettings settings;
    GroupTree tree;
    RecordingPrompt prompt;
    // Members are built in declaration order. storage needs settings, tree and prompt; view needs
    // tree and storage; profile needs them all. Moving a member above one it uses would hand it an
    // unbuilt object.
    TDataStorage storage{settings, tree, prompt};
    HeadlessView view{tree, storage};
    Book profile{settings, storage, tree, prompt, view};

    // tempFolder lets the saver and the full-disk open put working copies in a chosen folder
    // instead of dir.
    explicit World(const QString &tempFolder = {})
    {
        // The build folder beside bench/ holds the language files.
        settings.LoadSettings({QCoreApplication::applicationDirPath() + QStringLiteral("/../"),
                               tempFolder.isEmpty() ? dir.path() : tempFolder, 1280});
    }
    // Runs a statement on the open book's database and marks the book changed.
    void change(const QString &sql)
    {
        storage.connection().execute(sql);
        profile.DataChanged();
    }
    // Returns the first column of the first row as an integer, for example the generation or a
    // count.
    qint64 number(const QString &sql)
    {
        Query q(&storage.connection());
        q.setSql(sql);
        q.open();
        return q.field(0).asInteger();
    }
};

// A book of `contacts` contacts, one group; its generation (contact 0's group_id) is 0.
void generate(const QString &path, int contacts)
{
    QTemporaryDir temp;
    const QString db = temp.filePath(QStringLiteral("gen.mdb"));
    {
        Connection c;
        c.open(ConnectionString::forFile(db), Connection::OpenMode::Create);
        Schema::create(c);
        sqlite3 *h = c.handle();
        // Contact 0 is named "generation", and its group_id carries the generation number,
        // starting at 0. Group 1 holds all the other contacts.
        sqlite3_exec(h,
                     "BEGIN; insert into groups values (1, 0); insert into subscribers (subscriber_id, name, group_id) "
                     "values (0, 'generation', 0)",
                     nullptr, nullptr, nullptr);
        // Each contact's note repeats one letter 40 + i % 200 times; for example, contact 1 gets
        // 41 'b's. This gives the book bulk to save.
        for (int i = 1; i <= contacts; ++i) {
            const QByteArray sql = "insert into subscribers (subscriber_id, name, [note], group_id) values ("
                                   + QByteArray::number(i) + ", 'Contact " + QByteArray::number(i) + "', '"
                                   + QByteArray(40 + i % 200, char('a' + i % 26))
                                   + "', 1); insert into data (subscriber_id, phone, isMain) values ("
                                   + QByteArray::number(i) + ", '" + QByteArray::number(5550000 + i) + "', 1)";
            sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr);
        }
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
    GroupTree tree;
    tree.addGroup(nullptr, QStringLiteral("All"), 1);
    QFile::remove(path);
    BookFile::Write(path, BookFile::PackArchive(tree, db));
}

// What a book holds: its generation and whether its database is sound; -1: no book.
struct BookState
{
    // Stays -1 when the book did not open.
    qint64 generation = -1;
    qint64 contacts = -1;
    // Empty when the book opened and passed the integrity check; otherwise it gives the reason.
    QString problem;
};

BookState inspect(const QString &path)
{
    // A new World for each inspection, so nothing carries over from the saver or an earlier check.
    World w;
    BookState s;
    if (!w.profile.Open(path)) {
        s.problem = QStringLiteral("does not open: ") + w.prompt.errors.join(u'|');
        return s;
    }
    Query q(&w.storage.connection());
    q.setSql(QStringLiteral("PRAGMA integrity_check"));
    q.open();
    // integrity_check's first row reads "ok" only for a sound database.
    if (q.field(0).asString() != QLatin1String("ok"))
        s.problem = QStringLiteral("integrity: ") + q.field(0).asString();
    s.generation = w.number(QStringLiteral("select group_id from subscribers where subscriber_id = 0"));
    s.contacts = w.number(QStringLiteral("select count(*) from subscribers"));
    // Only reads were made, so the book is marked clean before Close.
    w.profile.MarkClean();
    w.profile.Close();
    return s;
}

// Opens the book and saves it again and again, each time as the next generation (and with
// one contact more), telling the parent on standard output before and after each save.
int saver(const QString &path, const QString &tempFolder)
{
    // Working files go into tempFolder, where soak counts the folders left behind.
    World w(tempFolder);
    if (!w.profile.Open(path))
        return 1;
    qint64 generation = w.number(QStringLiteral("select group_id from subscribers where subscriber_id = 0"));
    // stdout is a pipe here and so fully buffered. Without the flushes, the parent could kill the
    // saver before any line reached it.
    std::printf("ready %lld\n", generation);
    std::fflush(stdout);
    while (true) {
        ++generation;
        // Each round raises the generation and adds one contact, so a book at generation g holds
        // contacts + 1 + g rows; soak checks this count. For example, 20,000 contacts at
        // generation 3 give 20,004.
        w.change(QStringLiteral("update subscribers set group_id = %1 where subscriber_id = 0").arg(generation));
        w.change(QStringLiteral("insert into subscribers (subscriber_id, name, group_id) values (%1, 'Added', 1)")
                     .arg(1000000 + generation));
        // "saving" is printed before Save and "saved" after it, so the parent knows which
        // generations may be on disk at the kill.
        std::printf("saving %lld\n", generation);
        std::fflush(stdout);
        // A failed save ends the saver with 2.
        if (!w.profile.Save(path))
            return 2;
        std::printf("saved %lld\n", generation);
        std::fflush(stdout);
    }
}

int soak(const QString &path, int trials, int contacts)
{
    generate(path, contacts);
    // The saver's working folders go in soak-tmp beside the book, and are counted after the
    // trials.
    const QString temp = QFileInfo(path).absolutePath() + QStringLiteral("/soak-tmp");
    QDir().mkpath(temp);
    std::printf("book %s: %lld bytes, %d contacts\n", qPrintable(path), QFileInfo(path).size(), contacts);
    // A fixed seed gives the same kill delays on every run.
    QRandomGenerator rng(20240611);
    int damaged = 0, old = 0, fresh = 0, duringSave = 0;
    qint64 baseContacts = contacts + 1;
    QElapsedTimer total;
    total.start();
    for (int trial = 0; trial < trials; ++trial) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("saver"), path, temp});
        // Waits up to a minute for the "ready" line; if it does not come, the soak stops.
        if (!p.waitForReadyRead(60000)) {
            std::printf("trial %d: the saver did not start\n", trial);
            return 1;
        }
        // Delay from 50 to 1,999 ms, since the upper bound is excluded.
        const int delay = int(rng.bounded(50, 2000));
        QThread::msleep(ulong(delay));
        // Reads what has arrived before the kill; the rest is read after the process ends.
        const QByteArray before = p.readAllStandardOutput();
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(60000);
        const QList<QByteArray> lines = (before + p.readAllStandardOutput()).split('\n');
        qint64 lastSaved = -1, saving = -1, start = -1;
        // "ready" sets both start and lastSaved to the generation the saver opened, which is the
        // one on disk then.
        for (const QByteArray &line : lines) {
            if (line.startsWith("ready "))
                start = lastSaved = line.mid(6).toLongLong();
            else if (line.startsWith("saving "))
                saving = line.mid(7).toLongLong();
            else if (line.startsWith("saved "))
                lastSaved = line.mid(6).toLongLong();
        }
        const BookState s = inspect(path);
        // True when the last "saving" has no "saved". For example, "ready 4, saving 5, saved 5,
        // saving 6" gives lastSaved 5 and saving 6, so the book may hold 5 or 6.
        const bool inFlight = saving > lastSaved;
        // A book passes when it is sound, holds the last saved generation (or, while a save was
        // cut short, the one being saved), and has the contact count of that generation, so it is
        // not a mixture of two.
        const bool acceptable = s.problem.isEmpty()
                                && (s.generation == lastSaved || (inFlight && s.generation == saving))
                                && s.contacts == baseContacts + s.generation;
        if (!acceptable) {
            ++damaged;
            std::printf("trial %d: DAMAGED or mixed: generation %lld (saved %lld, saving %lld), %lld contacts, %s\n",
                        trial, s.generation, lastSaved, saving, s.contacts, qPrintable(s.problem));
        } else if (s.generation == lastSaved) {
            ++old;
        } else {
            ++fresh;
        }
        duringSave += inFlight ? 1 : 0;
        (void)start;
    }
    // Counts hidden files in the book's folder named dot, a name, a dot and six more characters.
    const QStringList litter =
        QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral(".*.??????")}, QDir::Files | QDir::Hidden);
    // Working folders in soak-tmp whose names start with qvphonebook-.
    const QStringList folders = QDir(temp).entryList({QStringLiteral("qvphonebook-*")}, QDir::Dirs);
    std::printf(
        "%d kills in %.0f s: %d killed during a save; book afterwards: %d the last saved, %d the one being saved, "
        "%d damaged or mixed\n",
        trials, double(total.elapsed()) / 1000.0, duringSave, old, fresh, damaged);
    std::printf(
        "left behind by the kills: %lld unfinished new files beside the book, %lld working folders (removed by the "
        "next start after a minute)\n",
        qint64(litter.size()), qint64(folders.size()));
    // The exit code is 0 only when no trial left a damaged or mixed book.
    return damaged == 0 ? 0 : 1;
}

qint64 freeBytes(const QString &folder)
{
    struct statvfs st
    {};
    if (::statvfs(QFile::encodeName(folder).constData(), &st) != 0)
        return -1;
    // Blocks free for unprivileged users times the fragment size; -1 when statvfs fails.
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

// On a small file system (a tmpfs the caller mounted): saves with less and less room left,
// each refused save checked for its message and for the book left on disk; then an open
// whose working copy does not fit.
int fullDisk(const QString &folder, int contacts)
{
    const QString path = folder + QStringLiteral("/full.book");
    // The book itself lies on the small file system.
    generate(path, contacts);
    const qint64 bookSize = QFileInfo(path).size();
    std::printf("book %lld bytes on a file system with %lld bytes free\n", bookSize, freeBytes(folder));
    World w; // working files elsewhere: only the save meets the full disk
    if (!w.profile.Open(path)) {
        std::printf("cannot open the book: %s\n", qPrintable(w.prompt.errors.join(u'|')));
        return 1;
    }
    const QString filler = folder + QStringLiteral("/filler");
    int saved = 0, refused = 0, damaged = 0;
    QStringList reasons;
    qint64 lastGood = 0;
    for (int step = 0; step < 40; ++step) {
        // Leave room from twice the book's size down to nothing.
        const qint64 room = bookSize * 2 - step * bookSize / 20;
        // The filler is rewritten every step, so free space is set from scratch each time.
        QFile::remove(filler);
        {
            QFile f(filler);
            f.open(QIODevice::WriteOnly);
            // fill is the free space minus the wanted room, never below 0. It is written in 64 KiB
            // blocks, the last one partial, and a failed write stops the filling.
            const qint64 fill = std::max<qint64>(0, freeBytes(folder) - std::max<qint64>(0, room));
            const QByteArray block(1 << 16, 'f');
            for (qint64 done = 0; done < fill; done += block.size())
                if (f.write(block.constData(), std::min<qint64>(block.size(), fill - done)) <= 0)
                    break;
        }
        // After a refused save, the same generation is tried again at the next step.
        const qint64 generation = lastGood + 1;
        w.change(QStringLiteral("update subscribers set group_id = %1 where subscriber_id = 0").arg(generation));
        // Cleared so that only this save's messages are kept.
        w.prompt.errors.clear();
        if (w.profile.Save(path)) {
            ++saved;
            lastGood = generation;
        } else {
            ++refused;
            // reasons keeps each distinct message once.
            for (const QString &e : std::as_const(w.prompt.errors))
                if (!reasons.contains(e))
                    reasons.append(e);
        }
        const BookState s = inspect(path);
        // A refused save must leave the previous book: it must be sound and still at lastGood.
        if (!s.problem.isEmpty() || s.generation != lastGood) {
            ++damaged;
            std::printf("step %d: DAMAGED: generation %lld, expected %lld: %s\n", step, s.generation, lastGood,
                        qPrintable(s.problem));
        }
    }
    QFile::remove(filler);
    std::printf("40 saves with %lld down to 0 bytes of room: %d saved, %d refused, %d books damaged\n", bookSize * 2,
                saved, refused, damaged);
    for (const QString &r : std::as_const(reasons))
        std::printf("  refused with: %s\n", qPrintable(r));
    const QStringList litter = QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    std::printf("unfinished new files left beside the book: %lld\n", qint64(litter.size()));
    // Drops the unsaved change of the last step before closing.
    w.profile.MarkClean();
    w.profile.Close();

    // The working copy itself does not fit: the temporary folder is the full one.
    {
        QFile f(filler);
        f.open(QIODevice::WriteOnly);
        const QByteArray block(1 << 16, 'f');
        // Fills until half a book or less is free, so a working copy of the book cannot fit.
        while (freeBytes(folder) > bookSize / 2 && f.write(block) > 0) {
        }
    }
    World tight(folder);
    const bool opened = tight.profile.Open(path);
    std::printf("open with the working copy on the full file system: %s: %s\n", opened ? "opened" : "refused",
                qPrintable(tight.prompt.errors.join(u'|')));
    // Counts the working folders left on the full file system after that open.
    const QStringList left = QDir(folder).entryList({QStringLiteral("qvphonebook-*")}, QDir::Dirs);
    std::printf("working folders left: %lld\n", qint64(left.size()));
    QFile::remove(filler);
    return damaged == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // soak starts this same program with "saver", which lands here.
    if (args.size() == 4 && args[1] == QLatin1String("saver"))
        return saver(args[2], args[3]);
    // soak needs BOOK and TRIALS; CONTACTS defaults to 20,000.
    if (args.size() >= 4 && args[1] == QLatin1String("soak"))
        return soak(args[2], args[3].toInt(), args.size() > 4 ? args[4].toInt() : 20000);
    if (args.size() >= 3 && args[1] == QLatin1String("fulldisk"))
        return fullDisk(args[2], args.size() > 3 ? args[3].toInt() : 20000);
    std::fprintf(stderr, "Usage: bench_save_soak soak BOOK TRIALS [CONTACTS] | fulldisk MOUNTED_FOLDER [CONTACTS]\n");
    return 2;
}
