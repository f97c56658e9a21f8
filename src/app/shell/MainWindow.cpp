#include "app/shell/MainWindow.h"

#include "about/AboutBox.h"
#include "app/grid/ContactGrid.h"
#include "app/shell/FontConvert.h"
#include "app/groups/GroupTreeWidget.h"
#include "app/shell/Translate.h"
#include "app/shell/WaitCursor.h"
#include "book/DataStorage.h"
#include "book/Profile.h"
#include "platform/Error.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"
#include "settings/RecentList.h"
#include "settings/Settings.h"
#include "streams/FontStream.h"
#include "streams/GroupTree.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kGridFontFile = QStringLiteral("gridfont.settings");
const QString kGridTitleFontFile = QStringLiteral("gridtitlefont.settings");

// The column commands with their fields, in the order of the title menu; empty: separator.
const QList<QPair<QString, QString>> kColumnCommands = {
    {QStringLiteral("GridTitlesShowSubscriber_id"), QStringLiteral("s.subscriber_id")},
    {QStringLiteral("GridTitlesShowName"), QStringLiteral("name")},
    {QStringLiteral("GridTitlesShowSubscribersNote"), QStringLiteral("note")},
    {QStringLiteral("GridTitlesShowDatefield"), QStringLiteral("datefield")},
    {QString(), QString()},
    {QStringLiteral("GridTitlesShowPhone"), QStringLiteral("phone")},
    {QStringLiteral("GridTitlesShowPhonesNote"), QStringLiteral("pNote")},
    {QStringLiteral("GridTitlesShowPhonesActive"), QStringLiteral("pActive")},
    {QString(), QString()},
    {QStringLiteral("GridTitlesShowAddress"), QStringLiteral("address")},
    {QStringLiteral("GridTitlesShowAddressNote"), QStringLiteral("aNote")},
    {QStringLiteral("GridTitlesShowAddressActive"), QStringLiteral("aActive")},
    {QString(), QString()},
    {QStringLiteral("GridTitlesShowE_mail"), QStringLiteral("e_mail")},
    {QStringLiteral("GridTitlesShowE_mailNote"), QStringLiteral("eNote")},
    {QStringLiteral("GridTitlesShowE_mailActive"), QStringLiteral("eActive")},
    {QStringLiteral("GridTitlesShowICQ"), QStringLiteral("icq")},
    {QString(), QString()},
    {QStringLiteral("GridTitlesShowUrl"), QStringLiteral("url")},
    {QStringLiteral("GridTitlesShowUrlNote"), QStringLiteral("uNote")},
    {QStringLiteral("GridTitlesShowUrlActive"), QStringLiteral("uActive")},
};

// The line break the message texts take as an argument: line feed, carriage return.
const QString kLineBreak = QStringLiteral("\n\r");

// Message boxes show the two characters as one break.
QString tidyBreaks(QString text)
{
    return text.replace(kLineBreak, QStringLiteral("\n"));
}

} // namespace

TfrmMainQVPhonebookWindow::TfrmMainQVPhonebookWindow(TSettings &settings, TDataStorage &storage, GroupTree &groups,
                                                     IPrompt &prompt, std::unique_ptr<UserStore> userStore,
                                                     std::optional<TSettings::Environment> environment,
                                                     QWidget *parent)
    : QMainWindow(parent), m_settings(settings), m_storage(storage), m_groups(groups), m_prompt(prompt),
      m_userStore(std::move(userStore)), m_environment(std::move(environment))
{
    FormCreate();
}

TfrmMainQVPhonebookWindow::~TfrmMainQVPhonebookWindow()
{
    qApp->removeEventFilter(this);
    m_settings.SetRecentList(nullptr);
    m_storage.setGrid(nullptr);
    m_storage.setProfile(nullptr);
}

void TfrmMainQVPhonebookWindow::FormCreate()
{
    setObjectName(QStringLiteral("frmMainQVPhonebookWindow"));
    resize(746, 502);
    QFont windowFont(QStringLiteral("Arial Narrow"));
    windowFont.setPixelSize(17);
    setFont(windowFont);

    if (m_environment)
        m_settings.LoadSettings(*m_environment);
    else
        m_settings.LoadSettings();
    m_ilImages16 = ImageList::load(m_settings.ProgramFolder, QStringLiteral("ilImages16"));
    m_ilImages24 = ImageList::load(m_settings.ProgramFolder, QStringLiteral("ilImages24"));
    m_ilImages32 = ImageList::load(m_settings.ProgramFolder, QStringLiteral("ilImages32"));
    m_commands.iconProvider = [this](int picture) { return m_ilImages24.icon(picture); };

    createWidgets();
    createCommands();
    createMenus();
    createNavigator();

    // Scaled windows keep the menu's font size.
    const QFont menuFont = menuBar()->font();
    if (m_settings.ScalePercent < 100)
        scaleWindow(0.8);
    menuBar()->setFont(menuFont);

    m_profile = std::make_unique<TProfile>(m_settings, m_storage, m_groups, m_prompt, *this);
    m_storage.setProfile(m_profile.get());
    m_storage.setGrid(m_grid);
    m_storage.OnContactDataChange = [this] {
        for (const char *name : {"GridEditAbonent", "GridDelete", "GridNewAbonent"})
            m_commands.find(QString::fromLatin1(name))->update();
        updateNavigator();
    };
    setGridEnabled(false);
    setTreeEnabled(false);
    setWindowTitle(QString::fromLatin1(kTitleWithoutBook));

    ApplyStoredAppearance();

    m_recent = std::make_unique<TRecentList>(*m_userStore, m_settings.RecentListCount,
                                             [this](const QString &path) { return m_profile->Open(path); });
    m_settings.SetRecentList(m_recent.get());
    connect(m_recent.get(), &TRecentList::changed, this, &TfrmMainQVPhonebookWindow::rebuildRecentEntries);
    rebuildRecentEntries();
    // Books can vanish while the program runs: the entries' state is checked on opening.
    connect(m_fileMenu, &QMenu::aboutToShow, this, [this] {
        for (int i = 0; i < m_recentEntries.size(); ++i)
            m_recentEntries[i]->setEnabled(m_recent->IsEnabled(i));
    });

    m_about = new TAboutBox(m_settings, this);
    m_about->runHelpContents = [this] { run(QStringLiteral("HelpContents")); };

    qApp->installEventFilter(this);
    auto *idle = new QTimer(this);
    connect(idle, &QTimer::timeout, this, [this] { m_commands.updateAll(); updateNavigator(); });
    idle->start(500);
}

