// Saving and closing: books that cannot be written, changed on disk by someone else,
// kept permissions and links, old books whose backup fails, a full temporary folder.
#include "BookFakes.h"
#include "BookMaker.h"
#include "ChildProcess.h"
#include "OldLayouts.h"

#include "book/BookError.h"
#include "platform/WorkFolder.h"
#include "streams/ResourceWrapper.h"

#include <QFileInfo>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace BookMaker;

namespace {

const QList<Group> kGroups = {{1, 0, QStringLiteral("Friends")}, {2, 0, QStringLiteral("Work")}};
const QString kLineBreak = QStringLiteral("\n");

QList<Contact> named(const QStringList &names)
{
    QList<Contact> out;
    for (int i = 0; i < names.size(); ++i)
        out.append({i, names[i], 1, {QStringLiteral("555")}});
    return out;
}

QString makeBook(BookWorld &w, const QString &name, const QStringList &names)
{
    const QString path = w.dir.file(name);
    QDir().mkpath(QFileInfo(path).path());
    writeBook(path, w.dir.file(QStringLiteral("scratch.mdb")), kGroups, named(names));
    return path;
}

void addContact(BookWorld &w, const QString &name)
{
    Query &q = w.storage.contacts();
    q.append();
    q.fieldByName(QStringLiteral("name")).setValue(name);
    q.post();
}

// Selecting a group: a view change only.
void viewChange(BookWorld &w)
{
    w.view.selectGroup(w.tree.FindGroupNode(2));
}

QStringList buttons(const TLanguage &lang, const QStringList &keys)
{
    QStringList out;
    for (const QString &k : keys)
        out.append(lang.Text(k));
    return out;
}

// Collects what went wrong in a child process, as its report.
struct Checks
{
    QStringList problems;
    void expect(bool ok, const QString &what)
    {
        if (!ok)
            problems.append(what);
    }
    QString report() const { return problems.join(u'\n'); }
};

void expectReport(const QString &report)
{
    if (report.startsWith(QLatin1String("skip:")))
        GTEST_SKIP() << report.toStdString();
    EXPECT_EQ(report, QString());
}

class BookSaveTest : public ::testing::Test
{
protected:
    QString text(const QString &key, const QList<FormatArg> &args) const
    {
        return w.settings.Language.Format(key, args);
    }
    BookWorld w;
};

// A book whose folder is gone can still be closed: the failed save asks what to do.
TEST_F(BookSaveTest, AFailedSaveAtCloseAsksSaveAsCloseWithoutSavingOrCancel)
{
    const QString gone = makeBook(w, QStringLiteral("gone/a.book"), {QStringLiteral("Ann")});
    ASSERT_TRUE(w.profile.Open(gone));
    viewChange(w);
    ASSERT_EQ(w.profile.State(), bsViewChanged);
    ASSERT_TRUE(QDir(w.dir.file(QStringLiteral("gone"))).removeRecursively());

    // Cancel keeps it open; so does a cancelled save dialog.
    w.prompt.choices = {2, 0};
    EXPECT_FALSE(w.profile.Close());
    EXPECT_TRUE(w.profile.IsOpen);
    EXPECT_FALSE(w.profile.Close());
    EXPECT_TRUE(w.profile.IsOpen);
    ASSERT_EQ(w.prompt.questions.size(), 2);
    EXPECT_TRUE(w.prompt.questions[0].startsWith(
        text(QStringLiteral("SaveFolderMissing"), {QStringLiteral("a.book"), w.dir.file(QStringLiteral("gone"))})))
        << w.prompt.questions[0].toStdString();
    EXPECT_TRUE(
        w.prompt.questions[0].endsWith(text(QStringLiteral("SaveFailedAtClose"), {QString(), QString()}).trimmed()));
    EXPECT_EQ(w.prompt.fileDialogs, 1);

    // Save as: the book is written elsewhere and closed.
    const QString elsewhere = w.dir.file(QStringLiteral("elsewhere.book"));
    w.prompt.choices = {0};
    w.prompt.fileNames = {elsewhere};
    EXPECT_TRUE(w.profile.Close());
    EXPECT_FALSE(w.profile.IsOpen);
    EXPECT_EQ(namesInBook(elsewhere), QStringList{QStringLiteral("Ann")});

    // Close without saving: nothing is written.
    const QString gone2 = makeBook(w, QStringLiteral("gone2/b.book"), {QStringLiteral("Bob")});
    ASSERT_TRUE(w.profile.Open(gone2));
    addContact(w, QStringLiteral("Lost"));
    ASSERT_TRUE(QDir(w.dir.file(QStringLiteral("gone2"))).removeRecursively());
    w.prompt.answers = {IPrompt::Answer::Yes};
    w.prompt.choices = {1};
    EXPECT_TRUE(w.profile.Close());
    EXPECT_FALSE(w.profile.IsOpen);
    EXPECT_FALSE(QFileInfo::exists(gone2));
    EXPECT_TRUE(w.prompt.unexpected.isEmpty()) << w.prompt.unexpected.join(u'\n').toStdString();
}

// A read-only folder is named as such, with the offer to save elsewhere. Run as an
// ordinary user: for root no folder is read-only.
TEST_F(BookSaveTest, AReadOnlyFolderIsSaidSoAndSaveAsOffered)
{
    expectReport(runInChild([] {
        if (!becomeOrdinaryUser())
            return QStringLiteral("skip: cannot become an ordinary user");
        Checks check;
        BookWorld w;
        const TLanguage &lang = w.settings.Language;
        const QString folder = w.dir.file(QStringLiteral("readonly"));
        const QString path = makeBook(w, QStringLiteral("readonly/a.book"), {QStringLiteral("Ann")});
        const QByteArray before = TestDir::read(path);
        if (!w.profile.Open(path))
            return QStringLiteral("cannot open the book: ") + w.prompt.shown().join(u'\n');
        addContact(w, QStringLiteral("Bob"));
        ::chmod(QFile::encodeName(folder).constData(), 0555);
        const QString readOnly = lang.Format(QStringLiteral("SaveFolderReadOnly"), {QStringLiteral("a.book"), folder});

        // FileSave: the question, Save as, a copy elsewhere.
        const QString copy = w.dir.file(QStringLiteral("copy.book"));
        w.prompt.choices = {0};
        w.prompt.fileNames = {copy};
        check.expect(w.profile.Save(w.profile.FileName), QStringLiteral("Save as after the question failed"));
        check.expect(w.prompt.questions
                         == QStringList{lang.Format(QStringLiteral("SaveElsewhereQuestion"), {readOnly, kLineBreak})},
                     QStringLiteral("question: ") + w.prompt.questions.join(u'|'));
        check.expect(w.profile.FileName == copy, QStringLiteral("file name: ") + w.profile.FileName);
        check.expect(TestDir::read(path) == before, QStringLiteral("the read-only folder's book changed"));

        // Closing a view change of the read-only book: Close without saving.
        w.prompt.questions.clear();
        if (!w.profile.Open(path))
            return QStringLiteral("cannot open the book again");
        viewChange(w);
        w.prompt.choices = {1};
        check.expect(w.profile.Close(), QStringLiteral("Close without saving did not close"));
        check.expect(w.prompt.questions
                         == QStringList{lang.Format(QStringLiteral("SaveFailedAtClose"), {readOnly, kLineBreak})},
                     QStringLiteral("question at close: ") + w.prompt.questions.join(u'|'));
        check.expect(TestDir::read(path) == before, QStringLiteral("the book changed at close"));
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        return check.report();
    }));
}

// A book whose folder was removed since it was opened: said so, and Save as offered.
TEST_F(BookSaveTest, AVanishedFolderIsSaidSoAndSaveAsOffered)
{
    BookWorld w;
    const TLanguage &lang = w.settings.Language;
    const QString folder = w.dir.file(QStringLiteral("gone"));
    const QString path = makeBook(w, QStringLiteral("gone/a.book"), {QStringLiteral("Ann")});
    ASSERT_TRUE(w.profile.Open(path));
    addContact(w, QStringLiteral("Bob"));
    ASSERT_TRUE(QDir(folder).removeRecursively());

    const QString copy = w.dir.file(QStringLiteral("copy.book"));
    w.prompt.choices = {0};
    w.prompt.fileNames = {copy};
    EXPECT_TRUE(w.profile.Save(w.profile.FileName));
    const QString missing = lang.Format(QStringLiteral("SaveFolderMissing"), {QStringLiteral("a.book"), folder});
    EXPECT_EQ(w.prompt.questions,
              QStringList{lang.Format(QStringLiteral("SaveElsewhereQuestion"), {missing, kLineBreak})});
    EXPECT_TRUE(w.prompt.errors.isEmpty()) << w.prompt.errors.join(u'\n').toStdString();
    EXPECT_EQ(w.profile.FileName, copy);
    EXPECT_EQ(namesInBook(copy), (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob")}));
}

// A saved book keeps its permissions, owner and group; saving through a link replaces
// the file it points to and keeps the link.
TEST_F(BookSaveTest, SavingKeepsPermissionsOwnerAndLinks)
{
    const QString path = makeBook(w, QStringLiteral("a.book"), {QStringLiteral("Ann")});
    const QByteArray native = QFile::encodeName(path);
    ASSERT_TRUE(w.profile.Open(path));
    addContact(w, QStringLiteral("Bob"));
    ::chmod(native.constData(), 0640);
    ASSERT_TRUE(w.profile.Save(path));
    struct stat st
    {};
    ASSERT_EQ(::stat(native.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    ::chmod(native.constData(), 0444);
    addContact(w, QStringLiteral("Cid"));
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(native.constData(), 12345, 23456), 0);
        ASSERT_TRUE(w.profile.Save(path)) << w.prompt.shown().join(u'\n').toStdString();
        ASSERT_EQ(::stat(native.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0444u) << "a read-only book stays read-only";
        EXPECT_EQ(st.st_uid, 12345u);
        EXPECT_EQ(st.st_gid, 23456u);
    } else {
        EXPECT_FALSE(w.profile.Save(path)) << "an ordinary user does not write a read-only file";
        EXPECT_EQ(w.prompt.questions.value(0),
                  text(QStringLiteral("SaveElsewhereQuestion"),
                       {text(QStringLiteral("SaveFileReadOnly"), {QStringLiteral("a.book")}), kLineBreak}));
    }
    ASSERT_TRUE(w.profile.Close());

    const QString target = makeBook(w, QStringLiteral("real/target.book"), {QStringLiteral("Ann")});
    const QString link = w.dir.file(QStringLiteral("link.book"));
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(w.profile.Open(link));
    EXPECT_EQ(w.profile.FileName, link);
    addContact(w, QStringLiteral("Dee"));
    ASSERT_TRUE(w.profile.Save(w.profile.FileName));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
    EXPECT_EQ(namesInBook(target), QStringList({QStringLiteral("Ann"), QStringLiteral("Dee")}));
    EXPECT_EQ(QDir(w.dir.file(QStringLiteral("real"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("target.book")});
}

// A book changed on disk since it was opened or saved (an import by the command-line tool,
// another program, a sync service) is not overwritten without a question.
TEST_F(BookSaveTest, ABookChangedOnDiskIsNotOverwrittenUnasked)
{
    const QString path = makeBook(w, QStringLiteral("a.book"), {QStringLiteral("Ann")});
    ASSERT_TRUE(w.profile.Open(path));
    addContact(w, QStringLiteral("Mine"));
    makeBook(w, QStringLiteral("a.book"), {QStringLiteral("Theirs")}); // replaced by another program
    const QString question = text(QStringLiteral("BookChangedOnDisk"), {QStringLiteral("a.book"), kLineBreak});

    w.prompt.choices = {2};
    EXPECT_FALSE(w.profile.Save(path));
    EXPECT_EQ(w.prompt.questions, QStringList{question});
    EXPECT_EQ(namesInBook(path), QStringList{QStringLiteral("Theirs")});

    w.prompt.choices = {1};
    EXPECT_TRUE(w.profile.Save(path));
    EXPECT_EQ(namesInBook(path), QStringList({QStringLiteral("Ann"), QStringLiteral("Mine")}));
    EXPECT_TRUE(w.profile.Save(path));
    EXPECT_EQ(w.prompt.questions.size(), 2) << "after our own save there is nothing to ask";

    // Rewritten in place (same file, newer time): Save as keeps it and saves elsewhere.
    const struct timeval later[2] = {{::time(nullptr) + 100, 0}, {::time(nullptr) + 100, 0}};
    ::utimes(QFile::encodeName(path).constData(), later);
    const QByteArray touched = TestDir::read(path);
    const QString copy = w.dir.file(QStringLiteral("copy.book"));
    w.prompt.choices = {0};
    w.prompt.fileNames = {copy};
    EXPECT_TRUE(w.profile.Save(path));
    EXPECT_EQ(w.profile.FileName, copy);
    EXPECT_EQ(TestDir::read(path), touched);

    // The silent save of a view change at Close asks as well.
    makeBook(w, QStringLiteral("copy.book"), {QStringLiteral("Theirs")});
    viewChange(w);
    w.prompt.choices = {2};
    EXPECT_FALSE(w.profile.Close());
    EXPECT_EQ(w.prompt.questions.size(), 4);
    EXPECT_EQ(w.prompt.questions.last(),
              text(QStringLiteral("BookChangedOnDisk"), {QStringLiteral("copy.book"), kLineBreak}));
    EXPECT_TRUE(w.prompt.unexpected.isEmpty()) << w.prompt.unexpected.join(u'\n').toStdString();
}

// When the ".backup" copy of an old book fails, the old file is left as it is and the
// upgraded book opens as modified, to be saved where the user chooses.
// An old book cut inside its database: one message, that it is damaged; no word of a
// conversion and no backup, since nothing will be rewritten.
TEST_F(BookSaveTest, AnOldBookCutInsideItsDatabaseIsOnlySaidToBeDamaged)
{
    const QByteArray database = OldLayouts::sampleDatabase(w.dir.file(QStringLiteral("old.mdb")), 4,
                                                           {QStringLiteral("5551234"), QStringLiteral("5559876")});
    GroupTree tree;
    fillTree(tree, {{1, 0, QStringLiteral("Old")}});
    const QByteArray oldBytes = oldBook(4, ResourceWrapper::wrap(QStringLiteral("TREE"), tree.SaveGroupTree()),
                                        database.left(database.size() / 2));
    const QString path = w.dir.write(QStringLiteral("old.book"), oldBytes);

    EXPECT_FALSE(w.profile.Open(path));
    EXPECT_TRUE(w.prompt.messages.isEmpty()) << w.prompt.messages.join(u'\n').toStdString();
    ASSERT_EQ(w.prompt.errors.size(), 1);
    EXPECT_EQ(w.prompt.errors[0],
              BookErrorText(w.settings.Language, BookError(BookError::Damaged, {}), path, w.settings.TempFolder));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".backup")));
    EXPECT_EQ(TestDir::read(path), oldBytes);
}

TEST_F(BookSaveTest, AnOldBookWhoseBackupFailsIsNotRewritten)
{
    const QByteArray database =
        OldLayouts::sampleDatabase(w.dir.file(QStringLiteral("old.mdb")), 3,
                                   {QStringLiteral("(888)123-4567 ext. 12345"), QStringLiteral("5559876")});
    GroupTree tree;
    fillTree(tree, {{1, 0, QStringLiteral("Old")}});
    const QByteArray oldBytes =
        oldBook(3, ResourceWrapper::wrap(QStringLiteral("TREE"), tree.SaveGroupTree()), database);
    const QString path = w.dir.write(QStringLiteral("old.book"), oldBytes);
    const QString backup = path + QStringLiteral(".backup");
    ASSERT_TRUE(QDir().mkpath(backup + QStringLiteral("/in the way")));

    ASSERT_TRUE(w.profile.Open(path));
    EXPECT_TRUE(w.profile.IsOpen);
    EXPECT_EQ(w.profile.State(), bsModified);
    EXPECT_EQ(w.profile.FileName, path);
    EXPECT_TRUE(w.storage.contacts().findField(QStringLiteral("icq"))) << "upgraded in the working copy";
    EXPECT_TRUE(w.prompt.messages.isEmpty()) << "no word of a backup that was not made";
    ASSERT_EQ(w.prompt.errors.size(), 1);
    EXPECT_EQ(w.prompt.errors[0],
              text(QStringLiteral("UpdateProfileNoBackup"), {path, qint64(3), kLineBreak, qint64(5), backup}));
    EXPECT_FALSE(w.prompt.details[0].isEmpty());
    EXPECT_EQ(TestDir::read(path), oldBytes);

    w.prompt.answers = {IPrompt::Answer::No};
    EXPECT_TRUE(w.profile.Close());
    EXPECT_EQ(TestDir::read(path), oldBytes);
    EXPECT_TRUE(QFileInfo(backup).isDir());
}

// A full temporary folder is named as the reason; nothing of the open is left in it. Runs
// in a mount namespace of its own with a small memory file system.
TEST_F(BookSaveTest, AFullTemporaryFolderIsSaidSo)
{
    expectReport(runInChild([] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("skip: no mount namespace here");
        Checks check;
        BookWorld w;
        const QString small = w.dir.file(QStringLiteral("small"));
        QDir().mkpath(small);
        if (::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=64k") != 0)
            return QStringLiteral("skip: cannot mount a file system here");
        w.settings.TempFolder = small + u'/';
        QStringList names;
        for (int i = 0; i < 3000; ++i)
            names.append(QStringLiteral("Contact %1 ").arg(i) + QString(60, u'x'));
        const QString path = makeBook(w, QStringLiteral("big.book"), names);
        check.expect(!w.profile.Open(path), QStringLiteral("the open succeeded"));
        check.expect(w.prompt.errors
                         == QStringList{BookErrorText(w.settings.Language, BookError(BookError::TempFolderFull, {}),
                                                      path, w.settings.TempFolder)},
                     QStringLiteral("errors: ") + w.prompt.errors.join(u'|'));
        check.expect(w.prompt.details.value(0).contains(QStringLiteral("No space left on device")),
                     QStringLiteral("detail: ") + w.prompt.details.value(0));
        check.expect(QDir(small).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringLiteral("left in the folder"));
        ::umount(QFile::encodeName(small).constData());
        return check.report();
    }));
}

} // namespace
