// The real program's --print-pdf, run as a script runs it: a private installation (the
// program keeps its settings beside itself), its own home and configuration folders, no
// display. The PDF is read back with poppler's tools.

#include "PrintFixture.h"

#include "book/BookMaker.h"
#include "book/OldLayouts.h"
#include "platform/IniFile.h"
#include "streams/ResourceWrapper.h"
#include "support/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

namespace {

// Upper limit in milliseconds for each start and end of the program and for the wait until the
// window listens; a slower run fails instead of hanging.
constexpr int kWaitMs = 60000;

// Each test gets a fresh TestDir holding a private copy of the program with its language, graphics
// and mask files, its own home, configuration, runtime and temporary folders, and a book of four
// contacts in two groups. run() starts that copy with an environment pointing at those folders,
// and print() adds the --print-pdf arguments for the book and the output file.
class PrintPdfTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every folder exists before anything is copied into it or the program is started; a
        // failure stops the test at once.
        for (const QString &folder : {m_program, m_home, m_config, m_runtime, m_temp})
            ASSERT_TRUE(QDir().mkpath(folder));
        // Owner-only rights, as the XDG base directory rules require of the folder named by
        // XDG_RUNTIME_DIR.
        QFile::setPermissions(m_runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // QV_BUILD_DIR is a compile-time string naming the build folder that holds the built
        // program and its data.
        const QString build = QStringLiteral(QV_BUILD_DIR);
        ASSERT_TRUE(QFile::copy(build + QStringLiteral("/qvphonebook"), m_program + QStringLiteral("/qvphonebook")));
        for (const char *folder : {"languages", "graphics"})
            TestDir::copyFolder(build + u'/' + QLatin1String(folder), m_program + u'/' + QLatin1String(folder));
        QFile::copy(build + QStringLiteral("/phonemasks.txt"), m_program + QStringLiteral("/phonemasks.txt"));

        book = dir.file(QStringLiteral("people.book"));
        // Group 2 "Work" sits under group 1 "Friends", so Bob Baker is a sub-group's contact; the
        // Cyrillic and Chinese names check that non-Latin text reaches the PDF.
        BookMaker::writeBook(book, dir.file(QStringLiteral("scratch.mdb")),
                             {{1, 0, QStringLiteral("Friends")}, {2, 1, QStringLiteral("Work")}},
                             {{1, QStringLiteral("Ann Archer"), 1, {QStringLiteral("5551234")}},
                              {2, QStringLiteral("Ёлкина Дарья"), 1, {QStringLiteral("5552345")}},
                              {3, QStringLiteral("王小明"), 1, {QStringLiteral("5553456")}},
                              {4, QStringLiteral("Bob Baker"), 2, {QStringLiteral("5554567")}}});
        output = dir.file(QStringLiteral("out.pdf"));
    }

    // A window started by ARunningWindowDoesNotStopAPrintout is killed and waited for here, so no
    // process outlives its test.
    void TearDown() override
    {
        if (m_window.state() != QProcess::NotRunning) {
            m_window.kill();
            m_window.waitForFinished(kWaitMs);
        }
    }

    QString settingsFile() const { return m_program + QStringLiteral("/settings.ini"); }

    QProcessEnvironment environment() const
    {
        // The program sees the caller's environment minus any display, with home, configuration,
        // runtime and temporary folders inside the test folder, so whatever it writes can be
        // checked and touches no real user files.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No display and no platform named: the program must find its own way.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("HOME"), m_home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
        env.insert(QStringLiteral("TMPDIR"), m_temp);
        return env;
    }

    struct Result
    {
        // The run's exit code and all of its standard error, decoded with the local 8-bit
        // encoding.
        int exitCode = -1;
        QString errors;
    };

    Result run(const QStringList &arguments)
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(m_program + QStringLiteral("/qvphonebook"), arguments);
        // EXPECT rather than ASSERT, so the result is still returned and the caller's own checks
        // report as well.
        EXPECT_TRUE(p.waitForFinished(kWaitMs)) << "the program did not end";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        return Result{p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
    }