void TfrmMainQVPhonebookWindow::createWidgets()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(3, 0, 3, 3);
    layout->setSpacing(0);

    m_pTop = new QWidget(central);
    m_pTop->setObjectName(QStringLiteral("pTop"));
    auto *topLayout = new QHBoxLayout(m_pTop);
    topLayout->setContentsMargins(0, 2, 0, 2);
    topLayout->addStretch(1);
    layout->addWidget(m_pTop);

    m_splitter = new QSplitter(Qt::Horizontal, central);
    m_splitter->setObjectName(QStringLiteral("Splitter"));
    m_splitter->setHandleWidth(9);
    m_splitter->setOpaqueResize(true);
    m_splitter->setChildrenCollapsible(false);

    m_gbGroups = new QGroupBox(m_splitter);
    m_gbGroups->setObjectName(QStringLiteral("gbGroups"));
    // A stored width of a few pixels (the first run's default) would hide the groups.
    m_gbGroups->setMinimumWidth(140);
    auto *treeLayout = new QVBoxLayout(m_gbGroups);
    treeLayout->setContentsMargins(4, 4, 4, 4);
    m_treeWidget = new TGroupTreeWidget(m_groups, m_gbGroups);
    QFont treeFont(QStringLiteral("Arial Narrow"));
    treeFont.setPixelSize(19);
    m_treeWidget->setFont(treeFont);
    treeLayout->addWidget(m_treeWidget);

    m_gbGrid = new QGroupBox(m_splitter);
    m_gbGrid->setObjectName(QStringLiteral("gbGrid"));
    auto *gridLayout = new QVBoxLayout(m_gbGrid);
    gridLayout->setContentsMargins(4, 4, 4, 4);
    m_grid = new TContactGrid(m_gbGrid);
    m_grid->attach(m_storage);
    m_grid->setMinimumSize(200, 40);
    gridLayout->addWidget(m_grid);

    m_splitter->addWidget(m_gbGroups);
    m_splitter->addWidget(m_gbGrid);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({185, 561});
    layout->addWidget(m_splitter, 1);
    setCentralWidget(central);

    m_statusHint = new QLabel(this);
    m_statusHint->setMinimumWidth(400);
    m_statusHelp = new QLabel(this);
    m_statusHelp->setMinimumWidth(50);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->addWidget(m_statusHint, 0);
    statusBar()->addWidget(m_statusHelp, 0);

    m_treeWidget->setImages(m_ilImages16);
    m_treeWidget->groupChanging = [this] { return groupChanging(); };
    m_treeWidget->acceptsContacts = [this] { return hasRows(); };
    connect(m_treeWidget, &TGroupTreeWidget::groupChanged, this, &TfrmMainQVPhonebookWindow::groupChange);
    connect(m_treeWidget, &TGroupTreeWidget::groupEdited, this, [this](GroupNode *node) {
        setGridCaption(m_settings.Language.Format(QStringLiteral("ContentsCaption"), {node->name()}));
    });
    // A new name is part of the book: a rename started by a click must not be lost at close.
    connect(m_treeWidget, &TGroupTreeWidget::groupRenamed, this, [this] {
        if (m_profile)
            m_profile->DataChanged();
    });
    connect(m_treeWidget, &TGroupTreeWidget::rightPressed, this, &TfrmMainQVPhonebookWindow::treeRightPressed);
    connect(m_treeWidget, &TGroupTreeWidget::released, this, [this](Qt::MouseButton button, Qt::KeyboardModifiers mods) {
        if ((GroupChangeRefused || (button == Qt::LeftButton && (mods & Qt::AltModifier))) && m_grid->isEnabled()) {
            m_grid->setFocus();
            GroupChangeRefused = false;
        }
    });
    connect(m_treeWidget, &TGroupTreeWidget::groupDropped, this, &TfrmMainQVPhonebookWindow::dropGroup);
    connect(m_treeWidget, &TGroupTreeWidget::contactsDropped, this, &TfrmMainQVPhonebookWindow::dropContacts);

    m_grid->runCommand = [this](const QString &name) { run(name); };
    m_grid->languageText = [this](const QString &key) { return m_settings.Language.Text(key); };
    m_grid->showError = [this](const QString &message) { m_prompt.error(message); };
}

