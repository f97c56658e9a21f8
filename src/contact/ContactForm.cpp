#include "contact/ContactForm.h"

#include "app/shell/ImageList.h"
#include "app/shell/Translate.h"
#include "contact/ContactDataModel.h"
#include "contact/DataRowGrid.h"
#include "contact/DateEdit.h"
#include "contact/HistoryCompleter.h"
#include "platform/Prompt.h"
#include "settings/Settings.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The form as designed, at 100 per cent.
constexpr int kFormWidth = 1023;
constexpr int kFormHeight = 486;
constexpr int kFontPixels = 13;

const char *const kPictureNames[] = {"imgLogo", "imgSubscriber", "imgPhone", "imgAddress", "imgEmail", "imgWeb", "imgICQ"};

// Rounded to the nearest integer, ties to the even one.
int roundHalfEven(double value)
{
    return int(std::nearbyint(value));
}

} // namespace

TfrmChange::TfrmChange(TSettings &settings, TDataStorage &storage, TProfile &profile, IPrompt &prompt, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_settings(settings),
      m_storage(storage), m_profile(profile), m_prompt(prompt)
{
    FormCreate();
}

TfrmChange::~TfrmChange()
{
    qApp->removeEventFilter(this);
    m_model->setDataSet(nullptr);
}

QGroupBox *TfrmChange::box(const QString &name)
{
    auto *gb = new QGroupBox(this);
    gb->setObjectName(name);
    return gb;
}

QLabel *TfrmChange::pictureLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_pictures.insert(name, label);
    return label;
}

DataRowGrid *TfrmChange::makeGrid(GridKind kind, const QString &name, const QStringList &fields, QWidget *parent)
{
    auto *grid = new DataRowGrid(m_model, fields, parent);
    grid->setObjectName(name);
    grid->confirmDelete = [this] { return confirmRowDelete(); };
    grid->showError = [this](const QString &reason) { showFailure(Failures::ContactRowNotSaved, {}, reason); };
    m_grids.insert(kind, grid);
    return grid;
}

