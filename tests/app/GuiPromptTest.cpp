// The program's message boxes as the user meets them: the title bar has room for the
// program's name, and Qt's own button texts speak the language the user chose.

#include "app/GuiPrompt.h"
#include "app/GuiTestApp.h"
#include "app/shell/QtTranslations.h"
#include "settings/Language.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// What the box on screen showed; it is then answered with its escape button.
struct SeenBox
{
    QString title;
    QStringList buttons;
    int width = 0;
    int titleWidth = 0;
};

// The zero-delay timer is queued before ask() runs, so it fires inside the box's own modal event
// loop; seen is filled by reference while ask() is still blocked. If the active modal widget is no
// message box, seen keeps an empty title, no buttons and zero widths.
SeenBox answerTheNextBox(const std::function<void()> &ask)
{
    SeenBox seen;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.title = box->windowTitle();
        for (QAbstractButton *button : box->buttons())
            seen.buttons << button->text();
        // Sorting makes the comparison independent of button order, so German expects "&Ja",
        // "&Nein", "Abbrechen" alphabetically.
        seen.buttons.sort();
        // The title is measured in a bold copy of the box's font, as a rough width for the
        // title-bar text.
        QFont bold = box->font();
        bold.setBold(true);
        seen.titleWidth = QFontMetrics(bold).horizontalAdvance(seen.title);
        seen.width = box->width();
        // Rejecting answers with the escape button, which ends the loop and lets ask() return.
        box->reject();
    });
    ask();
    return seen;
}

TLanguage language(const char *name)
{
    TLanguage out;
    out.Load(QStringLiteral(QV_DATA_SOURCE_DIR "/"), QLatin1String(name));
    return out;
}

class GuiPromptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guiTestApp();
        // A long display name makes the width check meaningful against short questions.
        QApplication::setApplicationDisplayName(QStringLiteral("Quorvel Software Phonebook Pro"));
    }
    void TearDown() override
    {
        // Restores English texts and clears the name so later tests start unchanged.
        UseQtTranslations(language("english"));
        QApplication::setApplicationDisplayName(QString());
    }
    GuiPrompt prompt;
};

TEST_F(GuiPromptTest, AShortQuestionLeavesRoomForTheWholeTitle)
{
    const std::function<void()> asks[] = {
        [&] { prompt.yesNo(QStringLiteral("Save?")); },
        [&] { prompt.yesNoCancel(QStringLiteral("Save?")); },
        [&] { prompt.message(QStringLiteral("Done.")); },
        [&] { prompt.error(QStringLiteral("No."), QStringLiteral("why")); },
        [&] {
            prompt.choose(QStringLiteral("Which?"), {QStringLiteral("A"), QStringLiteral("B")}, 1);
        },
    };
    for (const auto &ask : asks) {
        const SeenBox seen = answerTheNextBox(ask);
        ASSERT_EQ(seen.title, QStringLiteral("Quorvel Software Phonebook Pro"));
        // The box must be at least 100 pixels wider than the measured title.
        EXPECT_GE(seen.width, seen.titleWidth + 100) << "the title bar cuts the name";
    }
}

TEST_F(GuiPromptTest, QtsOwnButtonsFollowTheProgramsLanguage)
{
    ASSERT_TRUE(UseQtTranslations(language("german"))) << "Qt's German texts are not installed";
    EXPECT_EQ(answerTheNextBox([&] { prompt.yesNoCancel(QStringLiteral("Speichern?")); }).buttons,
              (QStringList{QStringLiteral("&Ja"), QStringLiteral("&Nein"), QStringLiteral("Abbrechen")}));

    // Switching back to English is expected to report false, yet the buttons still read in
    // English.
    EXPECT_FALSE(UseQtTranslations(language("english")));
    EXPECT_EQ(answerTheNextBox([&] { prompt.yesNoCancel(QStringLiteral("Save?")); }).buttons,
              (QStringList{QStringLiteral("&No"), QStringLiteral("&Yes"), QStringLiteral("Cancel")}));
}

} // namespace