void TfrmMainQVPhonebookWindow::createCommands()
{
    CommandList &c = m_commands;
    auto always = std::function<bool()>();
    auto book = [this] { return bookOpen(); };
    auto gridOn = [this] { return m_grid->isEnabled(); };
    auto treeFocused = [this] { return m_treeWidget->hasFocus(); };
    auto designated = [this] { return m_treeWidget->hasFocus() && designatedGroup() != nullptr; };
    auto treeSelected = [this] { return m_treeWidget->hasFocus() && m_treeWidget->currentGroup() != nullptr; };
    auto later = [this](const QString &name) { return [this, name] { notAvailable(name); }; };

    auto add = [&](const char *name, const char *category, const QKeySequence &key, int picture,
                   std::function<bool()> rule, std::function<void()> handler, bool checkable = false) {
        TCommand *command = c.add(QString::fromLatin1(name), QString::fromLatin1(category), key, picture, checkable);
        command->enabledRule = std::move(rule);
        command->handler = std::move(handler);
        return command;
    };

    add("FileNew", "File", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N), 2, always, [this] { fileNew(); });
    add("FileOpen", "File", QKeySequence(Qt::CTRL | Qt::Key_O), 3, always, [this] { fileOpen(); });
    add("FileClose", "File", {}, -1, book, [this] { guarded([this] { m_profile->Close(); }); });
    add("FileSave", "File", QKeySequence(Qt::CTRL | Qt::Key_S), 4, book, [this] { fileSave(); });
    add("FileSaveAs", "File", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), -1, book, [this] { fileSaveAs(); });
    add("FilePrint", "File", QKeySequence(Qt::CTRL | Qt::Key_P), 6, gridOn, later(QStringLiteral("FilePrint")));
    add("FileExit", "File", QKeySequence(Qt::Key_F10), 1, always, [this] { close(); });
    add("SearchFind", "Search", QKeySequence(Qt::CTRL | Qt::Key_F), 22, gridOn, later(QStringLiteral("SearchFind")));
    add("SearchFindNext", "Search", QKeySequence(Qt::Key_F3), 23, gridOn, later(QStringLiteral("SearchFindNext")));
    add("SearchFindIncremental", "Search", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F), 24, gridOn,
        [this] { m_grid->setFocus(); m_grid->startIncrementalSearch(); });
    add("SearchReplace", "Search", {}, 32, always, [] {})->setVisible(false);
    add("GridSelectFont", "Grid", {}, -1, always, [this] { selectFont(QStringLiteral("GridSelectFont")); });
    add("GridTitlesSelectFont", "Grid", {}, -1, always, [this] { selectFont(QStringLiteral("GridTitlesSelectFont")); });
    add("GroupsSetFont", "Groups", {}, -1, always, [this] { selectFont(QStringLiteral("GroupsSetFont")); });
    for (const char *option : {"GridShowTitle", "GridMultiTitles", "GridShowVertLines", "GridShowHorLines", "GridShowIndicator"}) {
        const QString name = QString::fromLatin1(option);
        add(option, "Grid", {}, -1, always,
            name == QLatin1String("GridMultiTitles") ? std::function<void()>([this] { gridMultiTitles(); })
                                                     : std::function<void()>([this, name] { gridOption(name); }),
            true);
    }
    add("GroupsSmallImages", "Groups", {}, -1, always, [this] { groupsSmallImages(); }, true);
    add("OptionsLoadLastProfile", "Options", {}, -1, always,
        [this] { m_settings.OpenLastProfile = m_commands[QStringLiteral("OptionsLoadLastProfile")]->isChecked(); }, true);
    add("OptionsShowUnderlying", "Options", QKeySequence(Qt::CTRL | Qt::Key_U), -1, always, [this] {
        m_settings.ShowUnderlying = m_commands[QStringLiteral("OptionsShowUnderlying")]->isChecked();
        if (m_treeWidget->isEnabled() && m_treeWidget->currentGroup())
            groupChange(m_treeWidget->currentGroup());
    }, true);
    add("OptionsAdditional", "Options", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O), 25, always,
        later(QStringLiteral("OptionsAdditional")));
    add("HelpContents", "Help", {}, 11, always, [this] {
        Shell::open(m_settings.ProgramFolder + QStringLiteral("help/qvphonebook.html"));
    });
    add("HelpAbout", "Help", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A), 10, always, [this] { m_about->exec(); });
    add("GroupsAddNew", "Groups", QKeySequence(Qt::CTRL | Qt::Key_N), 13, treeFocused,
        [this] { groupsAddNew(false); });
    add("GroupsRename", "Groups", QKeySequence(Qt::Key_F2), 12, designated, [this] { groupsRename(); });
    add("GroupsDelete", "Groups", QKeySequence(Qt::Key_Delete), 7, designated, [this] { groupsDelete(); });
    add("GroupsCollapseAll", "Groups", QKeySequence(Qt::KeypadModifier | Qt::Key_Slash), 14, treeSelected,
        [this] { groupsCollapseAll(); });
    add("GroupsExpandAll", "Groups", QKeySequence(Qt::KeypadModifier | Qt::Key_Asterisk), 15, treeSelected,
        [this] { m_treeWidget->setAllExpanded(true); });
    add("GridEditAbonent", "Grid", QKeySequence(Qt::CTRL | Qt::Key_E), 17,
        [this] { return m_grid->isEnabled() && browse(); }, later(QStringLiteral("GridEditAbonent")));
    add("GridNewAbonent", "Grid", QKeySequence(Qt::CTRL | Qt::Key_N), 16, [this] { return bookOpen() && browse(); },
        later(QStringLiteral("GridNewAbonent")));
    add("GridDelete", "Grid", QKeySequence(Qt::Key_Delete), 7,
        [this] { return m_grid->isEnabled() && !cellEditor() && hasRows() && !inserting(); }, [this] { gridDelete(); });
    add("GridCut", "Grid", {}, -1, always, [] {})->setVisible(false);
    add("GridCopy", "Grid", QKeySequence(Qt::CTRL | Qt::Key_C), 5,
        [this] { return m_grid->isEnabled() && !cellEditor() && hasRows() && !inserting(); },
        later(QStringLiteral("GridCopy")));
    add("GridPaste", "Grid", QKeySequence(Qt::CTRL | Qt::Key_V), 18,
        [this] {
            if (!m_grid->isEnabled() || !bookOpen())
                return false;
            const GridSelectionKind kind = m_grid->gridSelection().kind;
            return kind != GridSelectionKind::Rows && kind != GridSelectionKind::All;
        },
        later(QStringLiteral("GridPaste")));
    add("GridSelectAll", "Grid", QKeySequence(Qt::CTRL | Qt::Key_A), 8,
        [this] { return m_grid->isEnabled() && !cellEditor() && hasRows(); }, [this] { gridSelectAll(); });
    add("GridSaveAs", "Grid", QKeySequence(Qt::Key_F5), 9, [this] { return !cellEditor() && hasRows() && !inserting(); },
        later(QStringLiteral("GridSaveAs")));
    add("GridTitlesToggleVisibility", "GridTitles", QKeySequence(Qt::CTRL | Qt::Key_H), -1,
        [this] { return m_grid->hasFocus() && !cellEditor(); }, [this] { gridTitlesToggleVisibility(); });
    for (const auto &[name, field] : kColumnCommands) {
        if (name.isEmpty())
            continue;
        const QString command = name;
        const QString column = field;
        c.add(command, QStringLiteral("GridTitles"), {}, -1, true)->handler = [this, command, column] {
            columnCommand(command, column);
        };
    }
    add("GridUseMRUs", "Grid", {}, -1, always,
        [this] { m_settings.Appearance.UseMRUs = m_commands[QStringLiteral("GridUseMRUs")]->isChecked(); }, true);
    add("GridClearMRUs", "Grid", {}, -1, always, later(QStringLiteral("GridClearMRUs")));
    add("ToolsSendSMS", "Tools", QKeySequence(Qt::CTRL | Qt::Key_Q), 20, [] { return false; },
        later(QStringLiteral("ToolsSendSMS")))->setVisible(false);
    add("ToolsAddSMSGate", "Tools", QKeySequence(Qt::CTRL | Qt::Key_Q), 19, [] { return false; },
        later(QStringLiteral("ToolsAddSMSGate")))->setVisible(false);

    for (TCommand *command : m_commands.all())
        addAction(command->action());
}

