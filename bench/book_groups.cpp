// Opening a book whose groups all hang under one top group: the contact query then needs
// one placeholder per group. See README.md.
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
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

namespace {

using BenchFakes::HeadlessView;
using BenchFakes::QuietPrompt;

using BenchFakes::peakKiB;

// How the generated groups hang together.
enum class Shape {
    Tree,  // ten children per group below one top group: every id bound at once
    Flat,  // every group at the top level, side by side
    Chain, // each group the only child of the one before: as deep as there are groups
};

// One top group and `groups` groups more in the given shape, one contact in every tenth
// group, every group expanded. The book opens on the top group.
void generate(const QString &path, int groups, Shape shape)
{
    QTemporaryDir temp;
    const QString db = temp.filePath(QStringLiteral("gen.mdb"));
    GroupTree tree;
    QList<GroupNode *> nodes;
    nodes.append(tree.addGroup(nullptr, QStringLiteral("All"), 1));
    for (int i = 0; i < groups; ++i)
        nodes.append(tree.addGroup(shape == Shape::Flat ? nullptr : nodes[shape == Shape::Chain ? i : i / 10],
                                   QStringLiteral("Group %1").arg(i + 2), i + 2));
    tree.setSelectedGroup(nodes[0]);
    {
        Connection c;
        c.open(ConnectionString::forFile(db), Connection::OpenMode::Create);
        Schema::create(c);
        sqlite3 *h = c.handle();
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < nodes.size(); ++i) {
            sqlite3_exec(h, QByteArray("insert into groups values (" + QByteArray::number(i + 1) + ", 1)").constData(),
                         nullptr, nullptr, nullptr);
            if (i % 10 == 0) {
                sqlite3_exec(h,
                             QByteArray("insert into subscribers (subscriber_id, name, group_id) values ("
                                        + QByteArray::number(i) + ", 'Contact " + QByteArray::number(i) + "', "
                                        + QByteArray::number(i + 1) + ")")
                                 .constData(),
                             nullptr, nullptr, nullptr);
                sqlite3_exec(h,
                             QByteArray("insert into data (subscriber_id, phone, isMain) values ("
                                        + QByteArray::number(i) + ", '555', 1)")
                                 .constData(),
                             nullptr, nullptr, nullptr);
            }
        }
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
    QFile::remove(path);
    BookFile::Write(path, BookFile::PackArchive(tree, db));
    std::printf("wrote %s: %d groups, %lld bytes\n", qPrintable(path), groups + 1, QFileInfo(path).size());
}

int run(const QString &path)
{
    QTemporaryDir temp;
    TSettings settings;
    settings.LoadSettings({temp.path(), temp.path(), 1280});
    GroupTree tree;
    QuietPrompt prompt;
    TDataStorage storage(settings, tree, prompt);
    HeadlessView view(tree, storage);
    Book profile(settings, storage, tree, prompt, view);

    QElapsedTimer t;
    t.start();
    if (!profile.Open(path))
        return 1;
    std::printf("Open: %.3f s, %d placeholders, %d rows shown, peak memory %.1f MiB\n", double(t.nsecsElapsed()) / 1e9,
                int(storage.contacts().parameterNames().size()), storage.contacts().recordCount(),
                double(peakKiB()) / 1024.0);
    t.restart();
    profile.MarkClean();
    profile.Close();
    std::printf("Close: %.3f s\n", double(t.nsecsElapsed()) / 1e9);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if ((args.size() == 4 || args.size() == 5) && args[1] == QLatin1String("generate")) {
        const QString shape = args.value(4, QStringLiteral("tree"));
        if (shape == QLatin1String("tree") || shape == QLatin1String("flat") || shape == QLatin1String("chain"))
            return generate(args[2], args[3].toInt(),
                            shape == QLatin1String("flat")    ? Shape::Flat
                            : shape == QLatin1String("chain") ? Shape::Chain
                                                              : Shape::Tree),
                   0;
    }
    if (args.size() == 3 && args[1] == QLatin1String("run"))
        return run(args[2]);
    std::fprintf(stderr, "Usage: bench_book_groups generate BOOK GROUPS [tree|flat|chain] | run BOOK\n");
    return 2;
}
