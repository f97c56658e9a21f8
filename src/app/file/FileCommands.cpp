/*
 * Registers the book file commands and carries them out: new from the template, open, close, save
 * and save-as, each inside the window's guarded call. That call pairs a failure kind with the book
 * or file name. Open and save show a busy message for the time of the work. Dialog titles come
 * from the commands' own captions with the accelerator and trailing dots removed. attachRecentList
 * builds menu entries for the recent books after a separator it inserts once, rebuilds them each
 * time the list changes, and refreshes their enabled state each time the File menu opens.
 */
#include "app/file/FileCommands.h"

#include "app/groups/GroupTreeWidget.h"
#include "app/shell/MainWindow.h"
#include "app/shell/StatusInfo.h"
#include "book/Book.h"
#include "book/DataStorage.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "settings/RecentList.h"
#include "streams/GroupTree.h"

#include <QFileInfo>
#include <QMenu>

void FileCommands::registerCommands(CommandRegistry &c)
{
    // One enabling rule shared by close, save and save-as: each needs an open book.
    auto book = [this] { return w.bookOpen(); };
    c.add({CommandId::FileNew, 2, {}, [this] { fileNew(); }});
    c.add({CommandId::FileOpen, 3, {}, [this] { fileOpen(); }});
    c.add({CommandId::FileClose, -1, book,
           [this] { w.guarded(Failures::BookNotClosed, {w.bookName()}, [this] { w.book().Close(); }); }});
    c.add({CommandId::FileSave, 4, book, [this] { fileSave(); }});
    c.add({CommandId::FileSaveAs, -1, book, [this] { fileSaveAs(); }});
    c.add({CommandId::FileExit, 1, {}, [this] { w.close(); }});
}

QString FileCommands::busyText(const char *key, const QString &path) const
{
    return w.settings().Language.Format(QLatin1String(key), {QFileInfo(path).fileName()});
}

// A dialog's title is its command's caption without the accelerator and the dots.
QString FileCommands::dialogTitle(CommandId id) const
{
    // For example, "&Open..." becomes "Open": the ampersand is removed, every trailing dot is
    // chopped, and spaces are trimmed.
    QString caption = w.commands()[id]->caption();
    caption.remove(QLatin1Char('&'));
    while (caption.endsWith(QLatin1Char('.')))
        caption.chop(1);
    return caption.trimmed();
}

QString FileCommands::dialogFolder() const
{
    return Paths::bookDialogFolder(w.settings().LastUsedProfile);
}

void FileCommands::fileNew()
{
    // Opening a missing file is silently refused; a missing template needs saying.
    const QString templatePath = w.settings().Files.templateBook();
    // The template is checked before the guarded call. A missing file gets its own message, with
    // the path in the details and a built-in English text when the language has none.
    if (!QFileInfo::exists(templatePath)) {
        const QString text = w.settings().Language.Text(QStringLiteral("NewBookTemplateMissing"));
        w.prompt().error(text.isEmpty()
                             ? QStringLiteral("A new book cannot be started: the template for new books is missing.")
                             : text,
                         QStringLiteral("Missing file: %1").arg(templatePath));
        return;
    }
    w.guarded(Failures::BookNotStarted, [this] {
        Book &book = w.book();
        // When NewBook returns false, nothing more is done and the book is not marked clean.
        if (!book.NewBook())
            return;
        // The first group gets the language's default name, is selected and focused, and is opened
        // for renaming so the user can type the name at once.
        if (GroupNode *first = w.groups().groupAtPosition(0)) {
            w.storage().RenameGroup(first, w.settings().Language.Text(QStringLiteral("NewGroup")));
            w.tree()->selectGroup(first);
            w.tree()->setFocus();
            w.tree()->editGroupName(first);
        }
        // Naming and showing the first group is part of making the book, not a change.
        book.MarkClean();
    });
}

void FileCommands::fileOpen()
{
    const QString path =
        w.prompt().openFileName(dialogTitle(CommandId::FileOpen), Book::BookFileFilter, dialogFolder());
    if (path.isEmpty())
        return;
    w.guarded(Failures::BookNotOpened, {path}, [&] {
        BusyMessage busy(w, busyText("BusyOpening", path));
        w.book().Open(path);
    });
}

