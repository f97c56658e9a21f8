#include "app/ContactGrid.h"
#include "app/GroupTreeWidget.h"
#include "app/MainWindow.h"
#include "book/BookMaker.h"
#include "book/DataStorage.h"
#include "book/Profile.h"
#include "platform/IniFile.h"
#include "settings/RecentList.h"
#include "settings/Settings.h"
#include "streams/GroupTree.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

using namespace BookMaker;

namespace {

QApplication &guiApp()
{
    static int argc = 1;
    static char name[] = "test_app";
    static char *argv[] = {name, nullptr};
    static QApplication *instance = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!instance)
        instance = new QApplication(argc, argv);
    return *instance;
}

void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QFileInfo &info : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (info.isDir())
            copyFolder(info.filePath(), to + u'/' + info.fileName());
        else
            QFile::copy(info.filePath(), to + u'/' + info.fileName());
    }
}

// The program's installation in a folder of its own: languages, pictures, the template.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guiApp();
        copyFolder(QStringLiteral(QV_BUILD_DIR "/languages"), dir.file(QStringLiteral("languages")));
        copyFolder(QStringLiteral(QV_BUILD_DIR "/graphics"), dir.file(QStringLiteral("graphics")));
        QFile::copy(QStringLiteral(QV_BUILD_DIR "/phonebook.package"), dir.file(QStringLiteral("phonebook.package")));
        QDir().mkpath(dir.file(QStringLiteral("tmp")));
    }
    void TearDown() override
    {
        if (window) {
            window->profile().State = bsClean; // no question at the end of a test
            window->close();
        }
        window.reset();
        storage.reset();
    }

    void start()
    {
        storage = std::make_unique<TDataStorage>(settings, groups, prompt);
        window = std::make_unique<TfrmMainQVPhonebookWindow>(
            settings, *storage, groups, prompt, std::make_unique<UserStore>(dir.file(QStringLiteral("user.conf"))),
            TSettings::Environment{dir.path() + u'/', dir.file(QStringLiteral("tmp")), 1280});
        window->ApplyLanguage();
        window->show();
        QApplication::processEvents();
    }

    // Friends(1) > School(2); Work(3). Ann in 1; Bob (collapsed, two rows) and Cid
    // (expanded, two rows) in 2; Dan in 3.
    QString sampleBook(const QString &name = QStringLiteral("sample.book"))
    {
        const QString path = dir.file(name);
        writeBook(path, dir.file(QStringLiteral("scratch.mdb")),
                  {{1, 0, QStringLiteral("Friends"), true}, {2, 1, QStringLiteral("School")}, {3, 0, QStringLiteral("Work")}},
                  {{0, QStringLiteral("Ann"), 1, {QStringLiteral("111")}},
                   {1, QStringLiteral("Bob"), 2, {QStringLiteral("222"), QStringLiteral("333")}, -1},
                   {2, QStringLiteral("Cid"), 2, {QStringLiteral("444"), QStringLiteral("555")}, 2},
                   {3, QStringLiteral("Dan"), 3, {QStringLiteral("666")}}});
        return path;
    }

    QStringList gridNames()
    {
        QStringList names;
        Query &q = storage->qSubscribers;
        const int field = q.fieldByName(QStringLiteral("name")).index();
        for (int r = 0; r < q.recordCount(); ++r)
            names.append(q.value(r, field).toString());
        return names;
    }

    TestDir dir;
    ScriptedPrompt prompt;
    TSettings settings;
    GroupTree groups;
    std::unique_ptr<TDataStorage> storage;
    std::unique_ptr<TfrmMainQVPhonebookWindow> window;
};

TEST_F(MainWindowTest, OpensABookAndShowsTheSelectedGroupWithItsSubGroups)
{
    start();
    ASSERT_TRUE(window->profile().Open(sampleBook())) << prompt.messages.join(u'\n').toStdString();
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join(u'\n').toStdString();
    EXPECT_TRUE(window->tree()->isEnabled());
    EXPECT_TRUE(window->grid()->isEnabled());
    EXPECT_EQ(window->tree()->currentGroup()->name(), QStringLiteral("Friends"));
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("sample.book - ")));
    // With the sub-groups: Ann, Bob's main row, Cid's two rows.
    EXPECT_EQ(gridNames().size(), 4) << gridNames().join(u',').toStdString();
}

} // namespace
