#pragma once

// The main window with the options dialog driven through its own widgets: the dialog is
// shown window-modal without a nested loop, the test works its controls, and whatever is
// left open is cancelled.
#include "WindowFixture.h"

#include "app/grid/ContactGridModel.h"
#include "app/options/OptionsCommands.h"
#include "platform/Shell.h"
#include "settings/ui/OptionsDialog.h"
#include "settings/ui/PhoneCodeList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>

namespace WindowTests {

class OptionsTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        QFile::copy(QStringLiteral(QV_BUILD_DIR "/phonemasks.txt"), dir.file(QStringLiteral("phonemasks.txt")));
        m_shell = Shell::setHandler([this](const QString &target) {
            opened.append(target);
            return true;
        });
    }
    void TearDown() override
    {
        Shell::setHandler(m_shell);
        MainWindowTest::TearDown();
    }

    // settings.ini before the window starts.
    void writeSettings(const QByteArray &text) { dir.write(QStringLiteral("settings.ini"), text); }
    QByteArray settingsFile() const { return TestDir::read(dir.file(QStringLiteral("settings.ini"))); }

    // Starts with a book whose group 1 holds Ann (8881234567), Bob (5551234) and Cid (no
    // phone), and puts the focus in the grid.
    void startWithBook()
    {
        const QString path = dir.file(QStringLiteral("sms.book"));
        BookMaker::writeBook(path, dir.file(QStringLiteral("scratch.mdb")), {{1, 0, QStringLiteral("Friends")}},
                             {{0, QStringLiteral("Ann"), 1, {QStringLiteral("8881234567")}},
                              {1, QStringLiteral("Bob"), 1, {QStringLiteral("5551234")}},
                              {2, QStringLiteral("Cid"), 1, {}}});
        start();
        ASSERT_TRUE(window->book().Open(path)) << prompt.shown().join(u'\n').toStdString();
        focusGrid();
    }
    // The window active again (after a dialog) and the grid focused.
    void focusGrid()
    {
        QApplication::processEvents();
        QApplication::setActiveWindow(window.get());
        window->grid()->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(window->grid()->hasFocus());
    }

    OptionsCommands &options() { return *window->findChild<OptionsCommands *>(); }
    TfrmOptions &dialog() { return *options().dialog(); }
    template <typename W>
    W *control(const char *name)
    {
        W *widget = dialog().findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    TPhoneCodeList *codes() { return dialog().codeList(); }
    QStringList codeTexts()
    {
        QStringList texts;
        for (const TSMSGateEntry &e : codes()->entries())
            texts.append(e.Code);
        return texts;
    }

    // Runs the trigger (OptionsAdditional by default); while the dialog is open, drive
    // works it. Returns whether the dialog opened.
    bool withDialog(const std::function<void(TfrmOptions &)> &drive, const std::function<void()> &trigger = {})
    {
        bool shown = false;
        options().runDialog = [&](TfrmOptions &d) {
            shown = true;
            d.open();
            QApplication::setActiveWindow(&d);
            QApplication::processEvents();
            drive(d);
            QApplication::processEvents();
            if (d.isVisible())
                d.reject();
        };
        if (trigger)
            trigger();
        else
            window->run(CommandId::OptionsAdditional);
        QApplication::processEvents();
        return shown;
    }

    // A click on the check box itself (its box and caption, not the empty rest of its row).
    void clickCheck(const char *name)
    {
        auto *box = control<QCheckBox>(name);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    // The SMS page in front, as a click on its tab does.
    void showSmsPage()
    {
        QTabBar *tabs = dialog().pages()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QApplication::processEvents();
        ASSERT_EQ(dialog().pages()->currentIndex(), 1);
    }

    void clickOk() { QTest::mouseClick(control<QPushButton>("btnOK_frmOptions"), Qt::LeftButton); }
    void clickCancel() { QTest::mouseClick(control<QPushButton>("btnCancel_frmOptions"), Qt::LeftButton); }

    // Types a code into the in-place editor that is open and ends it with Enter.
    void typeCode(const QString &code)
    {
        QLineEdit *editor = codes()->codeEditor();
        ASSERT_NE(editor, nullptr) << "no code editor open";
        editor->selectAll();
        QTest::keyClicks(editor, code);
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor commits after the key; a refusal is told after the commit.
        QApplication::processEvents();
        QApplication::processEvents();
    }

    // The grid row of a contact's (first) row.
    int rowOf(const QString &name) { return int(gridNames().indexOf(name)); }
    void goTo(const QString &name, const QString &field)
    {
        TContactGrid *grid = window->grid();
        const int row = rowOf(name);
        ASSERT_GE(row, 0) << name.toStdString();
        grid->setCurrentIndex(grid->model()->index(row, grid->columnOfField(field)));
        QApplication::processEvents();
        ASSERT_EQ(storage->contacts().recNo(), row + 1);
        ASSERT_EQ(grid->currentFieldName(), field);
    }
    QString cellText(const QString &name, const QString &field)
    {
        TContactGrid *grid = window->grid();
        return grid->model()->index(rowOf(name), grid->columnOfField(field)).data().toString();
    }

    QStringList opened; // what the shell was asked to open

private:
    Shell::Handler m_shell;
};

} // namespace WindowTests
