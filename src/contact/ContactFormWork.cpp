// The contact form at work: showing, the live binding of the contact's own fields, the
// keys, Save and Cancel, and the value histories.
#include "contact/ContactForm.h"

#include "book/SchemaNames.h"
#include "contact/ContactDataModel.h"
#include "contact/DataRowGrid.h"
#include "contact/DateEdit.h"
#include "platform/Error.h"
#include "platform/Prompt.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

namespace {

bool isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// --- Showing -----------------------------------------------------------------------------------

bool ContactForm::showForm()
{
    m_mode = m_storage.editMode();
    m_stateAtShow = m_book.State();
    m_began = false;
    try {
        FormShow();
    } catch (const QvError &e) {
        // Nothing is shown: what the opening command began is undone.
        Connection &c = m_storage.connection();
        try {
            m_storage.contacts().cancel();
            if (m_began && c.isOpen() && c.inTransaction())
                c.rollbackTransaction();
        } catch (...) {
        }
        m_storage.setEditMode(emIdle);
        if (m_mode == emFormAdd)
            showFailure(Failures::ContactNotStarted, {}, e.message());
        else
            showFailure(Failures::ContactNotOpened, {contactName()}, e.message());
        return false;
    }
    m_showing = true;
    qApp->installEventFilter(this);
    setWindowModality(Qt::ApplicationModal);
    // The main window scales the fonts of the widgets under it on a small screen; the form
    // was scaled for the screen already and keeps its own font.
    if (font() != m_formFont)
        setFont(m_formFont);
    // Sized for this contact's rows on the screen of the main window.
    const QWidget *over = parentWidget() ? parentWidget()->window() : this;
    if (const QScreen *screen = over->screen())
        fitInto(screen->availableGeometry());
    show();
    activateWindow();
    raise();
    m_edtName->setFocus();
    return true;
}

void ContactForm::FormShow()
{
    Query &contacts = m_storage.contacts();
    Query &data = m_storage.contactData();
    m_contactId = contacts.fieldByName(BookJoin::ContactId).asInteger();
    m_storage.connection().beginTransaction();
    m_began = true;
    data.close();
    data.setParameter(QStringLiteral("pSubscriber_id"), contacts.fieldByName(BookJoin::ContactId).value());
    data.open();
    m_rowsAtShow = data.recordCount();
    // The form always shows phone numbers through the mask, whatever the grid does.
    data.fieldByName(BookColumn::Phone).setEditMask(m_settings.PhoneMask);
    data.fieldByName(BookColumn::Icq).setEditMask(m_settings.ICQMask);
    // The widths as the contact's numbers need them.
    setColumnWidths();
    loadContactControls();
    for (DataRowGrid *grid : std::as_const(m_grids))
        grid->setCurrentIndex({});
}

// Puts the contact row's name, note and date into their controls.
void ContactForm::loadContactControls()
{
    const Query &contacts = m_storage.contacts();
    m_loading = true;
    m_edtName->setPlainText(contacts.fieldByName(BookColumn::Name).asString());
    m_edtNote->setPlainText(contacts.fieldByName(BookColumn::Note).asString());
    m_date->setDate(contacts.fieldByName(BookColumn::Datefield).asDateTime().date());
    markDate(true);
    m_loading = false;
    m_noteAtFocus = m_edtNote->toPlainText();
    m_btnSave->setEnabled(!m_edtName->toPlainText().isEmpty());
}

// --- The contact's own fields --------------------------------------------------------------------

// The module goes back to idle after every post of the contact query; while the form is
// shown its own mode stands, so no post of the contact re-reads the contact list under it.
void ContactForm::restoreMode()
{
    if (m_showing && m_storage.editMode() != m_mode)
        m_storage.setEditMode(m_mode);
}

void ContactForm::edtNameChange()
{
    m_btnSave->setEnabled(!m_edtName->toPlainText().isEmpty());
    contactTextChanged(BookColumn::Name, m_edtName->toPlainText());
}

void ContactForm::contactTextChanged(const QString &field, const QString &text)
{
    if (m_loading || !m_showing)
        return;
    try {
        Query &contacts = m_storage.contacts();
        restoreMode();
        if (!contacts.isEditing())
            contacts.edit();
        contacts.fieldByName(field).setValue(text.isEmpty() ? QVariant() : QVariant(text));
    } catch (const QvSilentAbort &) {
    } catch (const QvError &e) {
        valueRefused(field, e.message());
    }
}

// Writes the date field from its edit. A text that is no date stays in the edit; with
// report, the user is told and the focus goes there.
bool ContactForm::storeDate(bool report)
{
    if (!m_date->isDirty())
        return true;
    QDate date;
    const DateEdit::Parsed parsed = m_date->parse(&date);
    if (parsed == DateEdit::Parsed::Invalid) {
        if (report) {
            showError(m_settings.Language.Format(QStringLiteral("InvalidDateMessage"),
                                                 {m_date->text().trimmed(), DateEdit::exampleText()}));
            m_date->lineEdit()->setFocus();
            m_date->lineEdit()->selectAll();
        }
        return false;
    }
    try {
        Query &contacts = m_storage.contacts();
        restoreMode();
        if (!contacts.isEditing())
            contacts.edit();
        Field &field = contacts.fieldByName(BookColumn::Datefield);
        if (parsed == DateEdit::Parsed::Empty)
            field.setNull();
        else
            field.setValue(QDateTime(date, QTime(0, 0)));
        m_date->setDate(parsed == DateEdit::Parsed::Empty ? QDate() : date);
    } catch (const QvError &e) {
        if (report)
            valueRefused(BookColumn::Datefield, e.message());
        return false;
    }
    return true;
}

// The note goes into its value history when the user changed it (the edit writes it on
// leaving, and at Save).
void ContactForm::recordNote()
{
    const QString text = m_edtNote->toPlainText();
    if (text != m_noteAtFocus)
        m_histories.list(TValueHistories::SubscribersNote).add(text);
    m_noteAtFocus = text;
}

// A date that is no date is shown in red. A palette rather than a style sheet: taking a
// style sheet off again leaves the edit in the application's font instead of the form's.
void ContactForm::markDate(bool ok)
{
    QLineEdit *edit = m_date->lineEdit();
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, ok ? this->palette().color(QPalette::Text) : QColor(Qt::red));
    edit->setPalette(palette);
}

