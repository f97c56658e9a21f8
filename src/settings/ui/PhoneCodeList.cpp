/*
 * Lists one item per SMS gateway, the code as the item text and the other five fields under user
 * data roles. Sorting is on and ordered by code ignoring case, so a row can move whenever a code
 * changes; callers must take rows back from these methods rather than keep them. In-place code
 * edits pass through CodeDelegate to commitCode, which checks the code, silently drops an empty
 * one, reports others through refuseCode later, and otherwise sets it, sorts and emits codeEdited.
 * keyPressEvent opens the editor for digits and Backspace and swallows other typed characters.
 */
#include "settings/ui/PhoneCodeList.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

// The five fields ride on the entry under these roles.
enum Role {
    // Starting above Qt::UserRole keeps these clear of roles Qt uses itself.
    UrlRole = Qt::UserRole + 1,
    CopyRole,
    PrefixRole,
    FromRole,
    ToRole,
};

// Ordered by code text, letter case ignored.
class CodeItem : public QListWidgetItem
{
public:
    using QListWidgetItem::QListWidgetItem;
    bool operator<(const QListWidgetItem &other) const override
    {
        // Used by sortItems and by sorted insertion; "a1" and "A1" compare equal, so neither comes
        // first.
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }
};

} // namespace

// The in-place editor: the code is checked before it replaces the entry's.
class TPhoneCodeList::CodeDelegate : public QStyledItemDelegate
{
public:
    explicit CodeDelegate(TPhoneCodeList *list) : QStyledItemDelegate(list), m_list(list) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        editor->setObjectName(QStringLiteral("lvPhoneCodesEditor"));
        return editor;
    }

    // Nothing is written to the model here; commitCode decides whether the typed code is taken.
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            m_list->commitCode(index, line->text());
    }

private:
    TPhoneCodeList *m_list;
};

TPhoneCodeList::TPhoneCodeList(QWidget *parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("lvPhoneCodes"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    // With sorting on, addItem and each sortItems call can change every row index.
    setSortingEnabled(true);
    setItemDelegate(new CodeDelegate(this));
}

int TPhoneCodeList::addEntry(const TSMSGateEntry &entry)
{
    // Flagged editable so editItem and the edit triggers can open the code editor on it.
    auto *item = new CodeItem;
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    addItem(item); // placed by its code: the list is sorted
    const int at = row(item);
    setEntry(at, entry);
    // The row is read again because setEntry sorts after setting the code: adding "999" to "1",
    // "2" first lands at row 0 with empty text, then ends at row 2.
    return row(item);
}

TSMSGateEntry TPhoneCodeList::entry(int at) const
{
    TSMSGateEntry e;
    const QListWidgetItem *it = item(at);
    // A row out of range gives an entry with every field empty.
    if (!it)
        return e;
    e.Code = it->text();
    e.URL = it->data(UrlRole).toString();
    e.CopyFlag = it->data(CopyRole).toString();
    e.Prefix = it->data(PrefixRole).toString();
    e.DigitsFrom = it->data(FromRole).toString();
    e.DigitsTo = it->data(ToRole).toString();
    return e;
}

void TPhoneCodeList::setEntry(int at, const TSMSGateEntry &e)
{
    QListWidgetItem *it = item(at);
    if (!it)
        return;
    it->setData(UrlRole, e.URL);
    it->setData(CopyRole, e.CopyFlag);
    it->setData(PrefixRole, e.Prefix);
    it->setData(FromRole, e.DigitsFrom);
    it->setData(ToRole, e.DigitsTo);
    // Sorts only when the code really changes; after that the row passed in may name a different
    // item.
    if (it->text() != e.Code) {
        it->setText(e.Code);
        sortItems();
    }
}

QList<TSMSGateEntry> TPhoneCodeList::entries() const
{
    QList<TSMSGateEntry> list;
    for (int i = 0; i < count(); ++i)
        list.append(entry(i));
    return list;
}

int TPhoneCodeList::selectedRow() const
{
    const QList<QListWidgetItem *> selected = selectedItems();
    // Single selection, so the first selected item is the only one.
    return selected.isEmpty() ? -1 : row(selected.first());
}

void TPhoneCodeList::selectRow(int at)
{
    // Out of range clears both selection and current item, which emits itemSelectionChanged so the
    // dialog disables the gateway fields.
    if (at < 0 || at >= count()) {
        clearSelection();
        setCurrentItem(nullptr);
        return;
    }
    setCurrentRow(at, QItemSelectionModel::ClearAndSelect);
    scrollToItem(item(at));
}

void TPhoneCodeList::editCode(int at)
{
    if (QListWidgetItem *it = item(at)) {
        setCurrentItem(it);
        scrollToItem(it);
        editItem(it);
    }
}

QLineEdit *TPhoneCodeList::codeEditor() const
{
    // While editing, the widget on the current index is the open editor.
    return isEditingCode() ? qobject_cast<QLineEdit *>(indexWidget(currentIndex())) : nullptr;
}

void TPhoneCodeList::finishEditing()
{
    if (QWidget *editor = codeEditor()) {
        // commitData routes through the delegate's setModelData, so the code gets the same check
        // as a normal edit end.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TPhoneCodeList::commitCode(const QModelIndex &index, const QString &code)
{
    QListWidgetItem *it = itemFromIndex(index);
    // An unchanged code returns early, with no sort and no codeEdited.
    if (!it || code == it->text())
        return;
    switch (CheckGateCode(code)) {
    case GateCodeProblem::None:
        break;
    case GateCodeProblem::Empty:
        return;
    default:
        // Told once the editor has gone, so a message box does not take the focus from it
        // in the middle of closing.
        if (refuseCode)
            QTimer::singleShot(0, this, [this, code] {
                if (refuseCode)
                    refuseCode(code);
            });
        return;
    }
    it->setText(code);
    sortItems();
    scrollToItem(it);
    // Emits the row after sorting, where the item now is.
    emit codeEdited(row(it));
}

void TPhoneCodeList::keyPressEvent(QKeyEvent *event)
{
    const bool modified = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const QString text = event->text();
    const bool backspace = event->key() == Qt::Key_Backspace;
    const bool typed = backspace || (!text.isEmpty() && text.front().isPrint());
    // Keys with Ctrl, Alt or Meta, keys that type nothing (arrows, Enter, F2) and every key during
    // an edit keep the standard handling.
    if (modified || !typed || state() == EditingState) {
        QListWidget::keyPressEvent(event);
        return;
    }
    const bool digit = text.size() == 1 && text.front() >= QLatin1Char('0') && text.front() <= QLatin1Char('9');
    if ((digit || backspace) && selectedRow() >= 0) {
        // The key goes on to the editor, as typing into a cell does.
        setCurrentRow(selectedRow());
        edit(currentIndex(), AnyKeyPressed, event);
    }
    // Accepted even when ignored, so a letter typed with an entry selected does nothing.
    event->accept();
}

void TPhoneCodeList::keyboardSearch(const QString &)
{
    // Typed letters do not jump between codes; digits edit the selected one.
}
