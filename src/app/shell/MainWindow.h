#pragma once

#include "app/commands/Commands.h"
#include "app/shell/ImageList.h"
#include "book/ProfileView.h"
#include "platform/FontSpec.h"
#include "platform/UserStore.h"
#include "settings/Settings.h"

#include <QMainWindow>
#include <memory>
#include <optional>

class GroupNode;
class GroupTree;
class IPrompt;
class QGroupBox;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class TAboutBox;
class TContactGrid;
class TDataStorage;
class TGroupTreeWidget;
class TProfile;
class TRecentList;
class TSettings;

// The main window: the group tree on the left, the contact grid on the right, the menus,
// the record navigator and the status bar, and the command table behind all of them.
class TfrmMainQVPhonebookWindow : public QMainWindow, public IProfileView
{
    Q_OBJECT

public:
    static constexpr const char *kTitleWithoutBook = "Quorvel Software Phonebook";

    // Loads the settings (and so the language), creates the book object and the recent
    // list and applies the stored appearance. userStore: where the recent list lives;
    // environment: where the settings come from (the program's own folder when empty).
    TfrmMainQVPhonebookWindow(TSettings &settings, TDataStorage &storage, GroupTree &groups, IPrompt &prompt,
                              std::unique_ptr<UserStore> userStore = std::make_unique<UserStore>(),
                              std::optional<TSettings::Environment> environment = std::nullopt,
                              QWidget *parent = nullptr);
    ~TfrmMainQVPhonebookWindow() override;

    TProfile &profile() const { return *m_profile; }
    TSettings &settings() const { return m_settings; }
    TDataStorage &storage() const { return m_storage; }
    CommandList &commands() { return m_commands; }
    TGroupTreeWidget *tree() const { return m_treeWidget; }
    TContactGrid *grid() const { return m_grid; }
    TRecentList *recentBooks() const { return m_recent.get(); }
    QMenu *fileMenu() const { return m_fileMenu; }
    QMenu *groupsMenu() const { return m_pmGroups; }
    QMenu *gridDataMenu() const { return m_pmGridData; }
    QMenu *gridTitleMenu() const { return m_pmGridTitle; }
    QGroupBox *treeFrame() const { return m_gbGroups; }
    QGroupBox *gridFrame() const { return m_gbGrid; }
    QToolBar *navigator() const { return m_navigator; }
    TAboutBox *aboutBox() const { return m_about; }

    // Runs a command by name as a menu or key would; false when disabled or unknown.
    bool run(const QString &command);

    // Puts the language texts on the window.
    void TranslateWindow();
    // Applies the current language to every window of the program.
    void ApplyLanguage();

    // Opens the book named on the command line, or the last used one.
    void OpenStartBook(const QStringList &arguments);

    // --- IProfileView
    void setWindowCaption(const QString &caption) override;
    void setTreeCaption(const QString &caption) override;
    void setGridCaption(const QString &caption) override;
    void setTreeEnabled(bool enabled) override;
    void setGridEnabled(bool enabled) override;
    void selectGroup(GroupNode *group) override;
    void applyGroupsSmallImages() override;
    void focusGrid() override;

    // The fields the tree's commands use.
    GroupNode *ClickedNode = nullptr;
    bool TreePopupActive = false;
    bool GroupChangeRefused = false;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void createWidgets();
    void createCommands();
    void createMenus();
    void createNavigator();
    void ApplyStoredAppearance();
    void StoreAppearance();
    void scaleWindow(double factor);
    void rebuildRecentEntries();
    void scheduleIdleUpdate();
    void updateNavigator();
    void notAvailable(const QString &command);
    // Runs an action and shows what it throws; the program goes on.
    void guarded(const std::function<void()> &action);

    // Group tree.
    void groupChange(GroupNode *node);
    bool groupChanging();
    void groupsAddNew(bool fromContextMenu);
    void groupsRename();
    void groupsDelete();
    void groupsCollapseAll();
    void groupsSmallImages();
    void dropGroup(GroupNode *dragged, GroupNode *target);
    void dropContacts(GroupNode *target);
    void treeRightPressed(const QPoint &globalPos, GroupNode *node);
    GroupNode *designatedGroup() const;

    // Grid.
    void gridOption(const QString &command);
    void gridMultiTitles();
    void columnCommand(const QString &command, const QString &field);
    void gridTitlesToggleVisibility();
    void gridDelete();
    void gridSelectAll();
    void selectFont(const QString &command);
    void closeCellEditor();

    // Book.
    void fileNew();
    void fileOpen();
    void fileSave();
    void fileSaveAs();

    bool bookOpen() const;
    bool hasRows() const;
    bool browse() const;
    bool inserting() const;
    bool cellEditor() const;

    TSettings &m_settings;
    TDataStorage &m_storage;
    GroupTree &m_groups;
    IPrompt &m_prompt;
    std::unique_ptr<UserStore> m_userStore;
    std::optional<TSettings::Environment> m_environment;
    std::unique_ptr<TProfile> m_profile;
    std::unique_ptr<TRecentList> m_recent;
    CommandList m_commands;

    ImageList m_ilImages16;
    ImageList m_ilImages24;
    ImageList m_ilImages32;

    QWidget *m_pTop = nullptr;
    QSplitter *m_splitter = nullptr;
    QGroupBox *m_gbGroups = nullptr;
    QGroupBox *m_gbGrid = nullptr;
    TGroupTreeWidget *m_treeWidget = nullptr;
    TContactGrid *m_grid = nullptr;
    QToolBar *m_navigator = nullptr;
    QList<QAction *> m_navigatorButtons;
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
    QAction *m_recentSeparator = nullptr;
    QList<QAction *> m_recentEntries;
    TAboutBox *m_about = nullptr;
    // The grid's fonts as they are kept in the font files.
    FontSpec m_gridFont{QStringLiteral("Arial Narrow"), -17};
    FontSpec m_titleFont{QStringLiteral("Arial Narrow"), -19};
    bool m_idleQueued = false;
    bool m_fromContextMenu = false;
};