    Result print(const QStringList &more = {})
    {
        // Extra arguments go after the output file, e.g. {"--group", "1"} gives --print-pdf <book>
        // -o <out> --group 1.
        return run(QStringList{QStringLiteral("--print-pdf"), book, QStringLiteral("-o"), output} + more);
    }

    // Every file below a folder, relative to it.
    static QStringList filesIn(const QString &folder)
    {
        QStringList out;
        const QDir base(folder);
        // Hidden entries count too, and each subfolder is walked with its name put in front, so a
        // file "a" in "home" is listed as "home/a".
        for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (f.isDir())
                for (const QString &inner : filesIn(f.filePath()))
                    out << f.fileName() + u'/' + inner;
            else
                out << base.relativeFilePath(f.filePath());
        }
        // Sorted, so two listings compare equal whatever order the folder returns its entries in.
        out.sort();
        return out;
    }

    // Declared before the paths below, because members are initialised in declaration order and
    // each path is computed from dir.
    TestDir dir;
    QString book;
    QString output;
    const QString m_program = dir.file(QStringLiteral("program"));
    const QString m_home = dir.file(QStringLiteral("home"));
    const QString m_config = dir.file(QStringLiteral("config"));
    const QString m_runtime = dir.file(QStringLiteral("runtime"));
    const QString m_temp = dir.file(QStringLiteral("tmp"));
    // The window started by ARunningWindowDoesNotStopAPrintout; a member, so TearDown can end it.
    QProcess m_window;
};

TEST_F(PrintPdfTest, PrintsAGroupWithTheStoredLayoutAndLeavesEverythingElseAlone)
{
    // The stored layout hides the phone column (multi-level titles are on by default).
    {
        // The IniFile lives only inside this block, so it is gone before the snapshots below are
        // taken and the program runs.
        IniFile ini(settingsFile());
        ASSERT_TRUE(ini.writeString(QStringLiteral("mt_DBGrid"), QStringLiteral("DBGrid.phone"),
                                    QStringLiteral("4,100,0,0,0,7,0")));
    }
    const QByteArray bookBefore = TestDir::read(book);
    const QByteArray settingsBefore = TestDir::read(settingsFile());
    // A listing of the whole test folder, the program's copy and its settings included, so any
    // file a run adds shows up as a difference.
    const QStringList bookFolderBefore = filesIn(dir.path() + QStringLiteral("/"));

    const Result r = print({QStringLiteral("--group"), QStringLiteral("1")});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.errors);
    ASSERT_TRUE(QFileInfo::exists(output));
    EXPECT_EQ(Pdf::pages(output), 1);
    EXPECT_TRUE(Pdf::info(output, QStringLiteral("Page size")).contains(QLatin1String("(A4)")));
    const QString text = Pdf::text(output);
    for (const char *name :
         {"Ann Archer", "Ёлкина Дарья", "王小明", "Contents of group 'Friends'", "Page 1 of 1", "Name"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(name))) << name << "\n" << qPrintable(text);
    EXPECT_FALSE(text.contains(QLatin1String("Bob Baker"))) << "a sub-group's contact without --underlying";
    // "1234" is part of Ann's phone 5551234; it must be absent when the phone column is hidden.
    EXPECT_FALSE(text.contains(QLatin1String("1234"))) << "the hidden phone column";

    // Only read: the book, its folder and the settings stay as they were; no recent
    // list is written.
    EXPECT_EQ(TestDir::read(book), bookBefore);
    QStringList bookFolderAfter = filesIn(dir.path() + QStringLiteral("/"));
    // Only the printout itself may be new.
    bookFolderAfter.removeAll(QStringLiteral("out.pdf"));
    EXPECT_EQ(bookFolderAfter, bookFolderBefore);
    EXPECT_EQ(TestDir::read(settingsFile()), settingsBefore);
    // XDG_CONFIG_HOME points at m_config, so an empty folder shows no configuration or recent list
    // was written there.
    EXPECT_TRUE(filesIn(m_config).isEmpty()) << qPrintable(filesIn(m_config).join(u' '));
}

