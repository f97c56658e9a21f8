/*
 * Builds and runs the main window. FormCreate sets things up in a fixed order: settings, images,
 * widgets, the book, features and their commands, menus, toolbar and navigator. It then wires the
 * storage callback, the recent list and a 500 ms idle timer. Commands run through the registry via
 * run(), which also schedules a status refresh, and guarded() turns exceptions into messages
 * through the prompt. An application-wide event filter sends keys to pane focus and then to the
 * command key table, and queues one idle update per event burst. That update refreshes command
 * states, the empty state and the status info. Closing asks the book to close first and saves
 * settings only after it did.
 */
#include "app/shell/MainWindow.h"
#include "app/shell/QtTranslations.h"

#include "about/AboutBox.h"
#include "app/clipboard/ClipboardCommands.h"
#include "app/contact/ContactCommands.h"
#include "app/file/FileCommands.h"
#include "app/grid/ContactGrid.h"
#include "app/grid/GridCommands.h"
#include "app/groups/GroupCommands.h"
#include "app/groups/GroupTreeWidget.h"
#include "app/help/HelpCommands.h"
#include "app/options/OptionsCommands.h"
#include "app/print/PrintCommands.h"
#include "app/search/SearchCommands.h"
#include "app/shell/EmptyState.h"
#include "app/shell/MainToolBar.h"
#include "app/shell/PaneFocus.h"
#include "app/shell/Pictures.h"
#include "app/shell/StatusInfo.h"
#include "app/vcard/VCardCommands.h"
#include "app/view/ViewCommands.h"
#include "book/Book.h"
#include "book/DataStorage.h"
#include "gui/Translate.h"
#include "gui/WaitCursor.h"
#include "platform/Error.h"
#include "platform/Prompt.h"
#include "settings/RecentList.h"
#include "settings/Settings.h"
#include "streams/GroupTree.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

MainWindow::MainWindow(TSettings &settings, TDataStorage &storage, GroupTree &groups, IPrompt &prompt,
                       std::unique_ptr<UserStore> userStore, std::optional<TSettings::Environment> environment,
                       QWidget *parent)
    : QMainWindow(parent), m_settings(settings), m_storage(storage), m_groups(groups), m_prompt(prompt),
      m_userStore(std::move(userStore)), m_environment(std::move(environment))
{
    FormCreate();
}

MainWindow::~MainWindow()
{
    // The settings and storage are held by reference and may outlive the window. Their pointers
    // and callbacks into this window, its recent list and its grid are cleared here so nothing
    // calls into destroyed objects.
    qApp->removeEventFilter(this);
    m_settings.SetRecentList(nullptr);
    m_storage.setGrid(nullptr);
    m_storage.OnContactDataChange = nullptr;
}