void TfrmMainQVPhonebookWindow::createMenus()
{
    auto action = [this](const char *name) { return m_commands[QString::fromLatin1(name)]->action(); };
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("ActionMainMenuBar"));
    QFont menuFont(QStringLiteral("Tahoma"));
    menuFont.setPixelSize(11);
    bar->setFont(menuFont);

    m_fileMenu = bar->addMenu(QStringLiteral("File"));
    for (const char *name : {"FileNew", "FileOpen", "FileClose", "-", "FileSave", "FileSaveAs", "-", "FilePrint", "-", "FileExit"}) {
        if (*name == '-')
            m_fileMenu->addSeparator();
        else
            m_fileMenu->addAction(action(name));
    }
    m_searchMenu = bar->addMenu(QStringLiteral("Search"));
    for (const char *name : {"SearchFind", "SearchFindNext", "SearchReplace", "SearchFindIncremental"})
        m_searchMenu->addAction(action(name));
    m_viewMenu = bar->addMenu(QStringLiteral("View"));
    m_gridMenu = m_viewMenu->addMenu(QStringLiteral("Grid"));
    for (const char *name : {"GridSelectFont", "-", "GridTitlesSelectFont", "GridShowTitle", "GridMultiTitles", "-",
                             "GridShowVertLines", "GridShowHorLines", "GridShowIndicator"}) {
        if (*name == '-')
            m_gridMenu->addSeparator();
        else
            m_gridMenu->addAction(action(name));
    }
    m_treeMenu = m_viewMenu->addMenu(QStringLiteral("Tree"));
    m_treeMenu->addAction(action("GroupsSetFont"));
    m_treeMenu->addAction(action("GroupsSmallImages"));
    m_optionsMenu = bar->addMenu(QStringLiteral("Options"));
    for (const char *name : {"OptionsLoadLastProfile", "OptionsShowUnderlying", "OptionsAdditional"})
        m_optionsMenu->addAction(action(name));
    bar->addSeparator();
    m_helpMenu = bar->addMenu(QStringLiteral("Help"));
    m_helpMenu->addAction(action("HelpContents"));
    m_helpMenu->addSeparator();
    m_helpMenu->addAction(action("HelpAbout"));

    m_pmGroups = new QMenu(this);
    m_pmGroups->setObjectName(QStringLiteral("pmGroups"));
    for (const char *name : {"GroupsAddNew", "GroupsRename", "GroupsDelete", "-", "GroupsCollapseAll", "GroupsExpandAll"}) {
        if (*name == '-')
            m_pmGroups->addSeparator();
        else
            m_pmGroups->addAction(action(name));
    }

    m_pmGridData = new QMenu(this);
    m_pmGridData->setObjectName(QStringLiteral("pmGridData"));
    for (const char *name : {"GridEditAbonent", "GridNewAbonent", "GridDelete", "-", "ToolsAddSMSGate", "ToolsSendSMS", "-",
                             "GridCut", "GridCopy", "GridPaste", "GridSelectAll", "-", "GridSaveAs", "FilePrint"}) {
        if (*name == '-')
            m_pmGridData->addSeparator();
        else
            m_pmGridData->addAction(action(name));
    }

    m_pmGridTitle = new QMenu(this);
    m_pmGridTitle->setObjectName(QStringLiteral("pmGridTitle"));
    for (const auto &[name, field] : kColumnCommands) {
        if (name.isEmpty())
            m_pmGridTitle->addSeparator();
        else
            m_pmGridTitle->addAction(m_commands[name]->action());
    }
    m_grid->setDataMenu(m_pmGridData);
    m_grid->setTitleMenu(m_pmGridTitle);

    for (QMenu *menu : findChildren<QMenu *>())
        connect(menu, &QMenu::aboutToShow, this, [this] { m_commands.updateAll(); });
}

void TfrmMainQVPhonebookWindow::createNavigator()
{
    m_navigator = new QToolBar(m_pTop);
    m_navigator->setObjectName(QStringLiteral("dbNavigator"));
    m_navigator->setIconSize(QSize(16, 16));
    m_navigator->setToolButtonStyle(Qt::ToolButtonIconOnly);
    QStyle *s = style();
    struct Button
    {
        QStyle::StandardPixmap icon;
        std::function<void()> act;
    };
    const QList<Button> buttons = {
        {QStyle::SP_MediaSkipBackward, [this] { guarded([this] { m_storage.qSubscribers.first(); }); }},
        {QStyle::SP_MediaSkipForward, [this] { guarded([this] { m_storage.qSubscribers.last(); }); }},
        {QStyle::SP_FileDialogNewFolder, [this] { run(QStringLiteral("GridNewAbonent")); }},
        {QStyle::SP_TrashIcon, [this] { run(QStringLiteral("GridDelete")); }},
        {QStyle::SP_FileDialogDetailedView, [this] { run(QStringLiteral("GridEditAbonent")); }},
        {QStyle::SP_DialogApplyButton, [this] { guarded([this] { m_storage.qSubscribers.post(); }); }},
        {QStyle::SP_DialogCancelButton, [this] {
             guarded([this] {
                 closeCellEditor();
                 m_storage.qSubscribers.cancel();
             });
         }},
    };
    for (const Button &b : buttons) {
        QAction *a = m_navigator->addAction(s->standardIcon(b.icon), QString());
        connect(a, &QAction::triggered, this, b.act);
        m_navigatorButtons.append(a);
    }
    static_cast<QHBoxLayout *>(m_pTop->layout())->addWidget(m_navigator);
}

void TfrmMainQVPhonebookWindow::updateNavigator()
{
    if (m_navigatorButtons.size() != 7)
        return;
    const Query &q = m_storage.qSubscribers;
    const bool rows = hasRows();
    m_navigatorButtons[0]->setEnabled(rows && m_grid->isEnabled());
    m_navigatorButtons[1]->setEnabled(rows && m_grid->isEnabled());
    m_navigatorButtons[2]->setEnabled(m_commands[QStringLiteral("GridNewAbonent")]->isEnabled());
    m_navigatorButtons[3]->setEnabled(m_commands[QStringLiteral("GridDelete")]->isEnabled());
    m_navigatorButtons[4]->setEnabled(m_commands[QStringLiteral("GridEditAbonent")]->isEnabled());
    m_navigatorButtons[5]->setEnabled(q.isOpen() && q.isEditing());
    m_navigatorButtons[6]->setEnabled(q.isOpen() && q.isEditing());
}

void TfrmMainQVPhonebookWindow::scaleWindow(double factor)
{
    resize(QSize(qRound(width() * factor), qRound(height() * factor)));
    for (QWidget *w : findChildren<QWidget *>()) {
        QFont f = w->font();
        if (f.pixelSize() > 0)
            f.setPixelSize(std::max(1, qRound(f.pixelSize() * factor)));
        else if (f.pointSizeF() > 0)
            f.setPointSizeF(f.pointSizeF() * factor);
        w->setFont(f);
    }
    QFont f = font();
    f.setPixelSize(std::max(1, qRound(17 * factor)));
    setFont(f);
    m_splitter->setSizes({qRound(185 * factor), qRound(561 * factor)});
    m_gridFont.height = qRound(m_gridFont.height * factor);
    m_titleFont.height = qRound(m_titleFont.height * factor);
    m_grid->setGridFont(m_gridFont);
    m_grid->setTitleFont(m_titleFont);
}