bool ContactForm::contactPending() const
{
    const Query &contacts = m_storage.contacts();
    return (contacts.isEditing() && contacts.isModified()) || m_date->isDirty();
}

void ContactForm::undoContactChanges()
{
    Query &contacts = m_storage.contacts();
    if (contacts.state() == DataSetState::Edit) {
        contacts.cancel();
        restoreMode();
    } else if (contacts.state() == DataSetState::Insert) {
        // A new contact keeps its row; what was typed into it goes.
        for (QLatin1StringView name : {BookColumn::Name, BookColumn::Note, BookColumn::Datefield})
            contacts.fieldByName(name).setNull();
    }
    loadContactControls();
}

// --- Keys ------------------------------------------------------------------------------------

bool ContactForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edtNote) {
        if (event->type() == QEvent::FocusIn)
            m_noteAtFocus = m_edtNote->toPlainText();
        else if (event->type() == QEvent::FocusOut && m_showing)
            recordNote();
    } else if (watched == m_date->lineEdit() && event->type() == QEvent::FocusOut && m_showing) {
        // A wrong date is said at Save; until then it stays as typed, marked.
        markDate(storeDate(false));
    }
    if (event->type() == QEvent::KeyPress && m_showing && !m_ending) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == this && keyDown(static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// FormKeyDown: the form sees every key before the focused control. True: consumed.
bool ContactForm::keyDown(QKeyEvent *key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (isEnterKey(key->key())) {
        if (!m_btnSave->isEnabled())
            return false;
        if ((mods & Qt::ControlModifier) || !m_storage.contactData().isEditing()) {
            btnSaveClick();
            return true;
        }
        return false; // in a grid it moves on to the next cell
    }
    if (key->key() == Qt::Key_Escape && mods == Qt::NoModifier)
        return escapeKey();
    return false;
}

bool ContactForm::escapeKey()
{
    const Query &data = m_storage.contactData();
    const bool dataPending = data.isEditing() && data.isModified();
    QWidget *focus = QApplication::focusWidget();
    const bool inNameOrNote = focus == m_edtName || focus == m_edtNote;
    if (!contactPending() && !dataPending) {
        cancelEdit();
        return true;
    }
    if (m_mode == emFormAdd && (!m_btnSave->isEnabled() || data.recordCount() == 0)) {
        cancelEdit();
        return true;
    }
    if (!data.isEditing() && !inNameOrNote) {
        cancelEdit();
        return true;
    }
    if (contactPending() && inNameOrNote) {
        try {
            undoContactChanges();
        } catch (const QvError &e) {
            showFailure(Failures::ChangesNotUndone, {}, e.message());
        }
        return true;
    }
    // A data row being edited: the grid undoes that row's changes.
    return false;
}

// --- Save and Cancel ---------------------------------------------------------------------------

void ContactForm::commitGridEditors()
{
    for (DataRowGrid *grid : std::as_const(m_grids))
        grid->commitEditor();
}

void ContactForm::btnSaveClick()
{
    if (!m_showing || m_ending || !m_btnSave->isEnabled())
        return;
    commitGridEditors();
    if (!storeDate(true))
        return;
    recordNote();
    Query &contacts = m_storage.contacts();
    Query &data = m_storage.contactData();
    try {
        restoreMode();
        // Saving leaves the grids: a new row nobody typed into goes, as it does when the
        // focus leaves its grid.
        if (data.state() == DataSetState::Insert && !data.isModified())
            data.cancel();
        // Every saved contact has a data row (the contact list joins contacts to them).
        if (data.recordCount() == 0 && !data.isEditing())
            data.append();
        if (contacts.isEditing() && (contacts.isModified() || contacts.state() == DataSetState::Insert))
            contacts.post();
        restoreMode();
        if (data.isEditing())
            data.post();
        restoreMode();
        ensureMainRow();
        m_storage.connection().commitTransaction();
    } catch (const QvSilentAbort &) {
        restoreMode();
        return; // the data module said why
    } catch (const QvError &e) {
        // Nothing is half-saved: the transaction stays open, so the user can put it right
        // and save again, or cancel it all.
        restoreMode();
        showFailure(Failures::FormNotSaved, {m_edtName->toPlainText().trimmed()}, e.message());
        return;
    }
    finishSave(m_contactId);
    end(QDialog::Accepted);
}

// A contact whose main row was deleted in the form would vanish from a collapsed list:
// its first row becomes the main one.
void ContactForm::ensureMainRow()
{
    Query &data = m_storage.contactData();
    if (data.isEmpty())
        return;
    const int isMain = data.fieldByName(BookColumn::IsMain).index();
    for (int r = 0; r < data.recordCount(); ++r)
        if (data.value(r, isMain).toBool())
            return;
    data.first();
    data.edit();
    data.fieldByName(BookColumn::IsMain).setValue(true);
    data.post();
}

void ContactForm::finishSave(qint64 contactId)
{
    Query &contacts = m_storage.contacts();
    try {
        m_rowsAtSave = m_storage.contactData().recordCount();
        m_storage.RefreshContacts();
        if (m_rowsAtSave != m_rowsAtShow) {
            // How the grid shows the contact's rows: one row, or several collapsed when it
            // had at most one before.
            QVariant value;
            if (m_rowsAtSave == 1)
                value = 0;
            else if (m_rowsAtShow <= 1)
                value = -1;
            if (value.isValid() && contacts.locate(BookJoin::ContactId, contactId)) {
                m_storage.setEditMode(m_mode);
                contacts.edit();
                contacts.fieldByName(BookColumn::ExpandValue).setValue(value);
                contacts.post();
            }
        }
        m_storage.setEditMode(emIdle);
        m_book.DataChanged();
        m_storage.RefreshContacts();
        // The saved contact is the current one in the list.
        if (contacts.isOpen())
            contacts.locate(BookJoin::ContactId, contactId);
    } catch (const QvSilentAbort &) {
    } catch (const QvError &e) {
        showFailure(Failures::ContactListNotShown, {}, e.message());
    }
    m_storage.setEditMode(emIdle);
}

void ContactForm::cancelEdit()
{
    if (!m_showing || m_ending)
        return;
    // What the editors hold is dropped with everything else.
    for (DataRowGrid *grid : std::as_const(m_grids))
        grid->discardEditor();
    Query &contacts = m_storage.contacts();
    Query &data = m_storage.contactData();
    Connection &connection = m_storage.connection();
    try {
        contacts.cancel();
    } catch (const QvError &) {
    }
    try {
        data.cancel();
    } catch (const QvError &) {
    }
    m_storage.setEditMode(emIdle);
    try {
        if (connection.isOpen() && connection.inTransaction())
            connection.rollbackTransaction();
        m_storage.RefreshContacts();
        if (data.isOpen())
            data.requery();
    } catch (const QvError &e) {
        showFailure(Failures::ContactListNotShown, {}, e.message());
    }
    // Everything was rolled back: the book is as it was when the form opened.
    if (m_book.State() != m_stateAtShow && m_stateAtShow != bsModified) {
        m_book.MarkClean();
        if (m_stateAtShow == bsViewChanged)
            m_book.ViewChanged();
    }
    end(QDialog::Rejected);
}

void ContactForm::end(int result)
{
    m_ending = true;
    qApp->removeEventFilter(this);
    m_showing = false;
    done(result);
    m_ending = false;
}

void ContactForm::closeEvent(QCloseEvent *event)
{
    if (m_ending || !m_showing)
        event->accept();
    else
        event->ignore(); // no close box: Save or Cancel
}

void ContactForm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    SaveMRUs();
}

