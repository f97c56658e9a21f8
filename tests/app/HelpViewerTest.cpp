// Help when no browser can be started: the page opens in the program's own window.

#include "platform/ui/HelpViewer.h"
#include "app/GuiTestApp.h"
#include "platform/Shell.h"
#include "support/TempDir.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary help page, which has a title and a heading anchor. It also gets
// a Shell handler that records every target asked for and reports failure whenever browserStarts
// is false.
class HelpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guiTestApp();
        help = dir.write(QStringLiteral("help/qvphonebook.html"),
                         "<html><head><title>Phone book help</title></head><body><h1 id=\"books\">Books</h1>"
                         "<p>A book is one file.</p></body></html>");
        // The lambda captures this, so the previous handler is kept and put back in TearDown
        // before the fixture is destroyed.
        m_previous = Shell::setCheckedHandler([this](const QString &target, Shell::Failure onFailure) {
            asked << target;
            if (!browserStarts)
                onFailure();
        });
    }
    void TearDown() override
    {
        Shell::setCheckedHandler(m_previous);
        // Deletes any viewer window left open, so the next test starts with none. When no viewer
        // was made this deletes a null pointer, which does nothing.
        delete OpenHelpViewer();
    }

    // Members are built in declaration order, so the application exists before owner, the only
    // widget member, is constructed.
    QApplication &app = guiTestApp(); // before any widget
    TestDir dir;
    QString help;
    QStringList asked;
    bool browserStarts = true;
    QWidget owner;

private:
    Shell::CheckedHandler m_previous;
};

TEST_F(HelpTest, BrowserFirst)
{
    // The browser is the first choice, so only the file path goes to the Shell handler and no
    // viewer is made.
    OpenHelp(help, &owner, QStringLiteral("not there"));
    EXPECT_EQ(asked, QStringList{help});
    EXPECT_EQ(OpenHelpViewer(), nullptr);
}

TEST_F(HelpTest, WithoutABrowserTheHelpOpensInItsOwnWindowOnlyOnce)
{
    browserStarts = false;
    OpenHelp(help, &owner, QStringLiteral("not there"));
    HelpViewer *viewer = OpenHelpViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(viewer->isWindow());
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Phone book help"));
    EXPECT_TRUE(viewer->toPlainText().contains(QStringLiteral("A book is one file.")));

    // The browser fails again here, and the window made by the first call is reused.
    OpenHelp(help, &owner, QStringLiteral("not there"));
    EXPECT_EQ(OpenHelpViewer(), viewer) << "a second F1 reuses the window";
}

TEST_F(HelpTest, MissingHelpFileIsSaidInTheWindow)
{
    browserStarts = false;
    // The third argument is the text the viewer shows when the file is missing. Here it makes up
    // the viewer's whole text.
    OpenHelp(dir.file(QStringLiteral("gone.html")), &owner, QStringLiteral("Die Hilfedatei fehlt."));
    ASSERT_NE(OpenHelpViewer(), nullptr);
    EXPECT_EQ(OpenHelpViewer()->toPlainText(), QStringLiteral("Die Hilfedatei fehlt."));
}

} // namespace
