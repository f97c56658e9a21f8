/*
 * Checks FitWindowToScreens against a table of wanted places, screens and frame margins, with each
 * case labelled by SCOPED_TRACE. A fixture test then checks the same rule end to end: a window
 * size stored in settings.ini comes back inside the primary screen.
 */
#include "WindowFixture.h"

#include "app/shell/WindowGeometry.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// One table row: the place asked for, the available screen areas, the window frame around the
// client area, and the expected client rectangle.
struct Fit
{
    const char *what;
    QRect wanted;
    QList<QRect> screens;
    QMargins frame;
    QRect fitted;
};

TEST(WindowGeometry, StoredPlacesAreFittedToOneScreen)
{
    const QRect one(0, 0, 1600, 1000);
    const QRect right(1600, 0, 1280, 1024);
    // Worked cases. Off the right edge, 1400+746 exceeds 1600, so x becomes 1600-746=854. With a
    // 4,30,4,4 frame the width is 1600-8=1592 and the height is 1000-34=966. With no overlap, the
    // window goes to the first screen's bottom-right: 2880-800=2080 and 1024-600=424.
    const Fit cases[] = {
        {"fits: unchanged", {100, 80, 746, 502}, {one}, {}, {100, 80, 746, 502}},
        {"a 2x scale's size on 1600x1000", {50, 40, 2200, 1400}, {one}, {}, {0, 0, 1600, 1000}},
        {"off the right and bottom edges", {1400, 900, 746, 502}, {one}, {}, {854, 498, 746, 502}},
        {"off the top left", {-300, -200, 746, 502}, {one}, {}, {0, 0, 746, 502}},
        {"the frame stays on the screen too", {0, 0, 1600, 1000}, {one}, {4, 30, 4, 4}, {4, 30, 1592, 966}},
        {"on the screen it overlaps most", {1500, 100, 900, 600}, {one, right}, {}, {1600, 100, 900, 600}},
        {"on no screen: the first one", {5000, 5000, 800, 600}, {right, one}, {}, {2080, 424, 800, 600}},
        {"a screen with a panel at the top", {0, 0, 800, 600}, {{0, 32, 1600, 968}}, {}, {0, 32, 800, 600}},
    };
    for (const Fit &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FitWindowToScreens(c.wanted, c.screens, c.frame), c.fitted);
    }
}

using WindowTests::MainWindowTest;

TEST_F(MainWindowTest, AStoredPlaceLargerThanTheScreenComesBackOnIt)
{
    // The stored place is written before start(), because the window is built there and reads the
    // settings then.
    IniFile ini(dir.file(QStringLiteral("settings.ini")));
    for (const auto &[key, value] :
         {std::pair{"WindowLeft", "300"}, {"WindowTop", "200"}, {"WindowWidth", "2200"}, {"WindowHeight", "1400"}})
        ini.writeString(QStringLiteral("appearance"), QLatin1String(key), QLatin1String(value));
    start();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // If the test screen were wider than the stored 2200, the check below would prove nothing.
    ASSERT_LT(screen.width(), 2200) << "the offscreen screen is smaller than the stored place";
    EXPECT_TRUE(screen.contains(window->geometry()))
        << window->geometry().x() << "," << window->geometry().y() << " " << window->width() << "x" << window->height();
    EXPECT_GT(window->width(), 746) << "as large as the screen allows, not the design size";
}

} // namespace
