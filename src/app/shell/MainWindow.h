#pragma once

#include "app/commands/Commands.h"
#include "gui/Failure.h"
#include "gui/ImageList.h"
#include "book/BookView.h"
#include "platform/UserStore.h"
#include "settings/Settings.h"

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class GroupNode;
class GroupTree;
class IPrompt;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressDialog;
class QSplitter;
class QToolBar;
class TAboutBox;
class TContactGrid;
class TDataStorage;
class TGroupTreeWidget;
class Book;
class TRecentList;
class TSettings;
class WindowFeature;
class FileCommands;
class GroupCommands;
class GridCommands;
class ViewCommands;
class PrintCommands;
class EmptyState;
class MainToolBar;
class PaneFocus;
class PaneFrame;
class StatusInfo;

// The main window: the group tree on the left, the contact grid on the right, the menus,
// the record navigator and the status bar. It is a shell: the features (file, groups,
// grid, view, contact, search, options, clipboard, printing, help) register the commands
// behind the menus and keys, and reach the book through the core objects held here.
class MainWindow : public QMainWindow, public IBookView
{
    Q_OBJECT

public:
    static constexpr const char *kTitleWithoutBook = "Quorvel Software Phonebook";

    // Loads the settings (and so the language), creates the book object and the recent
    // list and applies the stored appearance. userStore: where the recent list lives;
    // environment: where the settings come from (the program's own folder when empty).
    MainWindow(TSettings &settings, TDataStorage &storage, GroupTree &groups, IPrompt &prompt,
               std::unique_ptr<UserStore> userStore = std::make_unique<UserStore>(),
               std::optional<TSettings::Environment> environment = std::nullopt, QWidget *parent = nullptr);
    ~MainWindow() override;

    // --- What the features reach.
    Book &book() const { return *m_book; }
    TSettings &settings() const { return m_settings; }
    TDataStorage &storage() const { return m_storage; }
    GroupTree &groups() const { return m_groups; }
    IPrompt &prompt() const { return m_prompt; }
    CommandRegistry &commands() { return m_commands; }
    TGroupTreeWidget *tree() const { return m_treeWidget; }
    TContactGrid *grid() const { return m_grid; }
    TRecentList *recentBooks() const { return m_recent.get(); }
    QMenu *fileMenu() const { return m_fileMenu; }
    QMenu *groupsMenu() const { return m_pmGroups; }
    QMenu *gridDataMenu() const { return m_pmGridData; }
    QMenu *gridTitleMenu() const { return m_pmGridTitle; }
    QGroupBox *treeFrame() const;
    QGroupBox *gridFrame() const;
    QToolBar *navigator() const { return m_navigator; }
    QSplitter *splitter() const { return m_splitter; }
    TAboutBox *aboutBox() const { return m_about; }
    const ImageList &images(int size) const;
    GroupCommands &groupCommands() const { return *m_groupCommands; }
    ViewCommands &viewCommands() const { return *m_viewCommands; }
    PrintCommands &printCommands() const { return *m_printCommands; }
    StatusInfo &statusInfo() const { return *m_statusInfo; }
    PaneFocus &paneFocus() const { return *m_paneFocus; }
    EmptyState *emptyState() const { return m_emptyState; }
    MainToolBar *toolBar() const { return m_toolBar; }

    // Runs a command as a menu or key would; false when disabled or unknown.
    bool run(CommandId command);
    bool run(const QString &command);
    // Runs a step of a command; when it fails the user reads failure (what did not happen
    // and what to do, in plain words) with the technical reason as its detail, and the
    // program goes on. A refused post, already explained, stays silent.
    void guarded(const FailureText &failure, const QList<FormatArg> &args, const std::function<void()> &action);
    void guarded(const FailureText &failure, const std::function<void()> &action) { guarded(failure, {}, action); }
    // The name of the contact of the grid's current row (as typed, while it is edited).
    QString currentContactName() const;
    // The open book's file name as messages name it.
    QString bookName() const;
    // Tells the user of the failure being handled (inside a catch block).
    void reportFailure(const FailureText &failure, const QList<FormatArg> &args = {});

    bool bookOpen() const;
    bool hasRows() const;
    bool browse() const;
    bool inserting() const;
    bool cellEditor() const;

    // Puts the language texts on the window.
    void TranslateWindow();
    // Applies the current language to every window of the program.
    void ApplyLanguage();

    // Opens the book named on the command line, or the last used one.
    void OpenStartBook(const QStringList &arguments);

    // --- IBookView
    void setWindowCaption(const QString &caption) override;
    void setTreeCaption(const QString &caption) override;
    void setGridCaption(const QString &caption) override;
    void setTreeEnabled(bool enabled) override;
    void setGridEnabled(bool enabled) override;
    void selectGroup(GroupNode *group) override;
    void applyGroupsSmallImages() override;
    void focusGrid() override;
    void conversionProgress(const QString &book, qint64 done, qint64 total) override;
    void conversionFinished() override;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void createWidgets();
    void createFeatures();
    void createMenus();
    void createNavigator();
    void scaleWindow(double factor);
    void scheduleIdleUpdate();
    void idleUpdate();
    void createToolBar();
    // The empty state in the contact area while no book is open, the grid otherwise.
    void updateEmptyState();

    TSettings &m_settings;
    TDataStorage &m_storage;
    GroupTree &m_groups;
    IPrompt &m_prompt;
    std::unique_ptr<UserStore> m_userStore;
    std::optional<TSettings::Environment> m_environment;
    std::unique_ptr<Book> m_book;
    // Shown while a book's Jet database is converted; the window is not closed meanwhile.
    std::unique_ptr<QProgressDialog> m_conversion;
    std::unique_ptr<TRecentList> m_recent;
    CommandRegistry m_commands;
    std::vector<WindowFeature *> m_features; // children of the window
    FileCommands *m_fileCommands = nullptr;
    GroupCommands *m_groupCommands = nullptr;
    GridCommands *m_gridCommands = nullptr;
    ViewCommands *m_viewCommands = nullptr;
    PrintCommands *m_printCommands = nullptr;

    ImageList m_ilImages16;
    ImageList m_ilImages24;
    ImageList m_ilImages32;

    QWidget *m_pTop = nullptr;
    QSplitter *m_splitter = nullptr;
    PaneFrame *m_gbGroups = nullptr;
    PaneFrame *m_gbGrid = nullptr;
    TGroupTreeWidget *m_treeWidget = nullptr;
    TContactGrid *m_grid = nullptr;
    QToolBar *m_navigator = nullptr;
    QLabel *m_statusHint = nullptr;
    QLabel *m_statusHelp = nullptr;
    QMenu *m_fileMenu = nullptr;
    QMenu *m_searchMenu = nullptr;
    QMenu *m_viewMenu = nullptr;
    QMenu *m_gridMenu = nullptr;
    QMenu *m_treeMenu = nullptr;
    QMenu *m_optionsMenu = nullptr;
    QMenu *m_helpMenu = nullptr;
    QMenu *m_pmGroups = nullptr;
    QMenu *m_pmGridData = nullptr;
    QMenu *m_pmGridTitle = nullptr;
    TAboutBox *m_about = nullptr;
    bool m_idleQueued = false;
    StatusInfo *m_statusInfo = nullptr;
    PaneFocus *m_paneFocus = nullptr;
    EmptyState *m_emptyState = nullptr;
    MainToolBar *m_toolBar = nullptr;
};
