#include "app/view/ViewCommands.h"

#include "app/grid/ContactGrid.h"
#include "app/groups/GroupTreeWidget.h"
#include "platform/ui/FontConvert.h"
#include "app/shell/MainWindow.h"
#include "platform/Error.h"
#include "platform/Prompt.h"
#include "streams/FontStream.h"
#include "streams/GroupTree.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QSplitter>

namespace {

const QString kGridFontFile = QStringLiteral("gridfont.settings");
const QString kGridTitleFontFile = QStringLiteral("gridtitlefont.settings");

FontSpec readFontFile(const QString &path, const FontSpec &fallback)
{
    if (!QFileInfo::exists(path))
        return fallback;
    try {
        return FontStream::ReadFontFile(path, fallback);
    } catch (const QvError &) {
        // A damaged font file leaves the design font; it is rewritten at exit.
        return fallback;
    }
}

} // namespace

void ViewCommands::registerCommands(CommandRegistry &c)
{
    c.add({CommandId::GridSelectFont, {}, -1, {}, [this] { chooseGridFont(); }});
    c.add({CommandId::GridTitlesSelectFont, {}, -1, {}, [this] { chooseTitleFont(); }});
    c.add({CommandId::GroupsSetFont, {}, -1, {}, [this] { chooseTreeFont(); }});
}

void ViewCommands::chooseGridFont()
{
    if (auto font = w.prompt().chooseFont(m_gridFont)) {
        m_gridFont = *font;
        w.grid()->setGridFont(m_gridFont);
    }
}

void ViewCommands::chooseTitleFont()
{
    if (auto font = w.prompt().chooseFont(m_titleFont)) {
        m_titleFont = *font;
        w.grid()->setTitleFont(m_titleFont);
    }
}

void ViewCommands::chooseTreeFont()
{
    if (auto font = w.prompt().chooseFont(w.groups().view().font)) {
        w.groups().view().font = *font;
        w.tree()->setFont(toQFont(*font));
    }
}

void ViewCommands::scaleFonts(double factor)
{
    m_gridFont.height = qRound(m_gridFont.height * factor);
    m_titleFont.height = qRound(m_titleFont.height * factor);
    w.grid()->setGridFont(m_gridFont);
    w.grid()->setTitleFont(m_titleFont);
}

void ViewCommands::applyStoredAppearance()
{
    TSettings &settings = w.settings();
    CommandRegistry &commands = w.commands();
    const TAppearance &a = settings.Appearance;
    if (settings.LoadAppearance) {
        w.setGeometry(a.WindowLeft, a.WindowTop, a.WindowWidth, a.WindowHeight);
        w.splitter()->setSizes({a.SplitterPosition, std::max(200, a.WindowWidth - a.SplitterPosition)});
        if (a.Maximized)
            w.setWindowState(w.windowState() | Qt::WindowMaximized);
        if (a.Minimized)
            w.setWindowState(w.windowState() | Qt::WindowMinimized);
    }

    m_titleFont = readFontFile(settings.Files.userFile(kGridTitleFontFile), m_titleFont);
    m_gridFont = readFontFile(settings.Files.userFile(kGridFontFile), m_gridFont);
    TContactGrid *grid = w.grid();
    grid->setGridFont(m_gridFont);
    grid->setTitleFont(m_titleFont);

    // Each option command runs once from the opposite mark, so the grid follows it.
    const QList<QPair<CommandId, bool>> options = {{CommandId::GridShowTitle, a.GridShowTitle},
                                                   {CommandId::GridShowIndicator, a.GridShowIndicator},
                                                   {CommandId::GridShowHorLines, a.GridShowHorLines},
                                                   {CommandId::GridShowVertLines, a.GridShowVertLines}};
    for (const auto &[id, value] : options) {
        commands[id]->setChecked(!value);
        commands.execute(id);
    }
    commands[CommandId::GridMultiTitles]->setChecked(a.GridMultiTitles);
    commands[CommandId::GridUseMRUs]->setChecked(a.UseMRUs);
    commands[CommandId::OptionsLoadLastProfile]->setChecked(settings.OpenLastProfile);
    commands[CommandId::OptionsShowUnderlying]->setChecked(settings.ShowUnderlying);
    commands[CommandId::GroupsSmallImages]->setChecked(a.GroupsSmallImages);

    grid->setMultiTitles(a.GridMultiTitles);
    grid->setTitleImages(w.images(32));
    const Paths::Locations &folder = settings.Files;
    grid->setFlagImages(IContactGrid::PictureList::Phones, ImageList::load(folder, QStringLiteral("ilPhones")));
    grid->setFlagImages(IContactGrid::PictureList::Address, ImageList::load(folder, QStringLiteral("ilAddress")));
    grid->setFlagImages(IContactGrid::PictureList::E_mail, ImageList::load(folder, QStringLiteral("ilE_mail")));
    grid->setFlagImages(IContactGrid::PictureList::Web, ImageList::load(folder, QStringLiteral("ilWeb")));
}

void ViewCommands::storeAppearance()
{
    TAppearance &a = w.settings().Appearance;
    CommandRegistry &commands = w.commands();
    a.Minimized = w.isMinimized();
    a.Maximized = w.isMaximized();
    if (!a.Maximized) {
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
    a.SplitterPosition = w.treeFrame()->width();
    try {
        FontStream::WriteFontFile(w.settings().Files.userFile(kGridFontFile), m_gridFont);
        FontStream::WriteFontFile(w.settings().Files.userFile(kGridTitleFontFile), m_titleFont);
    } catch (const QvError &) {
        // A folder that cannot be written: the fonts are simply not kept.
    }
}
