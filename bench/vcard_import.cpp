// Importing a large vCard file beside opening a book of the same size. See README.md.
#include "BenchFakes.h"
#include "book/BookFile.h"
#include "book/Connection.h"
#include "book/DataStorage.h"
#include "book/Profile.h"
#include "book/ProfileView.h"
#include "book/Schema.h"
#include "platform/Prompt.h"
#include "settings/Settings.h"
#include "streams/GroupTree.h"
#include "vcard/BookContacts.h"
#include "vcard/VCardExport.h"
#include "vcard/VCardImport.h"
#include "vcard/VCardMapping.h"
#include "vcard/VCardReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

using BenchFakes::HeadlessView;
using BenchFakes::QuietPrompt;

// The program's book objects over a private program and temporary folder.
struct World
{
    QTemporaryDir temp;
    TSettings settings;
    GroupTree tree;
    QuietPrompt prompt;
    TDataStorage storage{settings, tree, prompt};
    HeadlessView view{tree, storage};
    TProfile profile{settings, storage, tree, prompt, view};

    World()
    {
        QDir(temp.path()).mkpath(QStringLiteral("tmp"));
        settings.LoadSettings({temp.path(), temp.filePath(QStringLiteral("tmp")), 1280});
    }
};

// Processor time of the process: the machine is shared, and wall time there measures the
// neighbours as much as the program.
class CpuTimer
{
public:
    void start() { m_start = now(); }
    void restart() { m_start = now(); }
    double elapsed() const { return now() - m_start; }

private:
    static double now() { return BenchFakes::processorSeconds(); }
    double m_start = 0;
};

double seconds(const CpuTimer &t)
{
    return t.elapsed();
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QString emptyBook(const QString &folder)
{
    const QString db = folder + QStringLiteral("/empty.mdb");
    {
        Connection c;
        c.open(ConnectionString::forFile(db), Connection::OpenMode::Create);
        Schema::create(c);
        c.execute(QStringLiteral("insert into groups (group_id, isExpanded) values (1, False)"));
    }
    GroupTree tree;
    tree.addGroup(nullptr, QStringLiteral("Inbox"), 1);
    const QString path = folder + QStringLiteral("/empty.book");
    BookFile::Write(path, BookFile::PackArchive(tree, db));
    return path;
}

int run(const QString &book, int runs)
{
    QList<double> opens, exports, imports, openWalls, importWalls;
    QByteArray cards;
    int contacts = 0;
    for (int i = 0; i < runs; ++i) {
        World w;
        CpuTimer t;
        QElapsedTimer wall;
        t.start();
        wall.start();
        if (!w.profile.Open(book))
            return 1;
        opens.append(seconds(t));
        openWalls.append(double(wall.nsecsElapsed()) / 1e9);

        QList<qint32> all;
        for (const GroupNode *g : w.tree.groupsInTreeOrder())
            all.append(g->id());
        const QList<qint64> ids = BookContacts::IdsInGroups(w.storage.connection(), all);
        t.restart();
        cards = VCardExport::toBytes(w.storage.connection(), w.tree, ids);
        exports.append(seconds(t));
        contacts = int(ids.size());
    }
    // The import's parts alone: reading the cards, turning them into contacts.
    QList<double> reads, maps, stores;
    for (int i = 0; i < runs; ++i) {
        CpuTimer t;
        t.start();
        const VCardReadResult read = VCardReader::read(cards);
        reads.append(seconds(t));
        t.restart();
        QList<ContactRecord> mapped;
        for (const VCard &card : read.cards)
            mapped.append(VCardMapping::read(card).contact);
        maps.append(seconds(t));

        QTemporaryDir folder;
        Connection c;
        c.open(ConnectionString::forFile(folder.filePath(QStringLiteral("s.mdb"))), Connection::OpenMode::Create);
        Schema::create(c);
        t.restart();
        c.BeginTrans();
        ContactWriter writer(c);
        qint64 id = writer.nextId();
        for (const ContactRecord &contact : mapped)
            writer.insert(id++, contact);
        c.CommitTrans();
        stores.append(seconds(t));
    }
    for (int i = 0; i < runs; ++i) {
        World w;
        QTemporaryDir folder;
        if (!w.profile.Open(emptyBook(folder.path())))
            return 1;
        VCardImport import(w.storage, w.tree);
        CpuTimer t;
        QElapsedTimer wall;
        t.start();
        wall.start();
        const VCardImportResult r = import.importBytes(cards, {1, true});
        imports.append(seconds(t));
        importWalls.append(double(wall.nsecsElapsed()) / 1e9);
        if (r.imported() != contacts || !r.problems.isEmpty()) {
            std::fprintf(stderr, "imported %d of %d cards\n", r.imported(), contacts);
            return 1;
        }
    }
    std::printf("contacts %d, vCard file %.1f MiB, %d runs (median processor time)\n", contacts, double(cards.size()) / 1048576.0, runs);
    std::printf("TProfile::Open of the book      %8.3f s\n", median(opens));
    std::printf("vCard export of every contact   %8.3f s\n", median(exports));
    std::printf("vCard import by categories      %8.3f s\n", median(imports));
    std::printf("  of which reading the cards    %8.3f s\n", median(reads));
    std::printf("  and making them contacts      %8.3f s\n", median(maps));
    std::printf("  and storing them              %8.3f s\n", median(stores));
    std::printf("import / open                   %8.2f\n", median(imports) / median(opens));
    std::printf("wall time: open %.3f s, import %.3f s\n", median(openWalls), median(importWalls));
    return 0;
}

// Reads and maps a vCard file without a book, for profiling the two.
int parts(const QString &path, int runs)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray cards = file.readAll();
    QList<double> reads, maps;
    qsizetype count = 0;
    for (int i = 0; i < runs; ++i) {
        CpuTimer t;
        t.start();
        const VCardReadResult read = VCardReader::read(cards);
        reads.append(seconds(t));
        t.restart();
        for (const VCard &card : read.cards)
            VCardMapping::read(card);
        maps.append(seconds(t));
        count = read.cards.size();
    }
    std::printf("%lld cards: reading %.3f s, making contacts %.3f s (median processor time)\n", qint64(count),
                median(reads), median(maps));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("run"))
        return run(args[2], args.size() > 3 ? args[3].toInt() : 5);
    if (args.size() >= 3 && args[1] == QLatin1String("parts"))
        return parts(args[2], args.size() > 3 ? args[3].toInt() : 5);
    std::fprintf(stderr, "usage: %s run BOOK [RUNS]   (a book from bench_book_profile generate)\n"
                         "       %s parts FILE.vcf [RUNS]\n", argv[0], argv[0]);
    return 2;
}