void MainWindow::FormCreate()
{
    setObjectName(QStringLiteral("frmMainQVPhonebookWindow"));
    resize(746, 502);
    QFont windowFont(QStringLiteral("Arial Narrow"));
    windowFont.setPixelSize(17);
    setFont(windowFont);

    // Settings load first: the image lists read their files from m_settings.Files, and the tree
    // built in createWidgets uses m_ilImages16.
    if (m_environment)
        m_settings.LoadSettings(*m_environment);
    else
        m_settings.LoadSettings();
    m_ilImages16 = ImageList::load(m_settings.Files, QStringLiteral("ilImages16"));
    m_ilImages24 = ImageList::load(m_settings.Files, QStringLiteral("ilImages24"));
    m_ilImages32 = ImageList::load(m_settings.Files, QStringLiteral("ilImages32"));
    m_commands.iconProvider = [this](int picture) { return m_ilImages24.icon(picture); };
    // The desktop's icon theme has the program's icon once it is installed; a build folder
    // or a portable copy shows its own picture.
    setWindowIcon(QIcon::fromTheme(QStringLiteral("qvphonebook"),
                                   QIcon(m_settings.Files.graphicsFile(QStringLiteral("phonebookpro.gif")))));

    // The grid only exists after createWidgets, so the storage gets it afterwards. Features are
    // created before menus, toolbar and navigator because those look commands up by id in
    // m_commands.
    createWidgets();
    // The book object registers itself with the data module as the owner of the change mark.
    m_book = std::make_unique<Book>(m_settings, m_storage, m_groups, m_prompt, *this);
    m_storage.setGrid(m_grid);
    createFeatures();
    createMenus();
    createToolBar();
    createNavigator();
    // connectWindow runs only once every feature, menu and button exists.
    for (WindowFeature *feature : m_features)
        feature->connectWindow();
    m_statusInfo->connectGrid();
    // F6 goes to the tree, then to the grid or, without a book, to the empty state.
    m_paneFocus = new PaneFocus(this, {PaneFocus::Pane{m_gbGroups, {m_treeWidget}, KeyScope::Tree},
                                       PaneFocus::Pane{m_gbGrid, {m_grid, m_emptyState->newButton()}, KeyScope::Grid}});
    PaneFocus::muteInactiveSelection(m_treeWidget);

    // Scaled windows keep the menu's font size.
    const QFont menuFont = menuBar()->font();
    // Below 100 percent the window shrinks by 0.8: 746x502 becomes 597x402. scaleWindow resets the
    // window font, so the menu bar's font is saved before and set back after.
    if (m_settings.ScalePercent < 100)
        scaleWindow(0.8);
    menuBar()->setFont(menuFont);

    // Grid and navigator commands re-check their enabling as soon as contact data changes, instead
    // of waiting for the idle timer.
    m_storage.OnContactDataChange = [this] {
        for (CommandId id :
             {CommandId::GridEditAbonent, CommandId::GridDelete, CommandId::GridNewAbonent, CommandId::NavigatorFirst,
              CommandId::NavigatorLast, CommandId::NavigatorPost, CommandId::NavigatorCancel})
            if (TCommand *c = m_commands.find(id))
                c->update();
    };
    // The window starts in the no-book state; opening a book changes these through the IBookView
    // calls.
    setGridEnabled(false);
    setTreeEnabled(false);
    setWindowCaption(QString::fromLatin1(kTitleWithoutBook));

    // This needs m_viewCommands, so it comes after createFeatures.
    m_viewCommands->applyStoredAppearance();

    // Picking a recent entry opens it through the book, and the list gets Open's result.
    m_recent = std::make_unique<TRecentList>(*m_userStore, m_settings.RecentListCount,
                                             [this](const QString &path) { return m_book->Open(path); });
    m_settings.SetRecentList(m_recent.get());
    m_fileCommands->attachRecentList();
    connect(m_recent.get(), &TRecentList::changed, m_emptyState, &EmptyState::refreshRecentBooks);
    // This runs after the recent list exists, so the first empty state already lists recent books.
    updateEmptyState();

    m_about = new TAboutBox(m_settings, this);
    m_about->runHelpContents = [this] { run(CommandId::HelpContents); };

    // The filter sees events for every window of the application; eventFilter checks which window
    // a key belongs to.
    qApp->installEventFilter(this);
    auto *idle = new QTimer(this);
    connect(idle, &QTimer::timeout, this, &MainWindow::idleUpdate);
    // The timer refreshes command states every 500 ms even when no input event queued an update.
    idle->start(500);
}

