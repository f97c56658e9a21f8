/*
 * Registers the contact commands with their pictures, enabling rules and handlers. It creates the
 * contact form in connectWindow and hands it the history actions, and it opens that same form for
 * every add and edit. The handlers of new and edit use m_form without a null check, so
 * connectWindow must have run before they can fire.
 */
#include "app/contact/ContactCommands.h"

#include "app/grid/ContactGrid.h"
#include "app/groups/GroupTreeWidget.h"
#include "app/shell/MainWindow.h"
#include "book/DataStorage.h"
#include "contact/ContactForm.h"
#include "platform/Prompt.h"
#include "streams/GroupTree.h"

void ContactCommands::registerCommands(CommandRegistry &c)
{
    // Picture 17; edit is offered only while the grid is enabled and the window is in browse
    // state.
    c.add({CommandId::GridEditAbonent, 17, [this] { return w.grid()->isEnabled() && w.browse(); },
           [this] { editContact(); }});
    // A new contact belongs to the selected group; without one it would show nowhere.
    c.add({CommandId::GridNewAbonent, 16, [this] { return w.bookOpen() && w.browse() && w.groups().selectedGroup(); },
           [this] { newContact(); }});
    // A check command (the trailing true). By the time the handler runs, the trigger has already
    // flipped the mark, so the setting takes the new state.
    c.add({CommandId::GridUseMRUs,
           -1,
           {},
           [this] {
               w.settings().Appearance.UseMRUs = w.commands().isChecked(CommandId::GridUseMRUs);
               if (m_form)
                   m_form->LoadMRUs();
           },
           true});
    c.add({CommandId::GridClearMRUs, -1, {}, [this] {
               if (m_form)
                   m_form->ClearMRUs();
           }});
}

void ContactCommands::connectWindow()
{
    m_form = new ContactForm(w.settings(), w.storage(), w.book(), w.prompt(), &w);
    m_form->setOptionsActions(w.commands()[CommandId::GridUseMRUs]->action(),
                              w.commands()[CommandId::GridClearMRUs]->action());
}

void ContactCommands::translate()
{
    if (m_form)
        m_form->translate(w.settings().Language);
}

void ContactCommands::newContact()
{
    // A form already open for another add or edit keeps that one; a second click does nothing.
    if (!w.browse() || m_form->isShowing())
        return;
    TDataStorage &storage = w.storage();
    // The edit mode is set before the insert. If the insert fails, the mode goes back to emIdle so
    // no half-started add remains.
    storage.setEditMode(emFormAdd);
    bool started = false;
    w.guarded(Failures::ContactNotStarted, [&] {
        // The data module gives the new row the next contact id and the selected group.
        storage.contacts().insert();
        started = true;
    });
    if (!started) {
        storage.setEditMode(emIdle);
        return;
    }
    m_form->setWindowTitle(w.settings().Language.Text(QStringLiteral("frmChangeAdding")));
    m_form->showForm();
}

void ContactCommands::editContact()
{
    if (!w.hasRows()) {
        // With no rows to edit, editing becomes adding a new contact.
        w.run(CommandId::GridNewAbonent);
        return;
    }
    if (m_form->isShowing())
        return;
    w.storage().setEditMode(emFormEdit);
    m_form->setWindowTitle(w.settings().Language.Text(QStringLiteral("frmChangeEditing")));
    m_form->showForm();
}