void TfrmChange::FormCreate()
{
    setObjectName(QStringLiteral("frmChange"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(kFontPixels);
    setFont(f);

    m_model = new ContactDataModel(this);
    m_model->setDataSet(&m_storage.contactData());
    m_model->onError = [this](const QString &reason, const QString &field) { valueRefused(field, reason); };
    // The phone's flag is a check box that says what it means.
    m_model->setFlagTexts(QStringLiteral("pActive"), QStringLiteral("Active"), QStringLiteral("Nonoperating"));
    const std::pair<const char *, TValueHistories::Kind> histories[] = {
        {"pNote", TValueHistories::PhonesNote}, {"aNote", TValueHistories::AddressNote},
        {"eNote", TValueHistories::EmailNote},  {"uNote", TValueHistories::WebNote},
        {"address", TValueHistories::Address}};
    for (const auto &[field, kind] : histories)
        m_model->setHistory(QLatin1String(field), &m_histories.list(kind));

    // --- Contact: name, note, date.
    QGroupBox *gbSubscriber = box(QStringLiteral("gbSubscriber"));
    auto *subscriberLayout = new QHBoxLayout(gbSubscriber);
    subscriberLayout->addWidget(pictureLabel(QStringLiteral("imgSubscriber"), gbSubscriber));
    auto *fields = new QGridLayout;
    m_edtName = new QPlainTextEdit(gbSubscriber);
    m_edtName->setObjectName(QStringLiteral("edtName"));
    m_edtName->setTabChangesFocus(true);
    m_edtName->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_edtName->setFixedHeight(2 * fontMetrics().lineSpacing() + 12);
    m_edtNote = new QPlainTextEdit(gbSubscriber);
    m_edtNote->setObjectName(QStringLiteral("edtSubscribersNote"));
    m_edtNote->setTabChangesFocus(true);
    m_edtNote->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    new HistoryCompleter(m_edtNote, &m_histories.list(TValueHistories::SubscribersNote));
    auto *lblDate = new QLabel(gbSubscriber);
    lblDate->setObjectName(QStringLiteral("lblDate"));
    m_date = new DateEdit(gbSubscriber);
    m_date->setObjectName(QStringLiteral("dbdteDate"));
    lblDate->setBuddy(m_date->lineEdit());
    fields->addWidget(m_edtName, 0, 0, 1, 3);
    fields->addWidget(m_edtNote, 1, 0, 1, 3);
    fields->addWidget(lblDate, 2, 0);
    fields->addWidget(m_date, 2, 1);
    fields->setColumnStretch(2, 1);
    fields->setRowStretch(1, 1);
    subscriberLayout->addLayout(fields, 1);

    // --- The five grids over the contact's data rows.
    auto gridBox = [this](const QString &boxName, const QString &pictureName, GridKind kind, const QString &gridName,
                          const QStringList &gridFields) {
        QGroupBox *gb = box(boxName);
        auto *layout = new QHBoxLayout(gb);
        layout->addWidget(pictureLabel(pictureName, gb));
        layout->addWidget(makeGrid(kind, gridName, gridFields, gb), 1);
        return gb;
    };
    QGroupBox *gbPhones = gridBox(QStringLiteral("gbPhones"), QStringLiteral("imgPhone"), GridKind::Phones,
                                  QStringLiteral("GridPhones"),
                                  {QStringLiteral("phone"), QStringLiteral("pNote"), QStringLiteral("pActive")});
    QGroupBox *gbAddress = gridBox(QStringLiteral("gbAddress"), QStringLiteral("imgAddress"), GridKind::Address,
                                   QStringLiteral("GridAddress"),
                                   {QStringLiteral("address"), QStringLiteral("aNote"), QStringLiteral("aActive")});
    QGroupBox *gbEmail = gridBox(QStringLiteral("gbEmail"), QStringLiteral("imgEmail"), GridKind::Email,
                                 QStringLiteral("GridEmail"),
                                 {QStringLiteral("e_mail"), QStringLiteral("eNote"), QStringLiteral("eActive")});
    QGroupBox *gbWeb = gridBox(QStringLiteral("gbWeb"), QStringLiteral("imgWeb"), GridKind::Url,
                               QStringLiteral("GridUrl"),
                               {QStringLiteral("url"), QStringLiteral("uNote"), QStringLiteral("uActive")});

    // --- ICQ: the grid and its picture on a panel.
    QGroupBox *gbICQ = box(QStringLiteral("gbICQ"));
    auto *icqLayout = new QHBoxLayout(gbICQ);
    auto *pICQ = new QWidget(gbICQ);
    pICQ->setObjectName(QStringLiteral("pICQ"));
    auto *pICQLayout = new QVBoxLayout(pICQ);
    pICQLayout->setContentsMargins(0, 0, 0, 0);
    pICQLayout->addWidget(pictureLabel(QStringLiteral("imgICQ"), pICQ));
    pICQLayout->addStretch(1);
    DataRowGrid *gridICQ = makeGrid(GridKind::ICQ, QStringLiteral("gridICQ"), {QStringLiteral("icq")}, gbICQ);
    icqLayout->addWidget(gridICQ, 1);
    icqLayout->addWidget(pICQ);

    // --- Buttons: logo, Save, Cancel and the "+" menu of the value histories.
    QGroupBox *gbButtons = box(QStringLiteral("gbButtons"));
    auto *buttonsLayout = new QVBoxLayout(gbButtons);
    auto *logoRow = new QHBoxLayout;
    logoRow->addWidget(pictureLabel(QStringLiteral("imgLogo"), gbButtons));
    auto *lblLogo = new QLabel(gbButtons);
    lblLogo->setObjectName(QStringLiteral("lblLogo"));
    lblLogo->setWordWrap(true);
    logoRow->addWidget(lblLogo, 1);
    buttonsLayout->addLayout(logoRow);
    buttonsLayout->addStretch(1);
    m_btnSave = new QPushButton(gbButtons);
    m_btnSave->setObjectName(QStringLiteral("btnSave"));
    m_btnCancel = new QPushButton(gbButtons);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel_cf"));
    m_btnOptions = new QPushButton(QStringLiteral("+"), gbButtons);
    m_btnOptions->setObjectName(QStringLiteral("btnChangeFormOptions"));
    m_btnOptions->setFixedWidth(fontMetrics().height() + 12);
    m_btnOptions->setContextMenuPolicy(Qt::CustomContextMenu);
    // Enter belongs to the form's own rules, not to a default button.
    for (QPushButton *b : {m_btnSave, m_btnCancel, m_btnOptions}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_btnSave, 1);
    buttonRow->addWidget(m_btnCancel, 1);
    buttonRow->addWidget(m_btnOptions);
    buttonsLayout->addLayout(buttonRow);
    m_pmOptions = new QMenu(this);
    m_pmOptions->setObjectName(QStringLiteral("pmChangeFormOptions"));

    auto *topRight = new QHBoxLayout;
    topRight->addWidget(gbICQ, 1);
    topRight->addWidget(gbButtons, 1);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(gbSubscriber, 0, 0);
    layout->addLayout(topRight, 0, 1);
    layout->addWidget(gbPhones, 1, 0);
    layout->addWidget(gbEmail, 1, 1);
    layout->addWidget(gbAddress, 2, 0);
    layout->addWidget(gbWeb, 2, 1);
    layout->setRowStretch(0, 19);
    layout->setRowStretch(1, 14);
    layout->setRowStretch(2, 14);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);

    // Through the boxes: contact, phones, addresses, e-mails, web, buttons, ICQ.
    QList<QWidget *> order = {m_edtName,        m_edtNote,        m_date->lineEdit(),
                              m_grids[GridKind::Phones], m_grids[GridKind::Address], m_grids[GridKind::Email],
                              m_grids[GridKind::Url],    m_btnSave,        m_btnCancel,
                              m_btnOptions,     gridICQ};
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);

    connect(m_edtName, &QPlainTextEdit::textChanged, this, &TfrmChange::edtNameChange);
    connect(m_edtNote, &QPlainTextEdit::textChanged, this,
            [this] { contactTextChanged(QStringLiteral("note"), m_edtNote->toPlainText()); });
    connect(m_btnSave, &QPushButton::clicked, this, &TfrmChange::btnSaveClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmChange::btnCancel_cfClick);
    connect(m_btnOptions, &QPushButton::clicked, this, [this] { m_pmOptions->popup(QCursor::pos()); });
    connect(m_btnOptions, &QWidget::customContextMenuRequested, this, [this] { m_pmOptions->popup(QCursor::pos()); });

    setFixedSize(kFormWidth, kFormHeight);
    if (m_settings.ScalePercent != 100)
        scaleForm(m_settings.ScalePercent / 100.0);
    loadPictures();
    m_titlePictures = ImageList::load(m_settings.Files, QStringLiteral("ilImages20"));
    // The histories are the user's, kept with "settings.ini".
    m_histories.setFolder(m_settings.Files.userFolder());
    LoadMRUs();
}