void MainWindow::createWidgets()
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

    m_gbGroups = new PaneFrame(m_splitter);
    m_gbGroups->setObjectName(QStringLiteral("gbGroups"));
    // A stored width of a few pixels (the first run's default) would hide the groups.
    m_gbGroups->setMinimumWidth(140);
    auto *treeLayout = new QVBoxLayout(m_gbGroups);
    treeLayout->setContentsMargins(4, 4, 4, 4);
    m_treeWidget = new TGroupTreeWidget(m_groups, m_gbGroups);
    QFont treeFont(QStringLiteral("Arial Narrow"));
    treeFont.setPixelSize(19);
    m_treeWidget->setFont(treeFont);
    m_treeWidget->setImages(m_ilImages16);
    treeLayout->addWidget(m_treeWidget);

    m_gbGrid = new PaneFrame(m_splitter);
    m_gbGrid->setObjectName(QStringLiteral("gbGrid"));
    auto *gridLayout = new QVBoxLayout(m_gbGrid);
    gridLayout->setContentsMargins(4, 4, 4, 4);
    m_grid = new TContactGrid(m_gbGrid);
    m_grid->attach(m_storage);
    m_grid->setMinimumSize(200, 40);
    gridLayout->addWidget(m_grid);
    // The empty state shares the grid frame's layout with the grid; updateEmptyState shows exactly
    // one of them.
    m_emptyState = new EmptyState(*this, m_gbGrid);
    m_emptyState->hide();
    gridLayout->addWidget(m_emptyState);

    m_splitter->addWidget(m_gbGroups);
    m_splitter->addWidget(m_gbGrid);
    // The grid pane takes all extra width when the window grows. The starting sizes 185 + 561 add
    // up to the 746 pixel window width.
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
    m_statusInfo = new StatusInfo(*this);
    statusBar()->addPermanentWidget(m_statusInfo->countsLabel());
}

void MainWindow::createFeatures()
{
    m_fileCommands = new FileCommands(*this);
    m_groupCommands = new GroupCommands(*this);
    m_gridCommands = new GridCommands(*this);
    m_viewCommands = new ViewCommands(*this);
    m_printCommands = new PrintCommands(*this);
    m_features = {m_fileCommands,
                  m_groupCommands,
                  m_gridCommands,
                  m_viewCommands,
                  new HelpCommands(*this),
                  new ContactCommands(*this),
                  new SearchCommands(*this),
                  new OptionsCommands(*this),
                  new ClipboardCommands(*this),
                  new VCardCommands(*this),
                  m_printCommands};
    for (WindowFeature *feature : m_features)
        feature->registerCommands(m_commands);
    // Adding every command's action to the window lets its shortcut work anywhere in the window.
    for (TCommand *command : m_commands.all())
        addAction(command->action());
}

void MainWindow::createNavigator()
{
    m_navigator = new QToolBar(m_pTop);
    m_navigator->setObjectName(QStringLiteral("dbNavigator"));
    m_navigator->setIconSize(QSize(16, 16));
    m_navigator->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The record navigator's buttons are its commands with pictures drawn in the
    // palette's colours; each button follows its command's enabling rule.
    const QList<QPair<Picture, CommandId>> buttons = {
        {Picture::First, CommandId::NavigatorFirst},        {Picture::Last, CommandId::NavigatorLast},
        {Picture::NewContact, CommandId::GridNewAbonent},   {Picture::DeleteContact, CommandId::GridDelete},
        {Picture::EditContact, CommandId::GridEditAbonent}, {Picture::Post, CommandId::NavigatorPost},
        {Picture::Cancel, CommandId::NavigatorCancel},
    };
    for (const auto &[picture, id] : buttons) {
        TCommand *command = m_commands[id];
        QAction *button = m_navigator->addAction(DrawnPicture(picture, palette()), QString());
        button->setObjectName(QStringLiteral("nav") + command->name());
        button->setEnabled(command->isEnabled());
        connect(button, &QAction::triggered, this, [this, id] { run(id); });
        connect(command->action(), &QAction::enabledChanged, button, &QAction::setEnabled);
    }
    // The stretch sits between the two bars: the toolbar is inserted before it at index 0, and the
    // navigator is appended after it on the right.
    static_cast<QHBoxLayout *>(m_pTop->layout())->addWidget(m_navigator);
}