void TfrmMainQVPhonebookWindow::ApplyStoredAppearance()
{
    m_commands[QStringLiteral("GridTitlesShowSubscriber_id")]->setVisible(false);
    const TAppearance &a = m_settings.Appearance;
    if (m_settings.LoadAppearance) {
        setGeometry(a.WindowLeft, a.WindowTop, a.WindowWidth, a.WindowHeight);
        m_splitter->setSizes({a.SplitterPosition, std::max(200, a.WindowWidth - a.SplitterPosition)});
        if (a.Maximized)
            setWindowState(windowState() | Qt::WindowMaximized);
        if (a.Minimized)
            setWindowState(windowState() | Qt::WindowMinimized);
    }

    const QString titleFontFile = m_settings.ProgramFolder + kGridTitleFontFile;
    if (QFileInfo::exists(titleFontFile)) {
        try {
            m_titleFont = FontStream::ReadFontFile(titleFontFile, m_titleFont);
        } catch (const QvError &) {
            // A damaged font file leaves the design font; it is rewritten at exit.
        }
    }
    const QString gridFontFile = m_settings.ProgramFolder + kGridFontFile;
    if (QFileInfo::exists(gridFontFile)) {
        try {
            m_gridFont = FontStream::ReadFontFile(gridFontFile, m_gridFont);
        } catch (const QvError &) {
        }
    }

    m_grid->setGridFont(m_gridFont);
    m_grid->setTitleFont(m_titleFont);

    const QList<QPair<QString, bool>> options = {{QStringLiteral("GridShowTitle"), a.GridShowTitle},
                                                 {QStringLiteral("GridShowIndicator"), a.GridShowIndicator},
                                                 {QStringLiteral("GridShowHorLines"), a.GridShowHorLines},
                                                 {QStringLiteral("GridShowVertLines"), a.GridShowVertLines}};
    for (const auto &[name, value] : options) {
        m_commands[name]->setChecked(!value);
        m_commands.execute(name);
    }
    m_commands[QStringLiteral("GridMultiTitles")]->setChecked(a.GridMultiTitles);
    m_commands[QStringLiteral("GridUseMRUs")]->setChecked(a.UseMRUs);
    m_commands[QStringLiteral("OptionsLoadLastProfile")]->setChecked(m_settings.OpenLastProfile);
    m_commands[QStringLiteral("OptionsShowUnderlying")]->setChecked(m_settings.ShowUnderlying);
    m_commands[QStringLiteral("GroupsSmallImages")]->setChecked(a.GroupsSmallImages);

    m_grid->setMultiTitles(a.GridMultiTitles);
    m_grid->setTitleImages(m_ilImages32);
    const QString &folder = m_settings.ProgramFolder;
    m_grid->setFlagImages(IContactGrid::PictureList::Phones, ImageList::load(folder, QStringLiteral("ilPhones")));
    m_grid->setFlagImages(IContactGrid::PictureList::Address, ImageList::load(folder, QStringLiteral("ilAddress")));
    m_grid->setFlagImages(IContactGrid::PictureList::E_mail, ImageList::load(folder, QStringLiteral("ilE_mail")));
    m_grid->setFlagImages(IContactGrid::PictureList::Web, ImageList::load(folder, QStringLiteral("ilWeb")));
}

void TfrmMainQVPhonebookWindow::StoreAppearance()
{
    TAppearance &a = m_settings.Appearance;
    a.Minimized = isMinimized();
    a.Maximized = isMaximized();
    if (!a.Maximized) {
        const QRect g = isMinimized() ? normalGeometry() : geometry();
        a.WindowLeft = g.left();
        a.WindowTop = g.top();
        a.WindowWidth = g.width();
        a.WindowHeight = g.height();
    }
    a.UseMRUs = m_commands[QStringLiteral("GridUseMRUs")]->isChecked();
    a.GridMultiTitles = m_commands[QStringLiteral("GridMultiTitles")]->isChecked();
    a.GridShowTitle = m_commands[QStringLiteral("GridShowTitle")]->isChecked();
    a.GridShowIndicator = m_commands[QStringLiteral("GridShowIndicator")]->isChecked();
    a.GridShowHorLines = m_commands[QStringLiteral("GridShowHorLines")]->isChecked();
    a.GridShowVertLines = m_commands[QStringLiteral("GridShowVertLines")]->isChecked();
    a.SplitterPosition = m_gbGroups->width();
    try {
        FontStream::WriteFontFile(m_settings.ProgramFolder + kGridFontFile, m_gridFont);
        FontStream::WriteFontFile(m_settings.ProgramFolder + kGridTitleFontFile, m_titleFont);
    } catch (const QvError &) {
        // A read-only program folder: the fonts are simply not kept.
    }
}

void TfrmMainQVPhonebookWindow::TranslateWindow()
{
    const TLanguage &lang = m_settings.Language;
    const QList<QMenu *> top = {m_fileMenu, m_searchMenu, m_viewMenu, m_optionsMenu, m_helpMenu};
    const QStringList keys = {QStringLiteral("File"), QStringLiteral("Search"), QStringLiteral("View"),
                              QStringLiteral("Options"), QStringLiteral("Help")};
    for (int i = 0; i < top.size(); ++i)
        top[i]->setTitle(lang.Text(keys[i]));
    m_gridMenu->setTitle(lang.Text(QStringLiteral("Grid")));
    m_treeMenu->setTitle(lang.Text(QStringLiteral("Tree")));

    // Column menu entries: ": " + the text of their column's key.
    for (const auto &[name, field] : kColumnCommands) {
        if (name.isEmpty())
            continue;
        QString key = name.mid(14); // the command's name without "GridTitlesShow"
        if (key.contains(QLatin1String("Note")))
            key = key.left(1) + QStringLiteral("Note");
        else if (key.contains(QLatin1String("Active")))
            key = key.left(1) + QStringLiteral("Active");
        m_commands[name]->setCaption(QStringLiteral(": ") + lang.Text(key));
    }
    m_commands[QStringLiteral("GridTitlesShowSubscribersNote")]->setCaption(QStringLiteral(": ") + lang.Text(QStringLiteral("Note")));

    for (TCommand *command : m_commands.all()) {
        const QString text = lang.Text(command->name());
        if (!text.isEmpty())
            command->setCaption(text);
    }
    TCommand *about = m_commands[QStringLiteral("HelpAbout")];
    about->setCaption(about->caption().leftJustified(30, QLatin1Char(' ')));

    if (bookOpen()) {
        if (GroupNode *node = m_treeWidget->currentGroup())
            setGridCaption(lang.Format(QStringLiteral("ContentsCaption"), {node->name()}));
        else if (m_groups.isEmpty())
            setGridCaption(lang.Text(QStringLiteral("NoGroups")));
        setTreeCaption(lang.Text(QStringLiteral("BookGroups")));
    }
    m_statusHint->clear();
    m_statusHelp->setText(lang.Text(QStringLiteral("ForHelp")));

    const QStringList hints = lang.NavigatorHints();
    const QList<int> hintOf = {0, 3, 4, 5, 6, 7, 8}; // first, last, insert, delete, edit, post, cancel
    for (int i = 0; i < m_navigatorButtons.size(); ++i) {
        const QString hint = hints.value(hintOf[i]);
        if (!hint.isEmpty()) {
            m_navigatorButtons[i]->setToolTip(hint);
            m_navigatorButtons[i]->setStatusTip(hint);
        }
    }
}

