/*
 * Builds the program's installed layout in a temporary folder and opens the main window over it,
 * so the window tests run against real language and picture files. SetUp copies the languages,
 * graphics and package from the build folder and makes a tmp folder. start() must come after that,
 * and before gridNames(), because it creates the storage and the window that both read from.
 * sampleBook writes a small book on disk. OpenBookTest adds opening that book in SetUp and makes
 * the window active. TearDown marks the book clean before closing, so no save question is left
 * waiting.
 */
#pragma once

// The main window over a test installation and sample book, for the window's tests.
#include "about/AboutBox.h"
#include "app/grid/ContactGrid.h"
#include "app/groups/GroupCommands.h"
#include "app/groups/GroupTreeWidget.h"
#include "app/shell/MainWindow.h"
#include "book/Book.h"
#include "book/BookFile.h"
#include "book/BookMaker.h"
#include "book/Connection.h"
#include "book/DataStorage.h"
#include "book/Query.h"
#include "platform/IniFile.h"
#include "settings/RecentList.h"
#include "settings/Settings.h"
#include "streams/GroupTree.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include "GuiTestApp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace WindowTests {

using namespace BookMaker;

// The program's installation in a folder of its own: languages, pictures, the template.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guiTestApp();
        TestDir::copyFolder(QStringLiteral(QV_BUILD_DIR "/languages"), dir.file(QStringLiteral("languages")));
        TestDir::copyFolder(QStringLiteral(QV_BUILD_DIR "/graphics"), dir.file(QStringLiteral("graphics")));
        QFile::copy(QStringLiteral(QV_BUILD_DIR "/phonebook.package"), dir.file(QStringLiteral("phonebook.package")));
        // The tmp folder is handed to the window as its temporary folder in start().
        QDir().mkpath(dir.file(QStringLiteral("tmp")));
    }
    void TearDown() override
    {
        if (window) {
            // Without this, closing a modified book would ask the scripted prompt a question that
            // no test has answered.
            window->book().MarkClean(); // no question at the end of a test
            window->close();
        }
        // The window goes before the storage because it was built holding a reference to *storage.
        window.reset();
        storage.reset();
    }

    void start()
    {
        // The storage is created first because the window constructor below takes it by reference.
        storage = std::make_unique<TDataStorage>(settings, groups, prompt);
        window = std::make_unique<MainWindow>(
            settings, *storage, groups, prompt, std::make_unique<UserStore>(dir.file(QStringLiteral("user.conf"))),
            TSettings::Environment{dir.path() + u'/', dir.file(QStringLiteral("tmp")), 1280});
        window->ApplyLanguage();
        window->show();
        // Lets the show and any queued work finish before a test looks at the window.
        QApplication::processEvents();
    }

    // Friends(1) > School(2); Work(3). Ann in 1; Bob (collapsed, two rows) and Cid
    // (expanded, two rows) in 2; Dan in 3.
    QString sampleBook(const QString &name = QStringLiteral("sample.book"))
    {
        const QString path = dir.file(name);
        writeBook(
            path, dir.file(QStringLiteral("scratch.mdb")),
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
        Query &q = storage->contacts();
        // The column index is looked up once by name. The loop then reads one value per record, so
        // a contact shown on two rows gives two entries, and an empty query gives an empty list.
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
    std::unique_ptr<MainWindow> window;
};

// Processing events after the click lets shortcuts and posted events act before the caller checks
// the result.
inline void press(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(target, Qt::Key(key), modifiers);
    QApplication::processEvents();
}

class OpenBookTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        book = sampleBook();
        start();
        // On failure, the streamed text lists every prompt shown, which usually holds the reason
        // the open was refused.
        ASSERT_TRUE(window->book().Open(book)) << prompt.shown().join(u'\n').toStdString();
        // Window-wide shortcuts such as Ctrl+P only reach the active window, so the key tests
        // depend on this.
        QApplication::setActiveWindow(window.get());
    }
    GroupNode *group(qint32 id) const { return groups.FindGroupNode(id); }

    QString book;
};

} // namespace WindowTests