void MainWindow::createToolBar()
{
    m_toolBar = new MainToolBar(*this, m_pTop);
    m_toolBar->setObjectName(QStringLiteral("tbMain"));
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolBar->addCommand(CommandId::FileNew, Picture::NewBook, true);
    m_toolBar->addCommand(CommandId::FileOpen, Picture::OpenBook, true);
    m_toolBar->addCommand(CommandId::FileSave, Picture::SaveBook, true);
    m_toolBar->addSeparator();
    m_toolBar->addCommand(CommandId::GridNewAbonent, Picture::NewContact, true);
    m_toolBar->addCommand(CommandId::SearchFind, Picture::Find, true);
    static_cast<QHBoxLayout *>(m_pTop->layout())->insertWidget(0, m_toolBar);
}

void MainWindow::updateEmptyState()
{
    const bool empty = !bookOpen();
    // Both widgets already match the book state, so idle ticks leave focus alone.
    if (m_emptyState->isVisibleTo(this) == empty && m_grid->isVisibleTo(this) == !empty)
        return;
    // Focus is read before hiding, because hiding the empty state moves focus elsewhere.
    const bool hadFocus = m_emptyState->isAncestorOf(QApplication::focusWidget());
    m_grid->setVisible(!empty);
    m_emptyState->setVisible(empty);
    // The New button takes focus only when the window is shown and focus is outside it. The grid
    // takes focus only if focus was in the empty state and the grid is enabled.
    if (empty && isVisible() && (!QApplication::focusWidget() || !isAncestorOf(QApplication::focusWidget())))
        m_emptyState->newButton()->setFocus();
    else if (!empty && hadFocus && m_grid->isEnabled())
        m_grid->setFocus();
}

QGroupBox *MainWindow::treeFrame() const
{
    return m_gbGroups;
}

QGroupBox *MainWindow::gridFrame() const
{
    return m_gbGrid;
}

const ImageList &MainWindow::images(int size) const
{
    // A size of 16 or less gets the 16 list, 17 to 24 the 24 list, and anything larger the 32
    // list; 20 gives the 24 list.
    return size <= 16 ? m_ilImages16 : size <= 24 ? m_ilImages24 : m_ilImages32;
}

void MainWindow::scaleWindow(double factor)
{
    resize(QSize(qRound(width() * factor), qRound(height() * factor)));
    // Only the fonts set on a widget itself are scaled, each once; the others inherit the
    // window's scaled font. Scaling every widget in turn would shrink a child again after
    // its parent (the frames' titles and the status bar came out smaller than the rest).
    QList<QPair<QWidget *, QFont>> own;
    for (QWidget *w : findChildren<QWidget *>())
        if (w->testAttribute(Qt::WA_SetFont))
            own.append({w, w->font()});
    // Pixel-sized fonts round and never drop below 1 pixel, so 19 px becomes 15 at 0.8.
    // Point-sized fonts scale exactly. A font with neither size is set back unchanged.
    for (auto &[w, f] : own) {
        if (f.pixelSize() > 0)
            f.setPixelSize(std::max(1, qRound(f.pixelSize() * factor)));
        else if (f.pointSizeF() > 0)
            f.setPointSizeF(f.pointSizeF() * factor);
        w->setFont(f);
    }
    QFont f = font();
    // The base is the constant 17 px, not the current size: 0.8 gives 14 px. The splitter becomes
    // 148 and 449.
    f.setPixelSize(std::max(1, qRound(17 * factor)));
    setFont(f);
    m_splitter->setSizes({qRound(185 * factor), qRound(561 * factor)});
    m_viewCommands->scaleFonts(factor);
}

