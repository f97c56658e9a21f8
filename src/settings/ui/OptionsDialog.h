#pragma once

#include "sms/SmsGateTable.h"

#include <QDialog>
#include <functional>

class IPrompt;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TPhoneCodeList;
class TSettings;

// The options dialog: the language, the length of the recent-books list and the phone
// mask on one page, the SMS gateways on the other. It works on copies: FormShow fills the
// controls from the settings each time it opens, and only OK stores them; of those only
// the gateways are written to "settings.ini" at once, the rest at exit. Created once and
// shown modally again and again.
class TfrmOptions : public QDialog
{
    Q_OBJECT

public:
    TfrmOptions(TSettings &settings, IPrompt &prompt, QWidget *parent = nullptr);

    // Fills the controls for an opening; call it before showing the dialog. Throws QvError
    // when "phonemasks.txt" cannot be read (the dialog cannot open then). Gateways whose
    // positions are not whole numbers are named in one message and shown as they are,
    // so the user can correct them.
    void FormShow();

    // ToolsAddSMSGate: the SMS page is shown, and the next opening adds a gateway with this
    // code (when it can be one; otherwise with 999) and starts editing it.
    void showSmsPage();
    void addGateOnShow(const QString &code);

    // What OK needs of the window: the new language put on every window; the grid's
    // columns set up again (for the phone mask) when a book is open.
    std::function<void()> applyLanguage;
    std::function<void()> setupGridColumns;

    // The preview of the selected gateway for the sample number.
    QString preview() const;
    // The sample number's digits as the preview reads them.
    QString sampleNumber() const;

    TPhoneCodeList *codeList() const { return m_lvPhoneCodes; }
    QTabWidget *pages() const { return m_pages; }

private:
    void createGeneralPage(QWidget *page);
    void createSmsPage(QWidget *page);
    void createButtons();

    // --- The SMS page (OptionsSmsPage.cpp).
    void fillSmsPage();
    void setGateFieldsEnabled(bool enabled);
    void lvPhoneCodesSelectItem();
    void gateFieldChanged();
    void computePreview();
    void btnAddSMSGateClick();
    void btnDeleteSMSGateClick();
    void codeRefused(const QString &code);
    void storeGates();

    void btnOK_frmOptionsClick();

    TSettings &m_settings;
    IPrompt &m_prompt;

    bool m_addGateOnShow = false;
    QString m_newGateCode;
    bool m_storing = true;
    QString m_sampleMask; // the phone mask the sample number is shown through

    QTabWidget *m_pages = nullptr;
    QWidget *m_sheetGeneral = nullptr;
    QWidget *m_sheetSMS = nullptr;
    QComboBox *m_cbLanguage = nullptr;
    QSpinBox *m_seRecentListCount = nullptr;
    QCheckBox *m_cbPhoneMasked = nullptr;
    QComboBox *m_cbPhoneMask = nullptr;

    TPhoneCodeList *m_lvPhoneCodes = nullptr;
    QLineEdit *m_edtPhoneSample = nullptr;
    QComboBox *m_cbGateURL = nullptr;
    QCheckBox *m_cbCopyToClipboard = nullptr;
    QPushButton *m_btnAddSMSGate = nullptr;
    QPushButton *m_btnDeleteSMSGate = nullptr;
    QGroupBox *m_gbClipboard = nullptr;
    QLineEdit *m_edtFrom = nullptr;
    QLineEdit *m_edtTo = nullptr;
    QLineEdit *m_edtPrefix = nullptr;
    QLabel *m_lblPreviewWindow = nullptr;

    QPushButton *m_btnOK = nullptr;
    QPushButton *m_btnCancel = nullptr;
};