TEST_F(PrintPdfTest, UnderlyingGroupsAndTheBooksOwnGroup)
{
    // Every print overwrites the same output file, so each check reads the latest printout.
    Result r = print({QStringLiteral("--underlying"), QStringLiteral("--group"), QStringLiteral("1")});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.errors);
    EXPECT_TRUE(Pdf::text(output).contains(QLatin1String("Bob Baker")));
    EXPECT_TRUE(Pdf::text(output).contains(QLatin1String("Ann Archer")));

    // Group 2 alone shows its own contact and none of its parent group's.
    r = print({QStringLiteral("--group"), QStringLiteral("2")});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.errors);
    const QString text = Pdf::text(output);
    EXPECT_TRUE(text.contains(QLatin1String("Contents of group 'Work'")));
    EXPECT_TRUE(text.contains(QLatin1String("Bob Baker")));
    EXPECT_FALSE(text.contains(QLatin1String("Ann Archer")));

    // Without --group: the group the book has selected (its first one here).
    r = print();
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.errors);
    EXPECT_TRUE(Pdf::text(output).contains(QLatin1String("Contents of group 'Friends'")));
}

// The active-flag columns print their pictures (in the cells and in place of their titles)
// and the titles take the levels the window's setting gives them.
TEST_F(PrintPdfTest, ActiveFlagPicturesAndTitleLevelsAsTheWindowShowsThem)
{
    const QList<BookMaker::Group> groups = {{1, 0, QStringLiteral("Friends")}};
    // The book is built step by step instead of with writeBook, so the flags can be changed after
    // the rows are filled and before the database is packed.
    const QString scratch = dir.file(QStringLiteral("flags.mdb"));
    {
        // The connection is closed at the end of this block, before the database file is packed
        // into the book.
        Connection db;
        db.open(ConnectionString::forFile(scratch), Connection::OpenMode::Create);
        Schema::create(db);
        BookMaker::fillDatabase(db, groups,
                                {{1, QStringLiteral("Ann Archer"), 1, {QStringLiteral("5551234")}},
                                 {2, QStringLiteral("Bob Baker"), 1, {QStringLiteral("5552345")}},
                                 {3, QStringLiteral("Cy Cole"), 1, {QStringLiteral("5553456")}}});
        // Ann's phone is active, Bob's is not, Cy's flag is not set (no picture).
        db.execute(QStringLiteral("update data set pActive = 1 where phone = '5551234'"));
        // Active and inactive flags each draw a picture; Cy's flag is left unset and draws none.
        db.execute(QStringLiteral("update data set pActive = 0 where phone = '5552345'"));
    }
    GroupTree tree;
    BookMaker::fillTree(tree, groups);
    BookFile::Write(book, BookFile::PackArchive(tree, scratch));

    // The same book is printed twice, and only the title setting differs between the runs.
    for (const bool multiTitles : {true, false}) {
        SCOPED_TRACE(multiTitles ? "multi-level titles" : "one title level");
        {
            IniFile ini(settingsFile());
            ASSERT_TRUE(ini.writeBool(QStringLiteral("appearance"), QStringLiteral("GridMultiTitles"), multiTitles));
        }
        const Result r = print();
        ASSERT_EQ(r.exitCode, 0) << qPrintable(r.errors);
        const QString text = Pdf::text(output);
        EXPECT_TRUE(text.contains(QLatin1String("Ann Archer"))) << qPrintable(text);
        // "Postal address" appears only with multi-level titles and "Address note" only without
        // them, so each check compares against the setting.
        EXPECT_EQ(text.contains(QLatin1String("Postal address")), multiTitles) << qPrintable(text);
        EXPECT_EQ(text.contains(QLatin1String("Address note")), !multiTitles) << qPrintable(text);

        // Four title pictures and the two flags that are set, each drawn once from a
        // picture of its own.
        const Pdf::Images images = Pdf::images(output);
        // uses counts the places a picture is drawn and objects the distinct pictures; equal
        // counts mean no picture is drawn twice.
        EXPECT_EQ(images.uses, 4 + 2) << qPrintable(images.listing);
        EXPECT_EQ(images.objects.size(), 4 + 2) << qPrintable(images.listing);
    }
}