void MainWindow::TranslateWindow()
{
    const TLanguage &lang = m_settings.Language;
    const QList<QMenu *> top = {m_fileMenu, m_searchMenu, m_viewMenu, m_optionsMenu, m_helpMenu};
    const QStringList keys = {QStringLiteral("File"), QStringLiteral("Search"), QStringLiteral("View"),
                              QStringLiteral("Options"), QStringLiteral("Help")};
    // top and keys pair by index, so both lists must keep the same length and order.
    for (int i = 0; i < top.size(); ++i)
        top[i]->setTitle(lang.Text(keys[i]));
    m_gridMenu->setTitle(lang.Text(QStringLiteral("Grid")));
    m_treeMenu->setTitle(lang.Text(QStringLiteral("Tree")));

    for (TCommand *command : m_commands.all()) {
        const QString text = lang.Text(command->name());
        // A missing translation keeps the command's current caption.
        if (!text.isEmpty())
            command->setCaption(text);
    }
    // Features translate after the command captions are set, since they may show those captions.
    for (WindowFeature *feature : m_features)
        feature->translate();

    // Without a book the captions are left alone. With a book but no current group and a non-empty
    // tree, the grid caption also stays as it was.
    if (bookOpen()) {
        if (GroupNode *node = m_treeWidget->currentGroup())
            setGridCaption(lang.Format(QStringLiteral("ContentsCaption"), {node->name()}));
        else if (m_groups.isEmpty())
            setGridCaption(lang.Text(QStringLiteral("NoGroups")));
        setTreeCaption(lang.Text(QStringLiteral("BookGroups")));
    }
    // The hint still holds text in the previous language until the pointer moves again.
    m_statusHint->clear();
    m_statusHelp->setText(lang.Text(QStringLiteral("ForHelp")));
    // The toolbar reads command captions, so it must come after they are set above.
    m_toolBar->translate();
    m_emptyState->translate();
    m_statusInfo->refresh();

    // The navigator's hints in file order: first, prior, next, last, insert, delete, edit,
    // post, cancel; this navigator has no prior and next buttons.
    const QStringList hints = lang.NavigatorHints();
    // Each navigator button index maps to a hint index: First 0, Last 3 (skipping prior 1 and next
    // 2), then insert 4 through cancel 8. The order must follow the buttons list in
    // createNavigator. hints.value gives an empty string for a missing index, and that button
    // keeps its tips.
    const QList<int> hintOf = {0, 3, 4, 5, 6, 7, 8};
    const QList<QAction *> buttons = m_navigator->actions();
    for (int i = 0; i < buttons.size() && i < hintOf.size(); ++i) {
        const QString hint = hints.value(hintOf[i]);
        if (!hint.isEmpty()) {
            buttons[i]->setToolTip(hint);
            buttons[i]->setStatusTip(hint);
        }
    }
}

void MainWindow::ApplyLanguage()
{
    // Qt's own dialogs get the language first, then this window, then the about box.
    UseQtTranslations(m_settings.Language);
    TranslateWindow();
    TranslateControl(m_about, m_settings.Language);
}

void MainWindow::OpenStartBook(const QStringList &arguments)
{
    // named is worked out outside guarded so the failure message can name the book. When the
    // lookup ends empty, the early return below means no message is shown.
    const QString named = !arguments.isEmpty() ? arguments.first() : m_settings.LastUsedProfile;
    guarded(Failures::BookNotOpened, {named}, [&] {
        const QString book = !arguments.isEmpty()         ? arguments.first()
                             : m_settings.OpenLastProfile ? m_settings.LastUsedProfile
                                                          : QString();
        if (book.isEmpty())
            return;
        // busy lives until the lambda returns, so its message covers the whole Open call.
        BusyMessage busy(*this,
                         m_settings.Language.Format(QStringLiteral("BusyOpening"), {QFileInfo(book).fileName()}));
        if (!arguments.isEmpty())
            m_book->Open(arguments.first());
        else if (m_settings.OpenLastProfile && !m_settings.LastUsedProfile.isEmpty())
            m_book->Open(m_settings.LastUsedProfile);
    });
}

bool MainWindow::run(CommandId command)
{
    // The status refresh is scheduled whether or not the command ran.
    const bool ran = m_commands.execute(command);
    m_statusInfo->schedule();
    return ran;
}