void TfrmMainQVPhonebookWindow::ApplyLanguage()
{
    TranslateWindow();
    TranslateControl(m_about, m_settings.Language);
}

void TfrmMainQVPhonebookWindow::OpenStartBook(const QStringList &arguments)
{
    guarded([&] {
        WaitCursor wait;
        if (!arguments.isEmpty())
            m_profile->Open(arguments.first());
        else if (m_settings.OpenLastProfile && !m_settings.LastUsedProfile.isEmpty())
            m_profile->Open(m_settings.LastUsedProfile);
    });
}

bool TfrmMainQVPhonebookWindow::run(const QString &command)
{
    return m_commands.execute(command);
}

void TfrmMainQVPhonebookWindow::guarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (const QvSilentAbort &) {
    } catch (const QvError &e) {
        m_prompt.error(e.message());
    } catch (const std::exception &e) {
        m_prompt.error(QString::fromLocal8Bit(e.what()));
    }
}

void TfrmMainQVPhonebookWindow::notAvailable(const QString &command)
{
    const QString caption = m_commands[command] ? m_commands[command]->caption() : command;
    m_prompt.message(QStringLiteral("\"%1\" is not available yet in this version of the program.")
                         .arg(QString(caption).remove(QLatin1Char('&')).trimmed()));
}

void TfrmMainQVPhonebookWindow::rebuildRecentEntries()
{
    for (QAction *a : m_recentEntries)
        m_fileMenu->removeAction(a);
    qDeleteAll(m_recentEntries);
    m_recentEntries.clear();
    if (!m_recentSeparator) {
        const QList<QAction *> actions = m_fileMenu->actions();
        m_recentSeparator = new QAction(m_fileMenu);
        m_recentSeparator->setSeparator(true);
        m_fileMenu->insertAction(actions.value(TRecentList::kMenuPosition), m_recentSeparator);
    }
    const QList<QAction *> actions = m_fileMenu->actions();
    QAction *before = actions.value(actions.indexOf(m_recentSeparator) + 1);
    for (int i = 0; i < m_recent->Count(); ++i) {
        auto *entry = new QAction(m_fileMenu);
        // Ampersands in a path are shown, not taken as accelerators.
        QString caption = m_recent->MenuCaption(i);
        const qsizetype blank = caption.indexOf(QLatin1Char(' '));
        caption = caption.left(blank + 1) + caption.mid(blank + 1).replace(QLatin1Char('&'), QStringLiteral("&&"));
        entry->setText(caption);
        entry->setToolTip(m_recent->Path(i));
        entry->setStatusTip(m_recent->Path(i));
        entry->setVisible(m_recent->IsVisible(i));
        entry->setEnabled(m_recent->IsEnabled(i));
        connect(entry, &QAction::triggered, this, [this, i] {
            guarded([this, i] {
                WaitCursor wait;
                m_recent->Choose(i);
            });
        });
        m_fileMenu->insertAction(before, entry);
        m_recentEntries.append(entry);
    }
    m_recentSeparator->setVisible(m_recent->SeparatorVisible());
}

// --- IProfileView ----------------------------------------------------------------

void TfrmMainQVPhonebookWindow::setWindowCaption(const QString &caption)
{
    setWindowTitle(caption);
}

void TfrmMainQVPhonebookWindow::setTreeCaption(const QString &caption)
{
    m_gbGroups->setTitle(caption);
}

void TfrmMainQVPhonebookWindow::setGridCaption(const QString &caption)
{
    m_gbGrid->setTitle(caption);
}

void TfrmMainQVPhonebookWindow::setTreeEnabled(bool enabled)
{
    m_treeWidget->setEnabled(enabled);
    if (enabled)
        m_treeWidget->applyExpandedFlags();
}

void TfrmMainQVPhonebookWindow::setGridEnabled(bool enabled)
{
    m_grid->setEnabled(enabled);
}

void TfrmMainQVPhonebookWindow::selectGroup(GroupNode *group)
{
    m_treeWidget->applyExpandedFlags();
    m_treeWidget->selectGroup(group);
}

void TfrmMainQVPhonebookWindow::applyGroupsSmallImages()
{
    TCommand *command = m_commands[QStringLiteral("GroupsSmallImages")];
    command->setChecked(!m_settings.Appearance.GroupsSmallImages);
    command->execute();
}

void TfrmMainQVPhonebookWindow::focusGrid()
{
    if (isVisible() && m_grid->isEnabled())
        m_grid->setFocus();
}

// --- Window events ---------------------------------------------------------------

void TfrmMainQVPhonebookWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_grid->isEnabled())
        m_grid->setFocus();
}

bool TfrmMainQVPhonebookWindow::event(QEvent *event)
{
    // Hints of the element under the pointer go to the first panel, not over both.
    if (event->type() == QEvent::StatusTip) {
        m_statusHint->setText(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TfrmMainQVPhonebookWindow::closeEvent(QCloseEvent *event)
{
    bool closed = false;
    guarded([&] { closed = m_profile->Close(); });
    if (!closed) {
        event->ignore();
        return;
    }
    StoreAppearance();
    m_settings.SaveSettings();
    event->accept();
}

void TfrmMainQVPhonebookWindow::scheduleIdleUpdate()
{
    if (m_idleQueued)
        return;
    m_idleQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_idleQueued = false;
        m_commands.updateAll();
        updateNavigator();
    });
}

bool TfrmMainQVPhonebookWindow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget->window() != this || QApplication::activeModalWidget())
            break;
        auto *key = static_cast<QKeyEvent *>(event);
        scheduleIdleUpdate();
        if (key->key() == Qt::Key_Control)
            m_grid->updateLinkPointer(key->modifiers() | Qt::ControlModifier);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            run(QStringLiteral("HelpContents"));
            return true;
        }
        // Keys typed into an open menu belong to the menu.
        if (qobject_cast<QMenu *>(widget))
            break;
        if (m_commands.dispatchKey(key))
            return true;
        break;
    }
    case QEvent::KeyRelease:
        // Ctrl let go: the hand pointer over a link cell goes.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Control)
            if (auto *widget = qobject_cast<QWidget *>(watched); widget && widget->window() == this)
                m_grid->updateLinkPointer(static_cast<QKeyEvent *>(event)->modifiers() & ~Qt::ControlModifier);
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::FocusIn:
        scheduleIdleUpdate();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- State ------------------------------------------------------------------------

bool TfrmMainQVPhonebookWindow::bookOpen() const
{
    return m_profile && m_profile->IsOpen;
}