// A book with a Jet database (written by an independent Jet writer): printed from a
// converted copy made by the converter beside the program; the book stays as it is.
TEST_F(PrintPdfTest, AJetBookPrintsFromAConvertedCopyAndStaysAsItIs)
{
    // The converter is copied next to the program's copy, where the program looks for it.
    ASSERT_TRUE(QFile::copy(QStringLiteral(QV_BUILD_DIR "/qvphonebook-convert-jet"),
                            m_program + QStringLiteral("/qvphonebook-convert-jet")));
    book = dir.file(QStringLiteral("jet3.book"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QV_DATA_SOURCE_DIR "/../tests/data/jet/jet3.book"), book));
    const QByteArray before = TestDir::read(book);
    const QStringList folderBefore = filesIn(dir.path() + QStringLiteral("/"));

    // The exit code is checked first, so a failed run reports its standard error instead of a
    // missing file.
    const Result r = print({QStringLiteral("--group"), QStringLiteral("4")});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.errors);
    const QString text = Pdf::text(output);
    // Contacts of group 4 in the writer's list, a phone cleaned of the old mask's literals
    // and shown through the current mask.
    for (const char *expected :
         {"Schmidt, Dmitri 25", "Попов, Anna 39", "张, Сергей 43", "(367)002-7118", "Contents of group 'Team A'"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << qPrintable(text);
    EXPECT_EQ(TestDir::read(book), before);
    QStringList folderAfter = filesIn(dir.path() + QStringLiteral("/"));
    folderAfter.removeAll(QStringLiteral("out.pdf"));
    EXPECT_EQ(folderAfter, folderBefore) << "no backup, no rewrite";
}

TEST_F(PrintPdfTest, AnOldBookIsUpgradedOnlyInTheTemporaryCopy)
{
    const QByteArray database = OldLayouts::sampleDatabase(dir.file(QStringLiteral("old.mdb")), 4,
                                                           {QStringLiteral("5551234"), QStringLiteral("5559876")});
    GroupTree tree;
    BookMaker::fillTree(tree, {{1, 0, QStringLiteral("Old")}});
    const QByteArray oldBytes =
        BookMaker::oldBook(4, ResourceWrapper::wrap(QStringLiteral("TREE"), tree.SaveGroupTree()), database);
    book = dir.write(QStringLiteral("old.book"), oldBytes);

    const Result r = print();
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.errors);
    const QString text = Pdf::text(output);
    EXPECT_TRUE(text.contains(QStringLiteral("Ёжик Иванов"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QLatin1String("Contents of group 'Old'")));
    // The upgrade happens only in a temporary copy: the book keeps its exact bytes and no backup
    // appears beside it.
    EXPECT_EQ(TestDir::read(book), oldBytes);
    EXPECT_FALSE(QFileInfo::exists(book + QStringLiteral(".backup")));
}

TEST_F(PrintPdfTest, FailuresSayWhyAndLeaveNoPartialFile)
{
    // The explicit length keeps the zero bytes, which a plain character pointer would stop at.
    const QString damaged = dir.write(QStringLiteral("damaged.book"), QByteArray("\x05\0\0\0PK garbage", 15));
    struct Case
    {
        QStringList arguments;
        const char *message;
    };
    const QString missing = dir.file(QStringLiteral("missing.book"));
    const QString empty = dir.file(QStringLiteral("empty.book"));
    // A book with no groups and no contacts.
    BookMaker::writeBook(empty, dir.file(QStringLiteral("scratch-empty.mdb")), {}, {});
    // Each message is a fragment of the expected error text and is looked for with contains.
    const QList<Case> cases = {
        {{QStringLiteral("--print-pdf"), empty, QStringLiteral("-o"), output}, "empty.book\" has no groups"},
        {{QStringLiteral("--print-pdf"), missing, QStringLiteral("-o"), output}, "missing.book\" does not exist"},
        {{QStringLiteral("--print-pdf"), damaged, QStringLiteral("-o"), output}, "damaged.book"},
        {{QStringLiteral("--print-pdf"), book, QStringLiteral("-o"), output, QStringLiteral("--group"),
          QStringLiteral("99")},
         "people.book\" has no group with the id 99"},
        {{QStringLiteral("--print-pdf"), book, QStringLiteral("--group"), QStringLiteral("x"), QStringLiteral("-o"),
          output},
         "--group needs a group id"},
        {{QStringLiteral("--print-pdf"), book}, "-o OUT.pdf is missing"},
        {{QStringLiteral("--print-pdf"), book, QStringLiteral("-o"), output, QStringLiteral("--colour")},
         "unknown argument --colour"},
        {{QStringLiteral("--print-pdf"), book, QStringLiteral("-o"),
          dir.file(QStringLiteral("no/such/folder/out.pdf"))},
         "Cannot create"},
    };
    for (const Case &c : cases) {
        // A file already there keeps its bytes when the printout fails.
        ASSERT_TRUE(QFile::remove(output) || !QFileInfo::exists(output));
        // An earlier printout is put in place before each run, and a failing run must leave it
        // byte for byte, so the program may write the output only once it has succeeded.
        dir.write(QStringLiteral("out.pdf"), "earlier printout");
        const Result r = run(c.arguments);
        EXPECT_EQ(r.exitCode, 1) << qPrintable(c.arguments.join(u' '));
        EXPECT_TRUE(r.errors.contains(QString::fromUtf8(c.message))) << c.message << "\n" << qPrintable(r.errors);
        EXPECT_EQ(TestDir::read(output), QByteArray("earlier printout")) << qPrintable(c.arguments.join(u' '));
    }
}

TEST_F(PrintPdfTest, ARunningWindowDoesNotStopAPrintout)
{
    // The window of the same installation, waiting for its user.
    QProcessEnvironment env = environment();
    // Only the window gets a platform, offscreen, so it runs without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_window.setProcessEnvironment(env);
    // Its output goes to the null device, so nothing collects in an unread pipe.
    m_window.setStandardOutputFile(QProcess::nullDevice());
    m_window.setStandardErrorFile(QProcess::nullDevice());
    m_window.start(m_program + QStringLiteral("/qvphonebook"), {});
    ASSERT_TRUE(m_window.waitForStarted(kWaitMs));
    // It listens for later starts at a name in the temporary or the runtime folder.
    // A socket is no regular entry of a folder listing, so each name is asked for itself.
    const QStringList doors = {m_temp + QStringLiteral("/qvphonebook-instance-%1").arg(geteuid()),
                               m_runtime + QStringLiteral("/qvphonebook-instance")};
    const auto listening = [&doors] {
        return std::any_of(doors.begin(), doors.end(), [](const QString &door) { return QFileInfo::exists(door); });
    };
    QElapsedTimer timer;
    timer.start();
    // waitForFinished(20) pauses about 20 ms and also notices if the window has ended; the loop
    // stops when a name exists, the window exits, or kWaitMs passes.
    while (!listening() && m_window.state() == QProcess::Running && !timer.hasExpired(kWaitMs))
        m_window.waitForFinished(20);
    ASSERT_EQ(m_window.state(), QProcess::Running);
    ASSERT_TRUE(listening()) << "the window never began to listen for later starts";

    const Result r = print();
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errors);
    EXPECT_TRUE(Pdf::text(output).contains(QLatin1String("Ann Archer")));
    // A printout with its contents while the window still runs shows the printing process did the
    // work itself.
    EXPECT_EQ(m_window.state(), QProcess::Running) << "the printout is not handed to the window";
}

} // namespace
