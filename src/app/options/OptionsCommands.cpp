/*
 * Registers the options commands and the two SMS commands, and connects the options dialog to the
 * window. The dialog is built once in connectWindow and reused by showOptions, addSmsGate and
 * translate, so connectWindow has to run before any of them. refreshSmsCommands is the shared
 * step. Both SMS commands' state lambdas call it, and so does each opening of the grid's row menu.
 * It leaves m_gateIndex, m_sendEnabled and m_addEnabled behind for the commands to use. Sending
 * turns the chosen gateway's line and the current phone into a web address, and sometimes into
 * clipboard text as well.
 */
#include "app/options/OptionsCommands.h"

#include "app/grid/ContactGrid.h"
#include "app/groups/GroupCommands.h"
#include "app/shell/MainWindow.h"
#include "book/DataStorage.h"
#include "book/SchemaNames.h"
#include "gui/Translate.h"
#include "platform/Error.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"
#include "settings/Settings.h"
#include "settings/ui/OptionsDialog.h"
#include "sms/SmsGateTable.h"
#include "sms/SmsGates.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

namespace {

// The key both SMS commands hold in the key table; the menu shows it on one of them.
const QKeySequence kSmsKey = shownKey(CommandId::ToolsSendSMS);
// The same name is compared with the grid's current field and looked up among the contact's
// fields, so both checks agree on which column holds the phone.
const QString kPhoneField = BookColumn::Phone;

} // namespace

// runDialog defaults to a modal exec and copyToClipboard to the system clipboard. showOptions and
// sendSms reach the dialog and the clipboard only through these two members.
OptionsCommands::OptionsCommands(MainWindow &window)
    : WindowFeature(window), runDialog([](TfrmOptions &dialog) { dialog.exec(); }),
      copyToClipboard([](const QString &text) { QGuiApplication::clipboard()->setText(text); })
{}

void OptionsCommands::registerCommands(CommandRegistry &c)
{
    // The toggle copies the command's checked state into the settings after the click, so the
    // setting matches the menu check.
    c.add({CommandId::OptionsLoadLastProfile,
           -1,
           {},
           [this] { w.settings().OpenLastProfile = w.commands().isChecked(CommandId::OptionsLoadLastProfile); },
           true});
    c.add({CommandId::OptionsShowUnderlying,
           -1,
           {},
           [this] {
               w.settings().ShowUnderlying = w.commands().isChecked(CommandId::OptionsShowUnderlying);
               // The rows shown follow at once: the selected group is shown again.
               w.groupCommands().showSelectedGroup();
           },
           true});
    c.add({CommandId::OptionsAdditional, 25, {}, [this] { showOptions(); }});
    // Both start with Ctrl+Q; the first refresh leaves it with one of them.
    c.add({CommandId::ToolsSendSMS, 20,
           [this] {
               // The state lambda recomputes the shared flags before it returns one, so the
               // enabled state follows the current row.
               refreshSmsCommands();
               return m_sendEnabled;
           },
           [this] { sendSms(); }})
        ->setVisible(false);
    // This is the same refresh. When a phone is found, exactly one of m_sendEnabled and
    // m_addEnabled is true; otherwise both are false. At most one of the two commands is enabled
    // at a time.
    c.add({CommandId::ToolsAddSMSGate, 19,
           [this] {
               refreshSmsCommands();
               return m_addEnabled;
           },
           [this] { addSmsGate(); }})
        ->setVisible(false);
}

void OptionsCommands::connectWindow()
{
    m_dialog = new TfrmOptions(w.settings(), w.prompt(), &w);
    m_dialog->applyLanguage = [this] { w.ApplyLanguage(); };
    // Without an open book there is nothing to redo. Otherwise the columns are set up before the
    // contacts are read again, both inside w.guarded with ContactListNotShown.
    m_dialog->setupGridColumns = [this] {
        if (!w.bookOpen())
            return;
        // The phone column takes the mask setting; the rows are read again to show it.
        w.guarded(Failures::ContactListNotShown, [this] {
            w.storage().SetupGridColumns();
            w.storage().RefreshContacts();
        });
    };
    // The row menu shows the SMS commands only on the phone column: decided as it opens.
    if (QMenu *menu = w.grid()->dataMenu())
        connect(menu, &QMenu::aboutToShow, this, &OptionsCommands::refreshSmsCommands);
}

void OptionsCommands::translate()
{
    // This needs the dialog that connectWindow creates, so it has to be called after
    // connectWindow.
    TranslateControl(m_dialog, w.settings().Language);
}

