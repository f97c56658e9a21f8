/*
 * Registers the grid's commands and routes them to the grid widget and the data storage. Option
 * commands pass their checked state to the grid. Column commands show or hide a column and then
 * store the grid layout. Delete asks before it removes contacts, and the navigator steps run
 * inside guarded calls that report failures. connectWindow wires the grid back to the window:
 * requested commands run by id, grid errors become plain-text prompts, and column visibility
 * changes update the menu's checkmarks.
 */
#include "app/grid/GridCommands.h"

#include "app/grid/ColumnCommands.h"
#include "app/grid/ContactGrid.h"
#include "app/shell/MainWindow.h"
#include "book/DataStorage.h"
#include "book/Query.h"
#include "book/SchemaNames.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

namespace {

// Field names match case-insensitively, and the first matching column command wins; null when
// there is none.
const ColumnCommand *columnOfField(const QString &field)
{
    for (const ColumnCommand &c : kColumnCommands)
        if (field.compare(QLatin1String(c.field), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

} // namespace

void GridCommands::registerCommands(CommandRegistry &c)
{
    for (CommandId id : {CommandId::GridShowTitle, CommandId::GridShowVertLines, CommandId::GridShowHorLines,
                         CommandId::GridShowIndicator})
        c.add({id, -1, {}, [this, id] { option(id); }, true});
    c.add({CommandId::GridMultiTitles, -1, {}, [this] { multiTitles(); }, true});

    // Shared by delete and select all: an enabled grid with rows and no cell editor open.
    auto rowsWithoutEditor = [this] { return w.grid()->isEnabled() && !w.cellEditor() && w.hasRows(); };
    // Del deletes only while no row is being edited; the menu entry and the navigator's
    // button follow the enabling rule alone.
    c.add({CommandId::GridDelete, 7, [=, this] { return rowsWithoutEditor() && !w.inserting(); },
           [this] { deleteContacts(); }, false, [this] { return w.browse(); }});
    c.add({CommandId::GridSelectAll, 8, rowsWithoutEditor, [this] { w.grid()->selectAll(); }});
    // The grid as the window's focus, not the application's: the find dialog runs this to
    // show a hidden column it matched in while the dialog itself is the active window.
    c.add({CommandId::GridTitlesToggleVisibility, -1, [this] { return w.focusWidget() == w.grid() && !w.cellEditor(); },
           [this] { toggleCurrentColumn(); }});
    for (const ColumnCommand &column : kColumnCommands) {
        const QString field = QLatin1String(column.field);
        const CommandId id = column.id;
        // field and id are copied into each lambda, and the checked state is read when the command
        // runs, so each column command shows or hides only its own column.
        c.add({id, -1, {}, [this, field, id] { showColumn(field, w.commands().isChecked(id)); }, true});
    }

    auto rowsShown = [this] { return w.hasRows() && w.grid()->isEnabled(); };
    // Post and cancel are enabled only while the contacts dataset is open and in editing.
    auto editing = [this] { return w.storage().contacts().isOpen() && w.storage().contacts().isEditing(); };
    // Moving away from a row being edited saves it first.
    c.add({CommandId::NavigatorFirst, -1, rowsShown, [this] { rowStep([this] { w.storage().contacts().first(); }); }});
    c.add({CommandId::NavigatorLast, -1, rowsShown, [this] { rowStep([this] { w.storage().contacts().last(); }); }});
    c.add({CommandId::NavigatorPost, -1, editing, [this] { rowStep([this] { w.storage().contacts().post(); }); }});
    c.add({CommandId::NavigatorCancel, -1, editing, [this] { cancelRow(); }});
}

void GridCommands::connectWindow()
{
    TContactGrid *grid = w.grid();
    // The grid asks for commands by id, and the window runs them.
    connect(grid, &TContactGrid::commandRequested, this, [this](CommandId id) { w.run(id); });
    connect(grid, &TContactGrid::errorOccurred, this, &GridCommands::gridFailed);
    connect(w.grid(), &TContactGrid::columnVisibilityChanged, this, &GridCommands::columnVisibilityChanged);
    connect(w.gridTitleMenu(), &QMenu::aboutToShow, this, &GridCommands::syncColumnMarks);
    // The subscriber id column's command stays registered but does not appear.
    w.commands()[CommandId::GridTitlesShowSubscriber_id]->setVisible(false);
}

void GridCommands::translate()
{
    const TLanguage &lang = w.settings().Language;
    // Each column caption is ": " followed by the translated text of the column's language key.
    for (const ColumnCommand &column : kColumnCommands)
        w.commands()[column.id]->setCaption(QStringLiteral(": ") + lang.Text(QLatin1String(column.languageKey)));
}

void GridCommands::option(CommandId id)
{
    // The command's checked state is the value the option takes.
    const bool on = w.commands().isChecked(id);
    TContactGrid *grid = w.grid();
    switch (id) {
    case CommandId::GridShowTitle:
        grid->setTitleShown(on);
        break;
    case CommandId::GridShowIndicator:
        grid->setIndicatorShown(on);
        break;
    case CommandId::GridShowVertLines:
        grid->setVerticalLines(on);
        break;
    case CommandId::GridShowHorLines:
        grid->setHorizontalLines(on);
        break;
    // Ids other than the four options do nothing here.
    default:
        break;
    }
}

void GridCommands::multiTitles()
{
    const bool on = w.commands().isChecked(CommandId::GridMultiTitles);
    // The setting is stored whether or not a book is open.
    w.settings().Appearance.GridMultiTitles = on;
    TDataStorage &storage = w.storage();
    // The layout is kept per title kind: the old kind's layout is stored before the
    // grid switches, and the new kind's captions and layout are set up at once.
    if (w.bookOpen() && storage.contacts().isOpen()) {
        // The order matters: the old title kind's layout is saved, the grid switches, and then the
        // new kind's columns are set up; any failure is reported as the contact list not being
        // shown.
        w.guarded(Failures::ContactListNotShown, [&] {
            storage.SaveGridLayout();
            w.grid()->setMultiTitles(on);
            storage.SetupGridColumns();
        });
    } else {
        // With no open book there is no layout to save, so only the grid switches.
        w.grid()->setMultiTitles(on);
    }
}

void GridCommands::showColumn(const QString &field, bool visible)
{
    const int column = w.grid()->columnOfField(field);
    // A field the grid has no column for changes nothing.
    if (column < 0)
        return;
    w.grid()->setColumnVisible(column, visible);
    // Every visibility change stores the layout; a failure is reported as a failed command.
    w.guarded(Failures::CommandFailed, [this] { w.storage().SaveGridLayout(); });
}

void GridCommands::toggleCurrentColumn()
{
    TContactGrid *grid = w.grid();
    const int column = grid->currentColumn();
    // With no current column there is nothing to toggle.
    if (column < 0)
        return;
    grid->setColumnVisible(column, !grid->columnVisible(column));
    w.guarded(Failures::CommandFailed, [this] { w.storage().SaveGridLayout(); });
}

void GridCommands::columnVisibilityChanged(const QString &field, bool visible)
{
    // Fields without a column command are ignored.
    if (const ColumnCommand *column = columnOfField(field))
        w.commands()[column->id]->setChecked(visible);
}

void GridCommands::syncColumnMarks()
{
    for (const ColumnCommand &column : kColumnCommands) {
        const int c = w.grid()->columnOfField(QLatin1String(column.field));
        // A field the grid lacks shows unchecked.
        w.commands()[column.id]->setChecked(c >= 0 && w.grid()->columnVisible(c));
    }
}

void GridCommands::deleteContacts()
{
    // Selected rows name their contacts (each once however many of its rows are
    // selected); a block or everything gives way to the current row's contact.
    QList<qint64> ids;
    // selectedContactIds skips rows without a contact, so even a Rows selection can yield no ids
    // and fall back to the current contact.
    if (w.grid()->gridSelection().kind == GridSelectionKind::Rows)
        ids = w.grid()->selectedContactIds();
    if (ids.isEmpty())
        ids.append(w.storage().currentContactId());
    // Any answer but Ok leaves the contacts untouched.
    if (w.prompt().okCancel(deletePrompt(ids)) != IPrompt::Answer::Ok)
        return;
    w.guarded(Failures::ContactsNotDeleted, [&] { w.storage().DeleteContactsAndRefresh(ids); });
}

QString GridCommands::deletePrompt(const QList<qint64> &ids) const
{
    // The question names the contact, or says how many, so the user knows what goes.
    const TLanguage &lang = w.settings().Language;
    // Only a single id is named. For example, one id whose name is empty falls through to the
    // generic prompt, and three ids use the counting prompt with 3 when the language has it.
    const QString name = ids.size() == 1 ? contactName(ids.first()) : QString();
    if (ids.size() == 1 && !name.isEmpty() && lang.Contains(QStringLiteral("DeleteContactPrompt")))
        return lang.Format(QStringLiteral("DeleteContactPrompt"), {name});
    if (ids.size() > 1 && lang.Contains(QStringLiteral("DeleteContactsPrompt")))
        return lang.Format(QStringLiteral("DeleteContactsPrompt"), {qint64(ids.size())});
    return lang.Text(QStringLiteral("DeleteRecordDialogPrompt"));
}

QString GridCommands::contactName(qint64 id) const
{
    const Query &contacts = w.storage().contacts();
    const int field = contacts.fieldByName(BookColumn::Name).index();
    // The current contact is read from the current record; recNo counts from 1, hence the minus
    // one.
    if (w.storage().currentContactId() == id)
        return contacts.value(contacts.recNo() - 1, field).toString().trimmed();
    const QList<qint64> &map = w.storage().rowMap();
    // Entry r of the row map belongs to dataset row r - 1, so entry 0 is skipped; map[3] == id
    // reads dataset row 2.
    for (qsizetype row = 1; row < map.size(); ++row)
        if (map[row] == id)
            return contacts.value(int(row - 1), field).toString().trimmed();
    return {};
}

void GridCommands::rowStep(const std::function<void()> &step)
{
    // A failure names the current contact as the one not saved.
    w.guarded(Failures::ContactNotSaved, {w.currentContactName()}, step);
}

void GridCommands::gridFailed(const QString &reason, GridFailure what, const QString &fieldName)
{
    const TLanguage &language = w.settings().Language;
    QString text;
    switch (what) {
    case GridFailure::SaveRow:
        text = PlainText(language, Failures::ContactNotSaved, {w.currentContactName()});
        break;
    case GridFailure::EnterValue: {
        // The column as its plain title names it (not the multi-level "Phone|Note").
        const QString title = language.Text(fieldName);
        // Without a translation for the field, the raw field name is used.
        text = PlainText(language, Failures::ValueNotEntered, {title.isEmpty() ? fieldName : title});
        break;
    }
    case GridFailure::ShowRows:
        text = PlainText(language, Failures::ContactListNotShown);
        break;
    }
    // The plain text is the message, and the grid's reason goes along as the detail.
    w.prompt().error(text, reason);
}

void GridCommands::cancelRow()
{
    w.guarded(Failures::ChangesNotUndone, [this] {
        TContactGrid *grid = w.grid();
        // The cell editor takes Escape as "close without keeping the text".
        if (grid->isEditorOpen())
            if (QWidget *editor = QApplication::focusWidget(); editor && grid->isAncestorOf(editor)) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(editor, &escape);
            }
        w.storage().contacts().cancel();
    });
}
