/*
 * Builds the options dialog's two tab pages and its button row, and moves values between the
 * settings and the General page controls. The constructor only creates and connects widgets.
 * FormShow must run before each showing: it loads the phone masks, fills the SMS page, then the
 * recent count, the language list and the mask. btnOK_frmOptionsClick finishes any code edit,
 * stores the gateways, then the language, recent count and mask, calls the two optional window
 * hooks and accepts. Captions here are the same texts as the object names.
 */
#include "settings/ui/OptionsDialog.h"

#include "settings/PhoneMasks.h"
#include "settings/Settings.h"
#include "settings/ui/PhoneCodeList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Top of the recent-list spin box's range; FormShow also clamps the stored count into 0 to this
// value.
constexpr int kMaxRecentCount = 20;

// Sets the object name and returns the same pointer with its own type, so creating, naming and
// keeping a widget fit in one expression.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel *label(const char *name, const QString &text, QWidget *parent)
{
    return named(new QLabel(text, parent), name);
}

// Sorted as the lists of this dialog are: by text, letter case ignored.
void sortCaseless(QStringList &texts)
{
    // Stable, so texts equal apart from case keep their incoming order: "b", "B", "a" becomes "a",
    // "b", "B".
    std::stable_sort(texts.begin(), texts.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

} // namespace

// Only builds the widgets; no setting is read until FormShow.
TfrmOptions::TfrmOptions(TSettings &settings, IPrompt &prompt, QWidget *parent)
    : QDialog(parent), m_settings(settings), m_prompt(prompt)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("frmOptions"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    // The tab widget and both sheets exist before the page builders run, since those builders lay
    // out onto the sheets.
    m_pages = named(new QTabWidget(this), "pcOptions");
    m_pages->setDocumentMode(true); // flat tab buttons over the page
    m_sheetGeneral = named(new QWidget, "sheetGeneral");
    m_sheetSMS = named(new QWidget, "sheetSMS");
    m_pages->addTab(m_sheetGeneral, QStringLiteral("sheetGeneral"));
    m_pages->addTab(m_sheetSMS, QStringLiteral("sheetSMS"));
    createGeneralPage(m_sheetGeneral);
    createSmsPage(m_sheetSMS);
    // Stretch 1 gives all extra height to the tabs; the button row added later keeps its natural
    // height.
    layout->addWidget(m_pages, 1);
    // Must follow the QVBoxLayout created above, because createButtons casts layout() to that type
    // to append its row.
    createButtons();

    setMinimumSize(577, 289);
}

void TfrmOptions::createGeneralPage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 8, 6, 6);

    auto *pLanguage = named(new QGroupBox(QStringLiteral("pLanguage"), page), "pLanguage");
    auto *languageGrid = new QGridLayout(pLanguage);
    m_cbLanguage = named(new QComboBox(pLanguage), "cbLanguage");
    // Not editable, so a language can only be one of the .lng files FormShow finds; with no
    // selection OK loads "english".
    m_cbLanguage->setEditable(false);
    m_cbLanguage->setMinimumWidth(200);
    languageGrid->addWidget(label("lblSelectLanguage", QStringLiteral("lblSelectLanguage"), pLanguage), 0, 0);
    languageGrid->addWidget(m_cbLanguage, 0, 1, Qt::AlignLeft);

    auto *recent = new QHBoxLayout;
    m_seRecentListCount = named(new QSpinBox(pLanguage), "seRecentListCount");
    // The box itself keeps any entered count within 0 to kMaxRecentCount.
    m_seRecentListCount->setRange(0, kMaxRecentCount);
    m_seRecentListCount->setMaximumWidth(60);
    recent->addWidget(m_seRecentListCount);
    recent->addWidget(label("lblRecentListCount2", QStringLiteral("lblRecentListCount2"), pLanguage));
    recent->addStretch(1);
    languageGrid->addWidget(label("lblRecentListCount", QStringLiteral("lblRecentListCount"), pLanguage), 1, 0);
    languageGrid->addLayout(recent, 1, 1);
    languageGrid->setColumnStretch(1, 1);
    layout->addWidget(pLanguage);

    auto *pPhoneMask = named(new QGroupBox(QStringLiteral("pPhoneMask"), page), "pPhoneMask");
    auto *maskGrid = new QGridLayout(pPhoneMask);
    m_cbPhoneMasked = named(new QCheckBox(QStringLiteral("cbPhoneMasked"), pPhoneMask), "cbPhoneMasked");
    m_cbPhoneMask = named(new QComboBox(pPhoneMask), "cbPhoneMask");
    // Editable with NoInsert: a typed mask is kept as edit text but never added to the list, and
    // FormShow shows a stored mask there when no list line contains it.
    m_cbPhoneMask->setEditable(true);
    m_cbPhoneMask->setInsertPolicy(QComboBox::NoInsert);
    maskGrid->addWidget(m_cbPhoneMasked, 0, 0, 1, 2);
    maskGrid->addWidget(label("lblPhoneMask", QStringLiteral("lblPhoneMask"), pPhoneMask), 1, 0);
    maskGrid->addWidget(m_cbPhoneMask, 1, 1);
    maskGrid->setColumnStretch(1, 1);
    layout->addWidget(pPhoneMask);
    layout->addStretch(1);
}