bool MainWindow::run(const QString &command)
{
    const bool ran = m_commands.execute(command);
    m_statusInfo->schedule();
    return ran;
}

void MainWindow::guarded(const FailureText &failure, const QList<FormatArg> &args, const std::function<void()> &action)
{
    try {
        action();
    } catch (const QvSilentAbort &) {
    } catch (const std::exception &) {
        reportFailure(failure, args);
    }
}

QString MainWindow::bookName() const
{
    const QString &name = m_book->FileName;
    // An empty or placeholder name reads as the translated "Unnamed"; otherwise only the last path
    // component is shown.
    if (name.isEmpty() || name == Book::UnnamedName)
        return m_settings.Language.Text(QStringLiteral("Unnamed"));
    return QFileInfo(name).fileName();
}

void MainWindow::reportFailure(const FailureText &failure, const QList<FormatArg> &args)
{
    m_prompt.error(PlainText(m_settings.Language, failure, args), CurrentReason());
}

// --- Window events ---------------------------------------------------------------

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // When shown, focus goes to the grid if enabled, else to the New button if the empty state is
    // visible.
    if (m_grid->isEnabled())
        m_grid->setFocus();
    else if (m_emptyState->isVisibleTo(this))
        m_emptyState->newButton()->setFocus();
}

bool MainWindow::event(QEvent *event)
{
    // Hints of the element under the pointer go to the first panel, not over both.
    if (event->type() == QEvent::StatusTip) {
        // Returning true stops QMainWindow from showing the tip as a status bar message over both
        // labels.
        m_statusHint->setText(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // m_conversion is set only while the conversion dialog exists.
    if (m_conversion) { // a book is being opened: closing now would pull it from under the open
        event->ignore();
        return;
    }
    bool closed = false;
    // Close may return false when the book stays open; an exception is reported and also leaves
    // closed false, so the window stays open.
    guarded(Failures::BookNotClosed, {bookName()}, [&] { closed = m_book->Close(); });
    if (!closed) {
        event->ignore();
        return;
    }
    // The appearance and settings are saved only after the book closed, so a refused close saves
    // nothing.
    m_viewCommands->storeAppearance();
    m_settings.SaveSettings();
    event->accept();
}

void MainWindow::idleUpdate()
{
    m_commands.updateAll();
    updateEmptyState();
    m_statusInfo->refresh();
}

void MainWindow::scheduleIdleUpdate()
{
    // Any number of triggering events within one event-loop pass cause a single update. The zero
    // timeout runs it after the pending events, and the flag is cleared first so a new event can
    // queue the next one.
    if (m_idleQueued)
        return;
    m_idleQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_idleQueued = false;
        idleUpdate();
    });
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *widget = qobject_cast<QWidget *>(watched);
        // Only keys aimed at widgets of this window count, and none while a modal dialog is
        // active.
        if (!widget || widget->window() != this || QApplication::activeModalWidget())
            break;
        auto *key = static_cast<QKeyEvent *>(event);
        // The update is queued before any key is consumed, so command states refresh even after a
        // key runs a command.
        scheduleIdleUpdate();
        if (key->key() == Qt::Key_Control)
            m_grid->updateLinkPointer(key->modifiers() | Qt::ControlModifier);
        // Keys typed into an open menu belong to the menu.
        if (qobject_cast<QMenu *>(widget))
            break;
        // Pane switching takes the key first, then the key table; what neither takes goes on to
        // the focused widget.
        if (m_paneFocus->handleKey(key))
            return true;
        // The key table decides, by the pane the key goes to; the focused control gets
        // what no enabled command takes.
        if (m_commands.dispatchKey(key, m_paneFocus->scopeOf(widget)))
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
        // A click or a focus change can change which commands apply, so their states are checked
        // again.
        scheduleIdleUpdate();
        break;
    default:
        break;
    }
    // Events not consumed above reach their target as usual.
    return QMainWindow::eventFilter(watched, event);
}