void OptionsCommands::showOptions()
{
    // If FormShow throws, ready stays false, so a dialog that failed to prepare is not run.
    bool ready = false;
    // Only the list of phone masks can keep the dialog from opening.
    w.guarded(Failures::OptionsNotShown, {w.settings().Files.phoneMasksFile()}, [this, &ready] {
        m_dialog->FormShow();
        ready = true;
    });
    if (ready)
        runDialog(*m_dialog);
}

QString OptionsCommands::currentPhone() const
{
    // The result is empty without an open book, without rows, or when the contact has no phone
    // field. Callers read an empty result as "no phone".
    if (!w.bookOpen() || !w.hasRows())
        return {};
    const Field *phone = w.storage().contacts().findField(kPhoneField);
    return phone ? phone->asString() : QString();
}

void OptionsCommands::refreshSmsCommands()
{
    TCommand *send = w.commands()[CommandId::ToolsSendSMS];
    TCommand *add = w.commands()[CommandId::ToolsAddSMSGate];
    bool sendShown = false;
    bool addShown = false;
    m_sendEnabled = false;
    m_addEnabled = false;

    // A phone is looked up only in browse state with the grid focused. Otherwise both commands end
    // up hidden and disabled, and their keys are left as they were.
    const QString phone = w.browse() && w.grid()->hasFocus() ? currentPhone() : QString();
    if (!phone.isEmpty()) {
        const bool onPhone = w.grid()->currentFieldName() == kPhoneField;
        // A negative index means no gateway matched. sendSms checks the index against the table
        // bounds again before using it.
        m_gateIndex = IndexOfNamePrefix(w.settings().SMSGates, phone);
        const bool hasGate = m_gateIndex >= 0;
        m_sendEnabled = hasGate;
        m_addEnabled = !hasGate;
        // Showing a command also needs the phone column to be current, but enabling does not. The
        // key works in any column; the menu entry appears only on the phone column.
        sendShown = hasGate && onPhone;
        addShown = !hasGate && onPhone;
        // The command that fits gets kSmsKey and the other gets an empty sequence. setKey is
        // called only on a change, so refreshing on every state check does not reassign the keys
        // each time.
        const QKeySequence sendKey = hasGate ? kSmsKey : QKeySequence();
        const QKeySequence addKey = hasGate ? QKeySequence() : kSmsKey;
        if (send->key() != sendKey)
            send->setKey(sendKey);
        if (add->key() != addKey)
            add->setKey(addKey);
    }
    send->setVisible(sendShown);
    add->setVisible(addShown);
    send->action()->setEnabled(m_sendEnabled);
    add->action()->setEnabled(m_addEnabled);
}

// The phone is read again and m_gateIndex is checked against the table's current size, because the
// table may differ from the one the last refresh saw.
void OptionsCommands::sendSms()
{
    w.guarded(Failures::SmsNotStarted, [this] {
        const QString phone = currentPhone();
        const TSMSGateTable &gates = w.settings().SMSGates;
        if (phone.isEmpty() || m_gateIndex < 0 || m_gateIndex >= gates.size())
            return;
        const TSMSGateTable::value_type &gate = gates[m_gateIndex];
        TSMSGateData data;
        // If the gateway and field can be named, the parse error becomes a prompt error with the
        // parser's message as its detail. If BadGatePositionsMessage returns an empty message, the
        // original exception is rethrown to guarded.
        try {
            data = ParseGateLine(gate.second, phone);
        } catch (const QvError &e) {
            // Name the gateway and the field, so the user knows what to correct.
            const QString message =
                BadGatePositionsMessage(w.settings().Language, {GateEntryOf(gate.first, gate.second)});
            if (message.isEmpty())
                throw;
            w.prompt().error(message, e.message());
            return;
        }
        // The copy happens only when the parsed gateway line asks for it, and always before the
        // web address is opened.
        if (data.CopyToClipboard)
            copyToClipboard(data.ClipboardText);
        OpenWebAddress(data.URL);
    });
}

// Puts the dialog on its SMS page with a new gateway seeded from the first three characters of the
// phone ("+4917012" gives "+49"). It then runs OptionsAdditional, which reaches showOptions
// through the command.
void OptionsCommands::addSmsGate()
{
    const QString phone = currentPhone();
    if (phone.isEmpty())
        return;
    m_dialog->showSmsPage();
    m_dialog->addGateOnShow(phone.left(3));
    w.run(CommandId::OptionsAdditional);
}