void TfrmOptions::createSmsPage(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 8, 6, 6);
    auto *gbSMSGates = named(new QGroupBox(QStringLiteral("gbSMSGates"), page), "gbSMSGates");
    auto *grid = new QGridLayout(gbSMSGates);
    grid->setColumnStretch(1, 1);

    // Left: the codes, the add and delete buttons, the sample number.
    auto *left = new QVBoxLayout;
    auto *codesHead = new QHBoxLayout;
    codesHead->addWidget(label("lblPhoneCodes", QStringLiteral("lblPhoneCodes"), gbSMSGates));
    codesHead->addStretch(1);
    m_btnAddSMSGate = named(new QPushButton(QStringLiteral("&+"), gbSMSGates), "btnAddSMSGate");
    m_btnDeleteSMSGate = named(new QPushButton(QStringLiteral("&-"), gbSMSGates), "btnDeleteSMSGate");
    for (QPushButton *button : {m_btnAddSMSGate, m_btnDeleteSMSGate}) {
        button->setFixedSize(24, 22);
        button->setFocusPolicy(Qt::NoFocus); // outside the tab order
        // Not auto-default, so Enter in a field never clicks add or delete.
        button->setAutoDefault(false);
        codesHead->addWidget(button);
    }
    left->addLayout(codesHead);
    // The list names itself "lvPhoneCodes" in its own constructor.
    m_lvPhoneCodes = new TPhoneCodeList(gbSMSGates);
    m_lvPhoneCodes->setFixedWidth(150);
    left->addWidget(m_lvPhoneCodes, 1);
    m_edtPhoneSample = named(new QLineEdit(gbSMSGates), "edtPhoneSample");
    // Written only by computePreview; the user neither types into it nor tabs to it.
    m_edtPhoneSample->setReadOnly(true);
    m_edtPhoneSample->setFocusPolicy(Qt::NoFocus);
    m_edtPhoneSample->setFixedWidth(150);
    left->addWidget(m_edtPhoneSample);
    grid->addLayout(left, 0, 0);

    // Right: the selected gateway.
    auto *right = new QVBoxLayout;
    right->addWidget(label("lblGateURL", QStringLiteral("lblGateURL"), gbSMSGates));
    m_cbGateURL = named(new QComboBox(gbSMSGates), "cbGateURL");
    m_cbGateURL->setEditable(true);
    m_cbGateURL->setInsertPolicy(QComboBox::NoInsert);
    // ";" separates the stored fields: the editors refuse it.
    const QRegularExpression noSeparator(QStringLiteral("[^;\\r\\n]*"));
    // The validator must match the whole text, so a typed ';' or line break is refused while any
    // other text is accepted.
    m_cbGateURL->setValidator(new QRegularExpressionValidator(noSeparator, m_cbGateURL));
    right->addWidget(m_cbGateURL);
    m_cbCopyToClipboard = named(new QCheckBox(QStringLiteral("cbCopyToClipboard"), gbSMSGates), "cbCopyToClipboard");
    // New gateways start with copying on; btnAddSMSGateClick also sets the flag to "1".
    m_cbCopyToClipboard->setChecked(true);
    right->addWidget(m_cbCopyToClipboard);

    m_gbClipboard = named(new QGroupBox(QStringLiteral("gbClipboard"), gbSMSGates), "gbClipboard");
    auto *clip = new QGridLayout(m_gbClipboard);
    auto *digits = new QHBoxLayout;
    m_edtFrom = named(new QLineEdit(QStringLiteral("1"), m_gbClipboard), "edtFrom");
    m_edtTo = named(new QLineEdit(QStringLiteral("99"), m_gbClipboard), "edtTo");
    // Zero to two digits, so an emptied field is accepted while typing ("123" is refused);
    // gateFieldChanged skips the preview while either field is empty.
    const QRegularExpression position(QStringLiteral("[0-9]{0,2}"));
    for (QLineEdit *edit : {m_edtFrom, m_edtTo}) {
        edit->setValidator(new QRegularExpressionValidator(position, edit));
        edit->setFixedWidth(40);
    }
    digits->addWidget(label("lblFrom", QStringLiteral("lblFrom"), m_gbClipboard));
    digits->addWidget(m_edtFrom);
    digits->addWidget(label("lnlTo", QStringLiteral("lnlTo"), m_gbClipboard));
    digits->addWidget(m_edtTo);
    digits->addStretch(1);
    clip->addWidget(label("lblDigits", QStringLiteral("lblDigits"), m_gbClipboard), 0, 0);
    clip->addLayout(digits, 0, 1);
    m_edtPrefix = named(new QLineEdit(m_gbClipboard), "edtPrefix");
    m_edtPrefix->setValidator(new QRegularExpressionValidator(noSeparator, m_edtPrefix));
    m_edtPrefix->setFixedWidth(90);
    clip->addWidget(label("lblPrefix", QStringLiteral("lblPrefix"), m_gbClipboard), 1, 0);
    clip->addWidget(m_edtPrefix, 1, 1, Qt::AlignLeft);
    // Empty until computePreview runs for a selected entry.
    m_lblPreviewWindow = label("lblPreviewWindow", QString(), m_gbClipboard);
    m_lblPreviewWindow->setFrameShape(QFrame::StyledPanel);
    m_lblPreviewWindow->setFrameShadow(QFrame::Sunken);
    m_lblPreviewWindow->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_lblPreviewWindow->setMinimumWidth(160);
    clip->addWidget(label("lblPreview", QStringLiteral("lblPreview"), m_gbClipboard), 2, 0);
    clip->addWidget(m_lblPreviewWindow, 2, 1);
    clip->setColumnStretch(1, 1);
    right->addWidget(m_gbClipboard);
    right->addStretch(1);
    grid->addLayout(right, 0, 1);
    layout->addWidget(gbSMSGates);

    // Changes of the gateway fields go into the selected entry.
    connect(m_cbGateURL, &QComboBox::editTextChanged, this, &TfrmOptions::gateFieldChanged);
    // Every edit of any gateway field is written straight into the selected list entry, so
    // switching entries keeps what was typed.
    connect(m_cbCopyToClipboard, &QCheckBox::toggled, this, &TfrmOptions::gateFieldChanged);
    for (QLineEdit *edit : {m_edtFrom, m_edtTo, m_edtPrefix})
        connect(edit, &QLineEdit::textChanged, this, &TfrmOptions::gateFieldChanged);
    // Selecting another entry loads its fields and enables or disables them.
    connect(m_lvPhoneCodes, &QListWidget::itemSelectionChanged, this, &TfrmOptions::lvPhoneCodesSelectItem);
    // The sample number starts with the code, so a changed code needs a new preview.
    connect(m_lvPhoneCodes, &TPhoneCodeList::codeEdited, this, [this] { computePreview(); });
    // A plain callback rather than a signal: the list calls it only when it holds a target.
    m_lvPhoneCodes->refuseCode = [this](const QString &code) { codeRefused(code); };
    connect(m_btnAddSMSGate, &QPushButton::clicked, this, &TfrmOptions::btnAddSMSGateClick);
    connect(m_btnDeleteSMSGate, &QPushButton::clicked, this, &TfrmOptions::btnDeleteSMSGateClick);
}

