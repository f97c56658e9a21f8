// The window's side of where files are: the book dialogs' first folder and the help.

#include "app/shell/MainWindow.h"
#include "book/Book.h"
#include "book/BookMaker.h"
#include "book/DataStorage.h"
#include "platform/Shell.h"
#include "platform/ui/HelpViewer.h"
#include "settings/Settings.h"
#include "streams/GroupTree.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include "GuiTestApp.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <memory>

namespace {

class WindowFilesTest : public ::testing::Test
{
protected:
    // Builds a program folder holding only the languages and help, and points HOME and
    // XDG_CONFIG_HOME into the test folder so Documents and the user settings resolve there.
    void SetUp() override
    {
        guiTestApp();
        TestDir::copyFolder(QStringLiteral(QV_BUILD_DIR "/languages"), dir.file(QStringLiteral("program/languages")));
        TestDir::copyFolder(QStringLiteral(QV_BUILD_DIR "/help"), dir.file(QStringLiteral("program/help")));
        QDir().mkpath(dir.file(QStringLiteral("tmp")));
        QDir().mkpath(dir.file(QStringLiteral("home")));
        // Saves the process environment so TearDown can restore it for later tests in the same
        // run.
        m_oldHome = qgetenv("HOME");
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", dir.file(QStringLiteral("home")).toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.file(QStringLiteral("home/.config")).toUtf8());
        // The storage is created before the window and reset after it, because the window is given
        // it by reference.
        storage = std::make_unique<TDataStorage>(settings, groups, prompt);
        window = std::make_unique<MainWindow>(
            settings, *storage, groups, prompt, std::make_unique<UserStore>(dir.file(QStringLiteral("user.conf"))),
            TSettings::Environment{dir.file(QStringLiteral("program")), dir.file(QStringLiteral("tmp")), 1280});
        window->ApplyLanguage();
        window->show();
    }
    void TearDown() override
    {
        // Removes any help viewer a test opened, so it does not carry over into the next test.
        delete OpenHelpViewer();
        // Marks the book clean so closing the window does not stop to ask about saving.
        window->book().MarkClean();
        window->close();
        window.reset();
        storage.reset();
        qputenv("HOME", m_oldHome);
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }

    TestDir dir;
    ScriptedPrompt prompt;
    TSettings settings;
    GroupTree groups;
    std::unique_ptr<TDataStorage> storage;
    std::unique_ptr<MainWindow> window;

private:
    QByteArray m_oldHome;
    QByteArray m_oldConfig;
};

TEST_F(WindowFilesTest, BookDialogsStartInDocumentsUntilABookIsOpened)
{
    const QString documents = dir.file(QStringLiteral("home/Documents"));
    ASSERT_TRUE(QDir().mkpath(documents));

    // No file name is scripted, so the dialog is cancelled; only the folder it was offered is
    // recorded.
    window->run(CommandId::FileOpen); // cancelled
    ASSERT_EQ(prompt.fileDialogFolders.size(), 1);
    EXPECT_EQ(prompt.fileDialogFolders.last(), documents);

    const QString book = dir.file(QStringLiteral("books/family.book"));
    QDir().mkpath(dir.file(QStringLiteral("books")));
    BookMaker::writeBook(book, dir.file(QStringLiteral("scratch.mdb")), {{1, 0, QStringLiteral("Friends")}}, {});
    prompt.fileNames << book;
    window->run(CommandId::FileOpen);
    ASSERT_TRUE(window->book().IsOpen) << qPrintable(prompt.shown().join(u'\n'));

    window->run(CommandId::FileOpen);
    window->run(CommandId::FileSaveAs);
    // Four dialogs in total: the cancelled one, the opening one, and the two after the book was
    // opened.
    ASSERT_EQ(prompt.fileDialogFolders.size(), 4);
    // After a book is open, both Open and Save As start in the book's folder.
    EXPECT_EQ(prompt.fileDialogFolders[2], dir.file(QStringLiteral("books")));
    EXPECT_EQ(prompt.fileDialogFolders[3], dir.file(QStringLiteral("books")));
}

TEST_F(WindowFilesTest, HelpWithoutABrowserOpensTheInstalledHelpInTheProgram)
{
    QStringList asked;
    const Shell::CheckedHandler previous =
        Shell::setCheckedHandler([&](const QString &target, Shell::Failure onFailure) {
            asked << target;
            onFailure();
        });
    window->run(CommandId::HelpContents);
    Shell::setCheckedHandler(previous);

    // Exactly one attempt was made, on the installed help page inside the program folder.
    EXPECT_EQ(asked, QStringList{dir.file(QStringLiteral("program/help/qvphonebook.html"))});
    // After that failure, the help is shown in the program's own viewer, with a title loaded from
    // the page.
    ASSERT_NE(OpenHelpViewer(), nullptr);
    EXPECT_TRUE(OpenHelpViewer()->isVisible());
    EXPECT_FALSE(OpenHelpViewer()->documentTitle().isEmpty());
}

} // namespace