void TfrmChange::scaleForm(double factor)
{
    setFixedSize(roundHalfEven(kFormWidth * factor), roundHalfEven(kFormHeight * factor));
    QFont f = font();
    f.setPixelSize(std::max(1, roundHalfEven(kFontPixels * factor)));
    setFont(f);
    m_edtName->setFixedHeight(2 * QFontMetrics(f).lineSpacing() + 12);
    m_btnOptions->setFixedWidth(QFontMetrics(f).height() + 12);
    for (DataRowGrid *grid : std::as_const(m_grids))
        grid->verticalHeader()->setDefaultSectionSize(QFontMetrics(f).height() + 8);
}

void TfrmChange::loadPictures()
{
    const Paths::Locations &files = m_settings.Files;
    // Pictures drawn for the scale are used when the installation has them.
    const QString scaled = QString::number(m_settings.ScalePercent);
    if (m_settings.ScalePercent != 100
        && QFileInfo::exists(files.graphicsFile(QStringLiteral("imgSubscriber") + scaled + QStringLiteral(".gif"))))
        m_suffix = scaled;
    for (const char *name : kPictureNames) {
        QLabel *label = m_pictures.value(QLatin1String(name));
        const QPixmap pixmap(files.graphicsFile(QLatin1String(name) + m_suffix + QStringLiteral(".gif")));
        // A missing picture leaves its place empty; the form works without it.
        label->setPixmap(pixmap);
        if (!pixmap.isNull())
            label->setMinimumWidth(pixmap.width());
    }
}

QLabel *TfrmChange::picture(const QString &name) const
{
    return m_pictures.value(name);
}

void TfrmChange::setColumnWidths()
{
    const double sf = m_settings.ScaleFactor;
    m_grids[GridKind::Phones]->setFieldWidth(QStringLiteral("phone"), roundHalfEven(sf * 120));
    m_grids[GridKind::Address]->setFieldWidth(QStringLiteral("address"), roundHalfEven(sf * 120));
    m_grids[GridKind::Email]->setFieldWidth(QStringLiteral("e_mail"), roundHalfEven(sf * 200));
    m_grids[GridKind::Url]->setFieldWidth(QStringLiteral("url"), roundHalfEven(sf * 200));
    // The flags: room for the check box, and for the phone's its longer text.
    const QFontMetrics fm(font());
    const int box = 26;
    m_grids[GridKind::Phones]->setFieldWidth(QStringLiteral("pActive"),
                                            box + std::max(fm.horizontalAdvance(QStringLiteral("Nonoperating")),
                                                           fm.horizontalAdvance(QStringLiteral("Active"))));
    m_grids[GridKind::Address]->setFieldWidth(QStringLiteral("aActive"), box + 8);
    m_grids[GridKind::Email]->setFieldWidth(QStringLiteral("eActive"), box + 8);
    m_grids[GridKind::Url]->setFieldWidth(QStringLiteral("uActive"), box + 8);
}

void TfrmChange::setOptionsActions(QAction *useMRUs, QAction *clearMRUs)
{
    m_pmOptions->clear();
    m_pmOptions->addAction(useMRUs);
    m_pmOptions->addAction(clearMRUs);
}

void TfrmChange::translate(const TLanguage &language)
{
    const QString title = windowTitle();
    TranslateControl(this, language);
    // The caption proper is the opening command's.
    if (m_showing)
        setWindowTitle(title);
    m_edtName->setPlaceholderText(language.Text(QStringLiteral("name")));
    m_edtNote->setPlaceholderText(language.Text(QStringLiteral("Note")));
    for (const char *field : {"phone", "pNote", "address", "aNote", "e_mail", "eNote", "url", "uNote", "icq"})
        m_model->setFieldTitle(QLatin1String(field), language.Text(QLatin1String(field)));
    // The flags' titles are pictures of the 20-pixel list: phones, addresses, e-mails, web.
    const char *const flags[] = {"pActive", "aActive", "eActive", "uActive"};
    for (int i = 0; i < 4; ++i)
        m_model->setFieldTitle(QLatin1String(flags[i]), QString(), m_titlePictures.icon(i), language.Text(QLatin1String(flags[i])));
}
