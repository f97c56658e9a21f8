#pragma once

#include "app/shell/WindowFeature.h"

#include <functional>

class TfrmOptions;

// The options commands and the SMS commands of the grid's menu. ToolsSendSMS and
// ToolsAddSMSGate share Ctrl+Q: the state of the current row gives it to the one that fits
// its phone number (sending when a gateway has the number's code, adding one otherwise),
// whichever column is current; the context menu shows them on the phone column only.
class OptionsCommands : public WindowFeature
{
    Q_OBJECT

public:
    explicit OptionsCommands(MainWindow &window);
    void registerCommands(CommandRegistry &commands) override;
    void connectWindow() override;
    void translate() override;

    TfrmOptions *dialog() const { return m_dialog; }

    // Shows the prepared dialog; by default modally. Tests drive it without a modal loop.
    std::function<void(TfrmOptions &dialog)> runDialog;
    // Where sending puts the digits it copies; by default the system clipboard.
    std::function<void(const QString &text)> copyToClipboard;

private:
    void showOptions();
    void sendSms();
    void addSmsGate();
    // ToolsSendSMSUpdate: who holds Ctrl+Q, what is enabled and shown, which gateway.
    void refreshSmsCommands();
    QString currentPhone() const;

    TfrmOptions *m_dialog = nullptr;
    int m_gateIndex = -1;
    bool m_sendEnabled = false;
    bool m_addEnabled = false;
};
