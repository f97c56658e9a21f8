// libFuzzer target for the book open path, as the program runs it (Book::Open): the
// file's header and signature, the archive and its member, the tree block, the database
// checks and the data module's open. The first byte says what the rest is:
//   0  the book file as it stands;
//   1  the member's content (tree block and database), packed into a proper book first,
//      so the fuzzer reaches the tree and the database without having to mend checksums;
//   2  the layout of versions 4 and below: the version, then the tree and the database.
// An open that works shows every top group, reads every cell and closes. Whatever the
// input, the book file stays as it was (an old book that opened is rewritten only after a
// backup that holds it) and no working folder is left behind.

#include "FuzzSupport.h"

#include "book/Book.h"
#include "book/BookArchive.h"
#include "book/BookFile.h"
#include "book/Connection.h"
#include "book/DataStorage.h"
#include "book/Schema.h"
#include "settings/Settings.h"
#include "streams/GroupTree.h"
#include "streams/ResourceWrapper.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

class HeadlessView : public IBookView
{
public:
    explicit HeadlessView(GroupTree &tree) : m_tree(tree) {}
    TDataStorage *storage = nullptr;
    void setWindowCaption(const QString &) override {}
    void setTreeCaption(const QString &) override {}
    void setGridCaption(const QString &) override {}
    void setTreeEnabled(bool) override {}
    void setGridEnabled(bool) override {}
    void selectGroup(GroupNode *group) override
    {
        m_tree.setSelectedGroup(group);
        storage->ShowGroups(m_tree.SelectedGroupIds(true));
    }
    void applyGroupsSmallImages() override {}
    void focusGrid() override {}

private:
    GroupTree &m_tree;
};

struct World
{
    QTemporaryDir dir;
    TSettings settings;
    GroupTree tree;
    FuzzPrompt prompt;
    TDataStorage storage{settings, tree, prompt};
    HeadlessView view{tree};
    Book profile{settings, storage, tree, prompt, view};
    QString book;

    World()
    {
        settings.LoadSettings({dir.path() + QStringLiteral("/"), dir.path(), 1280});
        view.storage = &storage;
        book = dir.filePath(QStringLiteral("fuzz.book"));
    }
};

World *world = nullptr;

QByteArray header(qint32 version)
{
    QByteArray h(BookFile::kHeaderSize, '\0');
    qToLittleEndian<qint32>(version, h.data());
    std::memcpy(h.data() + 4, BookFile::kSignature, std::strlen(BookFile::kSignature));
    return h;
}

QByteArray oldLayout(QByteArrayView tree, QByteArrayView database)
{
    QByteArray out(4 + 22 + 8, '\0');
    qToLittleEndian<qint32>(4, out.data());
    qToLittleEndian<qint64>(tree.size(), out.data() + 26);
    return out + tree.toByteArray() + database.toByteArray();
}

// A small book of our own: three groups, contacts with one or two data rows.
QList<QByteArray> seeds()
{
    QTemporaryDir scratch;
    const QString db = scratch.filePath(QStringLiteral("seed.mdb"));
    {
        Connection c;
        c.open(ConnectionString::forFile(db), Connection::OpenMode::Create);
        Schema::create(c);
        for (const char *s :
             {"insert into groups values (1, 1)", "insert into groups values (2, 0)",
              "insert into groups values (3, 0)",
              "insert into subscribers (subscriber_id, name, group_id, expand_value, datefield) values (0, 'Ann', 1, "
              "0, '2001-02-03 00:00:00')",
              "insert into subscribers (subscriber_id, name, [note], group_id, expand_value) values (1, 'Bob', 'note', "
              "2, -1)",
              "insert into data (subscriber_id, phone, pActive, e_mail, isMain) values (0, '5551234', 1, 'a@b.c', 1)",
              "insert into data (subscriber_id, phone, isMain) values (1, '123', 1)",
              "insert into data (subscriber_id, url, isMain) values (1, 'www.x.y', 0)"})
            c.execute(QString::fromLatin1(s));
    }
    GroupTree tree;
    GroupNode *top = tree.addGroup(nullptr, QStringLiteral("Friends"), 1);
    tree.addGroup(top, QStringLiteral("School"), 2);
    tree.addGroup(nullptr, QStringLiteral("Work"), 3);
    tree.setSelectedGroup(top);
    const QByteArray treeBlock = tree.SaveGroupTree();
    QFile f(db);
    f.open(QIODevice::ReadOnly);
    const QByteArray database = f.readAll();
    const QByteArray member = treeBlock + database;
    const QByteArray book = header(5) + BookArchive::Create(BookFile::kMember, member);
    return {QByteArray(1, '\0') + book, QByteArray(1, '\1') + member,
            QByteArray(1, '\2') + ResourceWrapper::wrap(QStringLiteral("TREE"), treeBlock) + database};
}

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "broken rule: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    world = new World;
    writeSeeds(corpusFolder(*argc, *argv), seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    QByteArray bytes;
    switch (data[0] % 3) {
    case 0:
        bytes = rest;
        break;
    case 1:
        bytes = header(5) + BookArchive::Create(BookFile::kMember, rest);
        break;
    default: {
        // The wrapped tree block's length comes from the first two bytes.
        const qsizetype treeLength = rest.size() >= 2 ? qsizetype(quint8(rest[0]) | quint8(rest[1]) << 8) : 0;
        const QByteArray body = rest.mid(2);
        bytes = oldLayout(QByteArrayView(body).first(std::min(treeLength, body.size())),
                          QByteArrayView(body).sliced(std::min(treeLength, body.size())));
        break;
    }
    }
    {
        QFile f(world->book);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return 0;
    }

    Book &profile = world->profile;
    if (profile.Open(world->book)) {
        for (int i = 0; i < world->tree.topLevelCount(); ++i)
            world->view.selectGroup(world->tree.topLevel(i));
        Query &q = world->storage.contacts();
        for (int r = 0; r < q.recordCount(); ++r)
            for (int c = 0; c < q.fieldCount(); ++c)
                (void)q.displayText(r, c);
        profile.MarkClean();
        check(profile.Close(), "a clean book closes");
    }
    check(!profile.IsOpen, "no book stays open");
    check(profile.WorkingFolder().isEmpty(), "no working folder stays");
    // An old book that opened is rewritten in the current layout, but only after a copy
    // of it was kept.
    QFile f(world->book);
    f.open(QIODevice::ReadOnly);
    const QString backup = world->book + QStringLiteral(".backup");
    if (f.readAll() != bytes) {
        QFile b(backup);
        check(b.open(QIODevice::ReadOnly) && b.readAll() == bytes, "a book file is changed only after a backup");
    }
    QFile::remove(backup);
    check(QDir(world->settings.TempFolder).entryList({QStringLiteral("qvphonebook-*")}, QDir::AllEntries).isEmpty(),
          "nothing is left in the temporary folder");
    return 0;
}