void TfrmOptions::createButtons()
{
    auto *pButtons = named(new QFrame(this), "pButtons");
    auto *row = new QHBoxLayout(pButtons);
    row->setContentsMargins(0, 4, 0, 0);
    row->addStretch(1);
    m_btnOK = named(new QPushButton(QStringLiteral("OK"), pButtons), "btnOK_frmOptions");
    m_btnCancel = named(new QPushButton(QStringLiteral("Cancel"), pButtons), "btnCancel_frmOptions");
    for (QPushButton *button : {m_btnOK, m_btnCancel}) {
        // Enter in a field does not end the dialog; Ctrl+Enter does.
        button->setAutoDefault(false);
        button->setMinimumWidth(90);
        row->addWidget(button);
    }
    connect(m_btnOK, &QPushButton::clicked, this, &TfrmOptions::btnOK_frmOptionsClick);
    // Cancel leaves the settings untouched; only OK stores anything.
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Ctrl+Enter is OK wherever the focus is, even in the code being edited; Esc cancels
    // unless the focused control takes it (an open drop-down, the code editor).
    for (const QKeySequence &key :
         {QKeySequence(Qt::CTRL | Qt::Key_Return),
          QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter))}) {
        // Keypad Enter reaches Qt with KeypadModifier set, so it needs its own sequence beside
        // Ctrl+Return.
        auto *shortcut = new QShortcut(key, this);
        // Window context: the shortcut fires whichever child of the dialog has focus.
        shortcut->setContext(Qt::WindowShortcut);
        // Goes through click(), so the same OK slot runs as for a mouse click, and a disabled OK
        // does nothing.
        connect(shortcut, &QShortcut::activated, m_btnOK, &QPushButton::click);
    }
    // Appended below the tabs in the constructor's vertical layout.
    static_cast<QVBoxLayout *>(layout())->addWidget(pButtons);
}

