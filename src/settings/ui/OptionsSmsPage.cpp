// The SMS page of the options dialog: the gateways, one entry per phone code, and the
// fields of the selected one with the preview of what it copies.
#include "settings/ui/OptionsDialog.h"

#include "book/EditMask.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "settings/Settings.h"
#include "settings/ui/PhoneCodeList.h"
#include "sms/SmsGates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kDefaultGateCode = QStringLiteral("999");

} // namespace

void TfrmOptions::fillSmsPage()
{
    m_sampleMask = m_settings.PhoneMask;

    m_lvPhoneCodes->clear();                            // no entry selected: the gateway fields are disabled
    const QString address = m_cbGateURL->currentText(); // what an added gateway starts from
    m_cbGateURL->clear();

    QStringList addresses;
    for (const TSMSGateTable::value_type &gate : m_settings.SMSGates) {
        const TSMSGateEntry entry = GateEntryOf(gate.first, gate.second);
        m_lvPhoneCodes->addEntry(entry);
        const bool known = std::any_of(addresses.cbegin(), addresses.cend(), [&](const QString &a) {
            return a.compare(entry.URL, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            addresses.append(entry.URL);
    }
    std::stable_sort(addresses.begin(), addresses.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    m_cbGateURL->addItems(addresses);
    m_cbGateURL->setCurrentIndex(-1);
    m_cbGateURL->setEditText(address);

    const QString bad = BadGatePositionsMessage(m_settings.Language, m_lvPhoneCodes->entries());

    if (m_lvPhoneCodes->count() == 0)
        setGateFieldsEnabled(false);
    else
        m_lvPhoneCodes->selectRow(0);

    if (m_addGateOnShow) {
        m_addGateOnShow = false;
        btnAddSMSGateClick();
        m_newGateCode.clear();
    }

    // Told, not refused: the dialog is where such a gateway is put right.
    if (!bad.isEmpty())
        m_prompt.message(bad);
}

void TfrmOptions::setGateFieldsEnabled(bool enabled)
{
    for (QWidget *field :
         std::initializer_list<QWidget *>{m_cbGateURL, m_cbCopyToClipboard, m_gbClipboard, m_btnDeleteSMSGate})
        field->setEnabled(enabled);
}

void TfrmOptions::lvPhoneCodesSelectItem()
{
    const int row = m_lvPhoneCodes->selectedRow();
    if (row < 0) {
        setGateFieldsEnabled(false);
        return;
    }
    setGateFieldsEnabled(true);
    const TSMSGateEntry entry = m_lvPhoneCodes->entry(row);
    m_storing = false;
    m_cbGateURL->setEditText(entry.URL);
    m_cbCopyToClipboard->setChecked(entry.CopyFlag == QLatin1String("1"));
    m_edtPrefix->setText(entry.Prefix);
    m_edtFrom->setText(entry.DigitsFrom);
    m_edtTo->setText(entry.DigitsTo);
    m_storing = true;
    // Stores the fields back, unchanged, and sets the clipboard box's state.
    gateFieldChanged();
    computePreview();
}

void TfrmOptions::gateFieldChanged()
{
    const int row = m_lvPhoneCodes->selectedRow();
    if (!m_storing || row < 0)
        return;
    TSMSGateEntry entry = m_lvPhoneCodes->entry(row);
    entry.URL = m_cbGateURL->currentText();
    entry.CopyFlag = m_cbCopyToClipboard->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    entry.Prefix = m_edtPrefix->text();
    entry.DigitsFrom = m_edtFrom->text();
    entry.DigitsTo = m_edtTo->text();
    m_lvPhoneCodes->setEntry(row, entry);
    m_gbClipboard->setEnabled(m_cbCopyToClipboard->isChecked());
    if (!entry.DigitsFrom.isEmpty() && !entry.DigitsTo.isEmpty())
        computePreview();
}

QString TfrmOptions::sampleNumber() const
{
    return EditMask(m_sampleMask).storedText(m_edtPhoneSample->text());
}

QString TfrmOptions::preview() const
{
    return m_lblPreviewWindow->text();
}

void TfrmOptions::computePreview()
{
    const int row = m_lvPhoneCodes->selectedRow();
    if (row < 0)
        return;
    const TSMSGateEntry entry = m_lvPhoneCodes->entry(row);
    // The code and enough digits after it to fill the mask, shown through the mask.
    m_edtPhoneSample->setText(EditMask(m_sampleMask).format(SampleGateNumber(entry.Code, m_sampleMask)));
    QString text;
    try {
        text = ParseGateLine(GateValueOf(entry), sampleNumber()).ClipboardText;
    } catch (const QvError &) {
        // Positions that are not numbers copy nothing; the user was told at the opening.
    }
    m_lblPreviewWindow->setText(text);
}

void TfrmOptions::btnAddSMSGateClick()
{
    TSMSGateEntry entry;
    const bool usable = !m_newGateCode.isEmpty() && CheckGateCode(m_newGateCode) == GateCodeProblem::None;
    entry.Code = usable ? m_newGateCode : kDefaultGateCode;
    entry.URL = m_cbGateURL->currentText();
    entry.CopyFlag = QStringLiteral("1");
    entry.Prefix = m_edtPrefix->text();
    entry.DigitsFrom = m_edtFrom->text();
    entry.DigitsTo = m_edtTo->text();
    const int row = m_lvPhoneCodes->addEntry(entry);
    m_lvPhoneCodes->selectRow(row);
    m_lvPhoneCodes->editCode(row);
}

void TfrmOptions::btnDeleteSMSGateClick()
{
    const int row = m_lvPhoneCodes->selectedRow();
    if (row < 0)
        return;
    delete m_lvPhoneCodes->takeItem(row);
    m_lvPhoneCodes->selectRow(row < m_lvPhoneCodes->count() ? row : row - 1);
}

void TfrmOptions::codeRefused(const QString &code)
{
    m_prompt.message(m_settings.Language.Format(QStringLiteral("SMSGateCodeRefused"), {code}));
}

void TfrmOptions::storeGates()
{
    const QList<TSMSGateEntry> entries = m_lvPhoneCodes->entries();
    QString error;
    if (m_settings.File() && WriteSMSGates(*m_settings.File(), entries, &error)) {
        m_settings.ReloadSMSGates();
        return;
    }
    // The file is as it was; this run goes on with the gateways the user confirmed.
    m_settings.SMSGates = GateTableOf(entries);
    m_prompt.error(m_settings.Language.Format(QStringLiteral("SMSGatesNotSaved"), {m_settings.FilePath()}), error);
}