void FileCommands::fileSave()
{
    // A book that has never been saved has no file to write to, so saving goes to Save As and its
    // dialog.
    if (w.book().FileName != Book::UnnamedName)
        w.guarded(Failures::BookNotSaved, {w.bookName()}, [this] {
            BusyMessage busy(w, busyText("BusySaving", w.book().FileName));
            w.book().Save(w.book().FileName);
        });
    else
        w.run(CommandId::FileSaveAs);
}

void FileCommands::fileSaveAs()
{
    // The dialog receives the filter index through the pointer and may change it.
    int filter = 1;
    const QString path = w.prompt().saveFileName(dialogTitle(CommandId::FileSaveAs), Book::BookFileFilter,
                                                 dialogFolder(), QStringLiteral("book"), &filter);
    if (path.isEmpty())
        return;
    w.guarded(Failures::BookNotSaved, {QFileInfo(path).fileName()}, [&] {
        BusyMessage busy(w, busyText("BusySaving", path));
        w.book().Save(path);
    });
}

void FileCommands::attachRecentList()
{
    TRecentList *recent = w.recentBooks();
    connect(recent, &TRecentList::changed, this, &FileCommands::rebuildRecentEntries);
    rebuildRecentEntries();
    // Books can vanish while the program runs: the entries' state is checked on opening.
    connect(w.fileMenu(), &QMenu::aboutToShow, this, [this] {
        // Each entry's enabled state is copied from the list by the same index used to build the
        // entries.
        for (int i = 0; i < m_recentEntries.size(); ++i)
            m_recentEntries[i]->setEnabled(w.recentBooks()->IsEnabled(i));
    });
}

void FileCommands::rebuildRecentEntries()
{
    QMenu *menu = w.fileMenu();
    TRecentList *recent = w.recentBooks();
    // Old entries are removed from the menu and deleted before the new ones are built; the
    // separator is kept.
    for (QAction *a : m_recentEntries)
        menu->removeAction(a);
    qDeleteAll(m_recentEntries);
    m_recentEntries.clear();
    // The separator is created only on the first build. Every later build reuses its position as
    // the anchor for the entries.
    if (!m_recentSeparator) {
        const QList<QAction *> actions = menu->actions();
        m_recentSeparator = new QAction(menu);
        m_recentSeparator->setSeparator(true);
        // The list's place counts the menu's entries without the import, which came later.
        menu->insertAction(actions.value(TRecentList::kMenuPosition + 1), m_recentSeparator);
    }
    const QList<QAction *> actions = menu->actions();
    // The action after the separator, or null when the separator is last; a null target makes
    // insertAction append at the end of the menu.
    QAction *before = actions.value(actions.indexOf(m_recentSeparator) + 1);
    for (int i = 0; i < recent->Count(); ++i) {
        auto *entry = new QAction(menu);
        // Ampersands in a path are shown, not taken as accelerators.
        QString caption = recent->MenuCaption(i);
        // Only the part after the first blank is escaped. "1 C:\A&B.book" becomes "1
        // C:\A&&B.book". With no blank, indexOf gives -1, the left part is empty and the whole
        // caption is escaped.
        const qsizetype blank = caption.indexOf(QLatin1Char(' '));
        caption = caption.left(blank + 1) + caption.mid(blank + 1).replace(QLatin1Char('&'), QStringLiteral("&&"));
        entry->setText(caption);
        entry->setToolTip(recent->Path(i));
        entry->setStatusTip(recent->Path(i));
        entry->setVisible(recent->IsVisible(i));
        entry->setEnabled(recent->IsEnabled(i));
        // The index is captured by value. Entries are rebuilt on every change of the list, so an
        // entry's index always matches the list it was built from.
        connect(entry, &QAction::triggered, this, [this, i] {
            w.guarded(Failures::BookNotOpened, {w.recentBooks()->Path(i)}, [this, i] {
                BusyMessage busy(w, busyText("BusyOpening", w.recentBooks()->Path(i)));
                w.recentBooks()->Choose(i);
            });
        });
        menu->insertAction(before, entry);
        m_recentEntries.append(entry);
    }
    // The separator is shown or hidden as the list says, whatever the number of entries.
    m_recentSeparator->setVisible(recent->SeparatorVisible());
}