void TfrmOptions::showSmsPage()
{
    m_pages->setCurrentWidget(m_sheetSMS);
}

// Only records the request; fillSmsPage acts on it and clears it during the next FormShow.
void TfrmOptions::addGateOnShow(const QString &code)
{
    m_addGateOnShow = true;
    m_newGateCode = code;
}

void TfrmOptions::FormShow()
{
    // Read first: without the list of masks the dialog does not open at all.
    QStringList masks;
    try {
        // Loaded before any control is touched, so a failed read leaves the controls as they were.
        masks = PhoneMasks::Load(m_settings.Files.phoneMasksFile());
    } catch (...) {
        // The pending add request is dropped so a failed opening does not carry it into the next
        // one; the exception then goes on to the caller.
        m_addGateOnShow = false;
        m_newGateCode.clear();
        throw;
    }

    // Runs first among the fillers; it takes the stored mask for the sample number and may show a
    // message.
    fillSmsPage();

    // A stored count out of range is shown at the nearest end: 35 shows as 20, -1 as 0.
    m_seRecentListCount->setValue(std::clamp(m_settings.RecentListCount, 0, kMaxRecentCount));

    if (QWidget *owner = parentWidget())
        move(owner->frameGeometry().topLeft() + QPoint(100, 100));

    QStringList languages;
    const QStringList files =
        QDir(m_settings.Files.languageFolder()).entryList({QStringLiteral("*.lng")}, QDir::Files | QDir::Readable);
    for (const QString &file : files)
        languages.append(file.chopped(4));
    sortCaseless(languages);
    m_cbLanguage->clear();
    m_cbLanguage->addItems(languages);
    // Starts with no selection, so an unknown stored language leaves none; the loop keeps the last
    // match ignoring case.
    m_cbLanguage->setCurrentIndex(-1);
    for (int i = 0; i < languages.size(); ++i)
        if (languages[i].compare(m_settings.Language.Name(), Qt::CaseInsensitive) == 0)
            m_cbLanguage->setCurrentIndex(i);

    m_cbPhoneMasked->setChecked(m_settings.PhoneMasked);

    sortCaseless(masks);
    m_cbPhoneMask->clear();
    m_cbPhoneMask->addItems(masks);
    int chosen = -1;
    for (int i = 0; i < masks.size(); ++i)
        if (masks[i].contains(m_settings.PhoneMask))
            chosen = i;
    m_cbPhoneMask->setCurrentIndex(chosen);
    if (chosen < 0)
        m_cbPhoneMask->setEditText(m_settings.PhoneMask);
}

void TfrmOptions::btnOK_frmOptionsClick()
{
    // A code still being edited counts as edited.
    m_lvPhoneCodes->finishEditing();
    // Writes the gateways now; on a failed write they still replace the in-memory table and an
    // error is shown, and OK carries on.
    storeGates();

    const QString language =
        m_cbLanguage->currentIndex() >= 0 ? m_cbLanguage->currentText() : QStringLiteral("english");
    m_settings.Language.Load(m_settings.Files.dataFolder(), language);
    // Both window hooks are optional; an unset std::function is skipped.
    if (applyLanguage)
        applyLanguage();

    // An empty or unreadable count is 0; the box keeps it within 0 to 20.
    const int recent = m_seRecentListCount->cleanText().trimmed().isEmpty() ? 0 : m_seRecentListCount->value();
    m_settings.SetRecentListCount(recent);

    m_settings.PhoneMasked = m_cbPhoneMasked->isChecked();
    // With masking off the old mask is kept, so switching it back on later restores it.
    if (m_settings.PhoneMasked)
        m_settings.PhoneMask = PhoneMasks::MaskOfLine(m_cbPhoneMask->currentText());

    if (setupGridColumns)
        setupGridColumns();
    // Accepted only after every setting is stored.
    accept();
}