void ContactForm::showError(const QString &message)
{
    m_prompt.error(message);
}

void ContactForm::showFailure(const FailureText &failure, const QList<FormatArg> &args, const QString &reason)
{
    m_prompt.error(PlainText(m_settings.Language, failure, args), reason);
}

void ContactForm::valueRefused(const QString &fieldName, const QString &reason)
{
    // The column's title as the language names it ("Phone note"), else the field itself.
    const QString title = m_settings.Language.Text(fieldName);
    showFailure(Failures::ValueNotEntered, {title.isEmpty() ? fieldName : title}, reason);
}

QString ContactForm::contactName() const
{
    const Field *name = m_storage.contacts().findField(BookColumn::Name);
    return name ? name->asString().trimmed() : QString();
}

bool ContactForm::confirmRowDelete()
{
    return m_prompt.okCancel(m_settings.Language.Text(QStringLiteral("DeleteDataRowPrompt"))) == IPrompt::Answer::Ok;
}

// --- Value histories ---------------------------------------------------------------------------

void ContactForm::LoadMRUs()
{
    m_histories.LoadMRUs(m_settings.Appearance.UseMRUs);
}

void ContactForm::SaveMRUs()
{
    m_histories.SaveMRUs();
}

void ContactForm::ClearMRUs()
{
    m_histories.ClearMRUs();
}