bool TfrmMainQVPhonebookWindow::hasRows() const
{
    return m_storage.qSubscribers.isOpen() && !m_storage.qSubscribers.isEmpty();
}

bool TfrmMainQVPhonebookWindow::browse() const
{
    return !m_storage.qSubscribers.isEditing();
}

bool TfrmMainQVPhonebookWindow::inserting() const
{
    return m_storage.qSubscribers.state() == DataSetState::Insert;
}

bool TfrmMainQVPhonebookWindow::cellEditor() const
{
    return m_grid->isEditorOpen();
}

// --- Group tree ------------------------------------------------------------------

bool TfrmMainQVPhonebookWindow::groupChanging()
{
    Query &q = m_storage.qSubscribers;
    if (!q.isOpen() || !q.isEditing())
        return true;
    try {
        q.checkBrowseMode();
    } catch (const QvSilentAbort &) {
    } catch (const QvError &e) {
        m_prompt.error(e.message());
    }
    if (q.isEditing()) {
        GroupChangeRefused = true;
        return false;
    }
    return true;
}

void TfrmMainQVPhonebookWindow::groupChange(GroupNode *node)
{
    if (!m_treeWidget->isEnabled() || !node)
        return;
    setGridCaption(m_settings.Language.Format(QStringLiteral("ContentsCaption"), {node->name()}));
    guarded([&] {
        WaitCursor wait;
        m_storage.ShowGroups(m_groups.SelectedGroupIds(m_settings.ShowUnderlying));
    });
    m_profile->ViewChanged();
}

GroupNode *TfrmMainQVPhonebookWindow::designatedGroup() const
{
    return TreePopupActive ? ClickedNode : m_treeWidget->currentGroup();
}

void TfrmMainQVPhonebookWindow::treeRightPressed(const QPoint &globalPos, GroupNode *node)
{
    TreePopupActive = true;
    ClickedNode = node;
    m_commands.updateAll();
    // The first entry runs the new-group step directly, so it knows the menu called it.
    QAction *chosen = nullptr;
    {
        QAction *addNew = m_commands[QStringLiteral("GroupsAddNew")]->action();
        const bool blocked = addNew->blockSignals(true);
        chosen = m_pmGroups->exec(globalPos);
        addNew->blockSignals(blocked);
        if (chosen == addNew)
            groupsAddNew(true);
    }
    TreePopupActive = false;
}

void TfrmMainQVPhonebookWindow::groupsAddNew(bool fromContextMenu)
{
    guarded([&] {
        GroupNode *parent = fromContextMenu ? ClickedNode : m_treeWidget->currentGroup();
        GroupNode *node = m_groups.addNewGroup(parent, m_settings.Language.Text(QStringLiteral("NewGroup")));
        m_storage.AddGroupRow(node->id());
        m_storage.RaiseGroupBound(1);
        if (parent)
            m_treeWidget->expand(m_treeWidget->viewIndexOf(parent));
        m_treeWidget->selectGroup(node);
        m_treeWidget->editGroupName(node);
        setGridEnabled(true);
        m_profile->DataChanged();
    });
}

void TfrmMainQVPhonebookWindow::groupsRename()
{
    if (GroupNode *node = m_treeWidget->currentGroup()) {
        m_treeWidget->editGroupName(node);
        m_profile->DataChanged();
    }
}

void TfrmMainQVPhonebookWindow::groupsDelete()
{
    GroupNode *node = m_treeWidget->currentGroup();
    if (!node)
        return;
    const QString question = m_settings.Language.Format(QStringLiteral("DeleteGroupDialogPrompt"), {node->name(), kLineBreak});
    if (m_prompt.okCancel(tidyBreaks(question)) != IPrompt::Answer::Ok)
        return;
    guarded([&] {
        const QString ids = QString::number(node->id()) + m_groups.DescendantIdText();
        m_storage.DeleteGroupRows(ids);
        m_groups.removeGroup(node);
        m_profile->DataChanged();
        if (m_groups.isEmpty()) {
            setGridCaption(m_settings.Language.Text(QStringLiteral("NoGroups")));
            m_storage.RefreshContacts();
            setGridEnabled(false);
        } else if (GroupNode *now = m_treeWidget->currentGroup()) {
            m_treeWidget->selectGroup(now);
        } else {
            m_treeWidget->selectGroup(m_groups.groupAtPosition(0));
        }
    });
}

void TfrmMainQVPhonebookWindow::groupsCollapseAll()
{
    m_treeWidget->setAllExpanded(false);
    if (GroupNode *node = m_treeWidget->currentGroup())
        m_treeWidget->selectGroup(node);
}

void TfrmMainQVPhonebookWindow::groupsSmallImages()
{
    const bool small = m_commands[QStringLiteral("GroupsSmallImages")]->isChecked();
    m_treeWidget->setImages(small ? m_ilImages16 : m_ilImages32);
    m_groups.view().smallImages = small;
    m_settings.Appearance.GroupsSmallImages = small;
    if (m_profile)
        m_profile->ViewChanged();
}

void TfrmMainQVPhonebookWindow::dropGroup(GroupNode *dragged, GroupNode *target)
{
    if (!dragged)
        return;
    guarded([&] {
        m_groups.moveGroup(dragged, target);
        if (target)
            m_treeWidget->expand(m_treeWidget->viewIndexOf(target));
        m_treeWidget->setCurrentGroupSilently(dragged);
        m_storage.RaiseGroupBound(GroupTree::SubtreeSize(dragged));
        m_profile->DataChanged();
    });
}

void TfrmMainQVPhonebookWindow::dropContacts(GroupNode *target)
{
    if (!target)
        return;
    guarded([&] {
        Query &q = m_storage.qSubscribers;
        const GridSelection selection = m_grid->gridSelection();
        const qint32 targetId = target->id();
        qint64 last = -1;
        // Each contact moves once however many of its rows are selected; no post refreshes.
        auto moveCurrent = [&] {
            const qint64 id = q.fieldByName(QStringLiteral("s.subscriber_id")).asInteger();
            if (id == last)
                return;
            m_storage.EditMode = emInternal;
            q.edit();
            q.fieldByName(QStringLiteral("group_id")).setValue(targetId);
            q.post();
            last = id;
        };
        q.disableControls();
        struct Resume
        {
            Query &q;
            ~Resume() { q.enableControls(); }
        } resume{q};
        switch (selection.kind) {
        case GridSelectionKind::Rows: {
            const Bookmark here = q.bookmark();
            for (int row : selection.rows) {
                q.setRecNo(row + 1);
                moveCurrent();
            }
            if (q.bookmarkValid(here))
                q.gotoBookmark(here);
            break;
        }
        case GridSelectionKind::Rectangle:
            q.setRecNo(selection.top + 1);
            while (!q.eof() && q.recNo() - 1 <= selection.bottom) {
                moveCurrent();
                q.next();
            }
            break;
        case GridSelectionKind::All:
            if (GroupNode *selected = m_treeWidget->currentGroup()) {
                m_storage.ADOConnection.execute(QStringLiteral("UPDATE subscribers set group_id = %1 where group_id = %2")
                                                    .arg(targetId)
                                                    .arg(selected->id()));
            }
            break;
        default:
            break;
        }
    });
    m_grid->clearSelection();
    m_storage.EditMode = emIdle;
    guarded([this] { m_storage.RefreshContacts(); });
    m_profile->DataChanged();
}

