/*
 * Carries the window's look between runs and runs the three font commands. applyStoredAppearance
 * places the window, reads the grid fonts and sets the option commands from the settings;
 * storeAppearance reads the same values back from the window and the commands. m_fonts is the grid
 * and title font pair that the font commands, scaleFonts and both store paths keep in step with
 * the grid. scaleFonts changes the defaults that ReadGridFonts later receives when it runs before
 * applyStoredAppearance.
 */
#include "app/view/ViewCommands.h"

#include "app/grid/ContactGrid.h"
#include "app/groups/GroupTreeWidget.h"
#include "app/shell/MainWindow.h"
#include "app/shell/WindowGeometry.h"
#include "platform/Error.h"
#include "platform/Prompt.h"
#include "platform/ui/FontConvert.h"
#include "streams/FontStream.h"
#include "streams/GroupTree.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QSplitter>
#include <QStyle>

void ViewCommands::registerCommands(CommandRegistry &c)
{
    // The font commands have no enable condition and stay available at all times.
    c.add({CommandId::GridSelectFont, -1, {}, [this] { chooseGridFont(); }});
    c.add({CommandId::GridTitlesSelectFont, -1, {}, [this] { chooseTitleFont(); }});
    c.add({CommandId::GroupsSetFont, -1, {}, [this] { chooseTreeFont(); }});
}

void ViewCommands::chooseGridFont()
{
    // An empty answer is a cancelled dialog and leaves the font unchanged.
    if (auto font = w.prompt().chooseFont(m_fonts.grid)) {
        m_fonts.grid = *font;
        w.grid()->setGridFont(m_fonts.grid);
    }
}

void ViewCommands::chooseTitleFont()
{
    if (auto font = w.prompt().chooseFont(m_fonts.title)) {
        m_fonts.title = *font;
        w.grid()->setTitleFont(m_fonts.title);
    }
}

void ViewCommands::chooseTreeFont()
{
    // The tree font lives in the group tree's view data rather than in m_fonts, so WriteGridFonts
    // never writes it.
    if (auto font = w.prompt().chooseFont(w.groups().view().font)) {
        w.groups().view().font = *font;
        w.tree()->setFont(toQFont(*font));
    }
}

void ViewCommands::scaleFonts(double factor)
{
    // Heights are rounded, so 12 at a factor of 1.25 gives 15; repeated calls compound.
    m_fonts.grid.height = qRound(m_fonts.grid.height * factor);
    m_fonts.title.height = qRound(m_fonts.title.height * factor);
    w.grid()->setGridFont(m_fonts.grid);
    w.grid()->setTitleFont(m_fonts.title);
}

void ViewCommands::applyStoredAppearance()
{
    TSettings &settings = w.settings();
    CommandRegistry &commands = w.commands();
    const TAppearance &a = settings.Appearance;
    if (settings.LoadAppearance) {
        // The frame is not known before the window shows: the title bar's height stands for it.
        const int title = w.style()->pixelMetric(QStyle::PM_TitleBarHeight);
        // The frame is taken as 4 pixels at the sides and bottom and one title bar at the top.
        const QRect place = FitWindowToScreens(QRect(a.WindowLeft, a.WindowTop, a.WindowWidth, a.WindowHeight),
                                               AvailableScreenAreas(), QMargins(4, title, 4, 4));
        w.setGeometry(place);
        // The tree keeps the stored width and the grid gets the rest, but at least 200. At a width
        // of 900 and a position of 300 this gives 300 and 600; at a position of 800 it gives 800
        // and 200.
        w.splitter()->setSizes({a.SplitterPosition, std::max(200, place.width() - a.SplitterPosition)});
        // The states are added on top of the restored geometry, so un-maximizing returns to the
        // stored place.
        if (a.Maximized)
            w.setWindowState(w.windowState() | Qt::WindowMaximized);
        if (a.Minimized)
            w.setWindowState(w.windowState() | Qt::WindowMinimized);
    }

    // The current m_fonts serve as the defaults for anything the settings lack.
    m_fonts = ReadGridFonts(settings, m_fonts);
    TContactGrid *grid = w.grid();
    grid->setGridFont(m_fonts.grid);
    grid->setTitleFont(m_fonts.title);

    // Each option command runs once from the opposite mark, so the grid follows it.
    const QList<QPair<CommandId, bool>> options = {{CommandId::GridShowTitle, a.GridShowTitle},
                                                   {CommandId::GridShowIndicator, a.GridShowIndicator},
                                                   {CommandId::GridShowHorLines, a.GridShowHorLines},
                                                   {CommandId::GridShowVertLines, a.GridShowVertLines}};
    for (const auto &[id, value] : options) {
        // A stored true leaves the command unmarked just before it runs.
        commands[id]->setChecked(!value);
        commands.execute(id);
    }
    // These commands are only marked and are not run; multiple titles are applied to the grid
    // directly below.
    commands[CommandId::GridMultiTitles]->setChecked(a.GridMultiTitles);
    commands[CommandId::GridUseMRUs]->setChecked(a.UseMRUs);
    commands[CommandId::OptionsLoadLastProfile]->setChecked(settings.OpenLastProfile);
    commands[CommandId::OptionsShowUnderlying]->setChecked(settings.ShowUnderlying);
    commands[CommandId::GroupsSmallImages]->setChecked(a.GroupsSmallImages);

    grid->setMultiTitles(a.GridMultiTitles);
    LoadGridPictures(*grid, settings);
}

void ViewCommands::storeAppearance()
{
    TAppearance &a = w.settings().Appearance;
    CommandRegistry &commands = w.commands();
    a.Minimized = w.isMinimized();
    a.Maximized = w.isMaximized();
    // A maximized window keeps the previously stored place, which becomes its normal place next
    // time.
    if (!a.Maximized) {
        // A minimized window's own geometry is not its restored place; normalGeometry is.
        const QRect g = w.isMinimized() ? w.normalGeometry() : w.geometry();
        a.WindowLeft = g.left();
        a.WindowTop = g.top();
        a.WindowWidth = g.width();
        a.WindowHeight = g.height();
    }
    a.UseMRUs = commands.isChecked(CommandId::GridUseMRUs);
    a.GridMultiTitles = commands.isChecked(CommandId::GridMultiTitles);
    a.GridShowTitle = commands.isChecked(CommandId::GridShowTitle);
    a.GridShowIndicator = commands.isChecked(CommandId::GridShowIndicator);
    a.GridShowHorLines = commands.isChecked(CommandId::GridShowHorLines);
    a.GridShowVertLines = commands.isChecked(CommandId::GridShowVertLines);
    // The splitter position is taken as the tree frame's current width.
    a.SplitterPosition = w.treeFrame()->width();
    WriteGridFonts(w.settings(), m_fonts);
}