// --- Grid -------------------------------------------------------------------------

void TfrmMainQVPhonebookWindow::gridOption(const QString &command)
{
    const bool on = m_commands[command]->isChecked();
    if (command == QLatin1String("GridShowTitle"))
        m_grid->setTitleShown(on);
    else if (command == QLatin1String("GridShowIndicator"))
        m_grid->setIndicatorShown(on);
    else if (command == QLatin1String("GridShowVertLines"))
        m_grid->setVerticalLines(on);
    else if (command == QLatin1String("GridShowHorLines"))
        m_grid->setHorizontalLines(on);
}

void TfrmMainQVPhonebookWindow::gridMultiTitles()
{
    const bool on = m_commands[QStringLiteral("GridMultiTitles")]->isChecked();
    if (bookOpen() && m_storage.qSubscribers.isOpen()) {
        guarded([this] {
            m_storage.SaveGridLayout();
            m_storage.SetupGridColumns();
        });
    }
    m_settings.Appearance.GridMultiTitles = on;
}

void TfrmMainQVPhonebookWindow::columnCommand(const QString &command, const QString &field)
{
    const int column = m_grid->columnOfField(field);
    if (column < 0)
        return;
    m_grid->setColumnVisible(column, m_commands[command]->isChecked());
    guarded([this] { m_storage.SaveGridLayout(); });
}

void TfrmMainQVPhonebookWindow::gridTitlesToggleVisibility()
{
    const int column = m_grid->currentColumn();
    if (column < 0)
        return;
    const bool visible = m_grid->columnVisible(column);
    const QString caption = QStringLiteral(": ") + m_settings.Language.Text(m_grid->columnField(column));
    for (TCommand *c : m_commands.all())
        if (c->category() == QLatin1String("GridTitles") && c->caption() == caption)
            c->setChecked(!visible);
    m_grid->setColumnVisible(column, !visible);
    guarded([this] { m_storage.SaveGridLayout(); });
}

void TfrmMainQVPhonebookWindow::gridDelete()
{
    if (m_prompt.okCancel(m_settings.Language.Text(QStringLiteral("DeleteRecordDialogPrompt"))) != IPrompt::Answer::Ok)
        return;
    guarded([this] {
        // Rows of the same contact send its id again; the statement deletes it once.
        const GridSelection selection = m_grid->gridSelection();
        QList<int> rows = selection.kind == GridSelectionKind::Rows ? selection.rows : QList<int>();
        if (rows.isEmpty())
            rows.append(m_storage.qSubscribers.recNo() - 1);
        QStringList parts;
        for (int row : rows)
            if (row + 1 > 0 && row + 1 < m_storage.RowMap.size())
                parts.append(QString::number(m_storage.RowMap[row + 1]));
        m_storage.DeleteContacts(parts.join(QStringLiteral(", ")));
        m_grid->clearSelection();
        m_storage.RefreshContacts();
        m_profile->DataChanged();
    });
}

void TfrmMainQVPhonebookWindow::gridSelectAll()
{
    m_grid->selectAll();
}

void TfrmMainQVPhonebookWindow::selectFont(const QString &command)
{
    if (command == QLatin1String("GroupsSetFont")) {
        if (auto font = m_prompt.chooseFont(m_groups.view().font)) {
            m_groups.view().font = *font;
            m_treeWidget->setFont(toQFont(*font));
        }
    } else if (command == QLatin1String("GridSelectFont")) {
        if (auto font = m_prompt.chooseFont(m_gridFont)) {
            m_gridFont = *font;
            m_grid->setGridFont(m_gridFont);
        }
    } else if (auto font = m_prompt.chooseFont(m_titleFont)) {
        m_titleFont = *font;
        m_grid->setTitleFont(m_titleFont);
    }
}

void TfrmMainQVPhonebookWindow::closeCellEditor()
{
    if (!m_grid->isEditorOpen())
        return;
    // The editor takes Escape as "close without keeping the text".
    if (QWidget *editor = QApplication::focusWidget(); editor && m_grid->isAncestorOf(editor)) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(editor, &escape);
    }
}

// --- Book -------------------------------------------------------------------------

void TfrmMainQVPhonebookWindow::fileNew()
{
    // Opening a missing file is silently refused; a missing template needs saying.
    const QString templatePath = m_settings.ProgramFolder + TProfile::TemplateName;
    if (!QFileInfo::exists(templatePath)) {
        m_prompt.error(QStringLiteral("The template for new books, \"%1\", is missing. Please reinstall the program.")
                           .arg(templatePath));
        return;
    }
    guarded([this] {
        if (!m_profile->NewBook())
            return;
        if (GroupNode *first = m_groups.groupAtPosition(0)) {
            m_groups.setGroupName(first, m_settings.Language.Text(QStringLiteral("NewGroup")));
            m_treeWidget->selectGroup(first);
            m_treeWidget->setFocus();
            m_treeWidget->editGroupName(first);
        }
        m_profile->State = bsClean;
    });
}

void TfrmMainQVPhonebookWindow::fileOpen()
{
    const QString path = m_prompt.openFileName(QString(), TProfile::BookFileFilter,
                                               QFileInfo(m_settings.LastUsedProfile).absolutePath());
    if (path.isEmpty())
        return;
    guarded([&] {
        WaitCursor wait;
        m_profile->Open(path);
    });
}

void TfrmMainQVPhonebookWindow::fileSave()
{
    if (m_profile->FileName != TProfile::UnnamedName)
        guarded([this] {
            WaitCursor wait;
            m_profile->Save(m_profile->FileName);
        });
    else
        run(QStringLiteral("FileSaveAs"));
}

void TfrmMainQVPhonebookWindow::fileSaveAs()
{
    int filter = 1;
    const QString path = m_prompt.saveFileName(QString(), TProfile::BookFileFilter,
                                               QFileInfo(m_settings.LastUsedProfile).absolutePath(),
                                               QStringLiteral("book"), &filter);
    if (path.isEmpty())
        return;
    guarded([&] {
        WaitCursor wait;
        m_profile->Save(path);
    });
}
