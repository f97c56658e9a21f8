#include "contact/ContactForm.h"

#include "book/EditMask.h"
#include "book/SchemaNames.h"
#include "contact/ContactDataModel.h"
#include "contact/DataRowGrid.h"
#include "contact/DateEdit.h"
#include "contact/HistoryCompleter.h"
#include "gui/ImageList.h"
#include "gui/Translate.h"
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
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The form's font as designed, at 100 per cent; everything else is sized from it.
constexpr int kFontPixels = 13;
// A small screen scales the form as it scales the main window, no further: text smaller
// than that is not read, and the form scrolls instead.
constexpr int kSmallestScalePercent = 80;

const char *const kPictureNames[] = {"imgLogo",  "imgSubscriber", "imgPhone", "imgAddress",
                                     "imgEmail", "imgWeb",        "imgICQ"};

// The contact's note: a few lines as asked for, two at the least, so that on a small
// screen the grids of the data rows get the room first.
class NoteEdit : public QPlainTextEdit
{
public:
    using QPlainTextEdit::QPlainTextEdit;

    QSize sizeHint() const override { return {QPlainTextEdit::sizeHint().width(), heightFor(4)}; }
    QSize minimumSizeHint() const override { return {QPlainTextEdit::minimumSizeHint().width(), heightFor(2)}; }

private:
    int heightFor(int lines) const
    {
        return lines * fontMetrics().lineSpacing() + 2 * frameWidth() + int(2 * document()->documentMargin());
    }
};

// Rounded to the nearest integer, ties to the even one.
int roundHalfEven(double value)
{
    return int(std::nearbyint(value));
}

} // namespace

ContactForm::ContactForm(TSettings &settings, TDataStorage &storage, Book &book, IPrompt &prompt, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_settings(settings),
      m_storage(storage), m_book(book), m_prompt(prompt)
{
    FormCreate();
}

ContactForm::~ContactForm()
{
    qApp->removeEventFilter(this);
    m_model->setDataSet(nullptr);
}

QGroupBox *ContactForm::box(const QString &name)
{
    auto *gb = new QGroupBox(this);
    gb->setObjectName(name);
    return gb;
}

QLabel *ContactForm::pictureLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_pictures.insert(name, label);
    return label;
}

DataRowGrid *ContactForm::makeGrid(GridKind kind, const QString &name, const QStringList &fields, QWidget *parent)
{
    auto *grid = new DataRowGrid(m_model, fields, parent);
    grid->setObjectName(name);
    grid->confirmDelete = [this] { return confirmRowDelete(); };
    grid->showError = [this](const QString &reason) { showFailure(Failures::ContactRowNotSaved, {}, reason); };
    m_grids.insert(kind, grid);
    return grid;
}

void ContactForm::FormCreate()
{
    setObjectName(QStringLiteral("frmChange"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(kFontPixels);
    setFont(f);

    m_model = new ContactDataModel(this);
    m_model->setDataSet(&m_storage.contactData());
    m_model->onError = [this](const QString &reason, const QString &field) { valueRefused(field, reason); };
    // The phone's flag is a check box that says what it means.
    m_model->setFlagTexts(BookColumn::PActive, QStringLiteral("Active"), QStringLiteral("Nonoperating"));
    const std::pair<QLatin1StringView, TValueHistories::Kind> histories[] = {
        {BookColumn::PNote, TValueHistories::PhonesNote},
        {BookColumn::ANote, TValueHistories::AddressNote},
        {BookColumn::ENote, TValueHistories::EmailNote},
        {BookColumn::UNote, TValueHistories::WebNote},
        {BookColumn::Address, TValueHistories::Address}};
    for (const auto &[field, kind] : histories)
        m_model->setHistory(field, &m_histories.list(kind));

    // --- Contact: name, note, date.
    QGroupBox *gbSubscriber = box(QStringLiteral("gbSubscriber"));
    auto *contactLayout = new QHBoxLayout(gbSubscriber);
    contactLayout->addWidget(pictureLabel(QStringLiteral("imgSubscriber"), gbSubscriber));
    auto *fields = new QGridLayout;
    m_edtName = new QPlainTextEdit(gbSubscriber);
    m_edtName->setObjectName(QStringLiteral("edtName"));
    m_edtName->setTabChangesFocus(true);
    m_edtName->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_edtNote = new NoteEdit(gbSubscriber);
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
    contactLayout->addLayout(fields, 1);

    // --- The five grids over the contact's data rows.
    auto gridBox = [this](const QString &boxName, const QString &pictureName, GridKind kind, const QString &gridName,
                          const QStringList &gridFields) {
        QGroupBox *gb = box(boxName);
        auto *layout = new QHBoxLayout(gb);
        layout->addWidget(pictureLabel(pictureName, gb));
        layout->addWidget(makeGrid(kind, gridName, gridFields, gb), 1);
        return gb;
    };
    QGroupBox *gbPhones =
        gridBox(QStringLiteral("gbPhones"), QStringLiteral("imgPhone"), GridKind::Phones, QStringLiteral("GridPhones"),
                {BookColumn::Phone, BookColumn::PNote, BookColumn::PActive});
    QGroupBox *gbAddress =
        gridBox(QStringLiteral("gbAddress"), QStringLiteral("imgAddress"), GridKind::Address,
                QStringLiteral("GridAddress"), {BookColumn::Address, BookColumn::ANote, BookColumn::AActive});
    QGroupBox *gbEmail =
        gridBox(QStringLiteral("gbEmail"), QStringLiteral("imgEmail"), GridKind::Email, QStringLiteral("GridEmail"),
                {BookColumn::EMail, BookColumn::ENote, BookColumn::EActive});
    QGroupBox *gbWeb = gridBox(QStringLiteral("gbWeb"), QStringLiteral("imgWeb"), GridKind::Url,
                               QStringLiteral("GridUrl"), {BookColumn::Url, BookColumn::UNote, BookColumn::UActive});

    // --- ICQ: the grid and its picture on a panel.
    QGroupBox *gbICQ = box(QStringLiteral("gbICQ"));
    auto *icqLayout = new QHBoxLayout(gbICQ);
    auto *pICQ = new QWidget(gbICQ);
    pICQ->setObjectName(QStringLiteral("pICQ"));
    auto *pICQLayout = new QVBoxLayout(pICQ);
    pICQLayout->setContentsMargins(0, 0, 0, 0);
    pICQLayout->addWidget(pictureLabel(QStringLiteral("imgICQ"), pICQ));
    pICQLayout->addStretch(1);
    DataRowGrid *gridICQ = makeGrid(GridKind::ICQ, QStringLiteral("gridICQ"), {BookColumn::Icq}, gbICQ);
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
    // Room beyond what the content asks for goes to the grids of the data rows.
    layout->setRowStretch(0, 0);
    layout->setRowStretch(1, 1);
    layout->setRowStretch(2, 1);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);

    // Through the boxes: contact, phones, addresses, e-mails, web, buttons, ICQ.
    QList<QWidget *> order = {m_edtName,
                              m_edtNote,
                              m_date->lineEdit(),
                              m_grids[GridKind::Phones],
                              m_grids[GridKind::Address],
                              m_grids[GridKind::Email],
                              m_grids[GridKind::Url],
                              m_btnSave,
                              m_btnCancel,
                              m_btnOptions,
                              gridICQ};
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);

    connect(m_edtName, &QPlainTextEdit::textChanged, this, &ContactForm::edtNameChange);
    connect(m_edtNote, &QPlainTextEdit::textChanged, this,
            [this] { contactTextChanged(BookColumn::Note, m_edtNote->toPlainText()); });
    connect(m_btnSave, &QPushButton::clicked, this, &ContactForm::btnSaveClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &ContactForm::cancelEdit);
    connect(m_btnOptions, &QPushButton::clicked, this, [this] { m_pmOptions->popup(QCursor::pos()); });
    connect(m_btnOptions, &QWidget::customContextMenuRequested, this, [this] { m_pmOptions->popup(QCursor::pos()); });

    applyFontMetrics();
    if (m_settings.ScalePercent != 100)
        scaleForm(std::max(m_settings.ScalePercent, kSmallestScalePercent) / 100.0);
    m_formFont = font();
    loadPictures();
    m_titlePictures = ImageList::load(m_settings.Files, QStringLiteral("ilImages20"));
    // The histories are the user's, kept with "settings.ini".
    m_histories.setFolder(m_settings.Files.userFolder());
    LoadMRUs();
}

void ContactForm::scaleForm(double factor)
{
    // The sizes follow the font (applyFontMetrics, the grids' rows), and the form's size
    // follows them when it is shown.
    QFont f = font();
    f.setPixelSize(std::max(1, roundHalfEven(kFontPixels * factor)));
    setFont(f);
}

void ContactForm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::FontChange && m_edtName)
        applyFontMetrics();
}

void ContactForm::applyFontMetrics()
{
    const QFontMetrics fm(font());
    m_edtName->setFixedHeight(2 * fm.lineSpacing() + 12);
    m_btnOptions->setFixedWidth(fm.height() + 12);
    setColumnWidths();
}

void ContactForm::fitInto(const QRect &available)
{
    // What the window manager adds around the form: known once it was shown, else a title
    // bar's height guessed from the style.
    QSize decoration = frameGeometry().size() - geometry().size();
    if (!testAttribute(Qt::WA_WState_Created) || (decoration.width() <= 0 && decoration.height() <= 0))
        decoration = QSize(2 * style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth),
                           style()->pixelMetric(QStyle::PM_TitleBarHeight)
                               + 2 * style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth));
    const QSize room = (available.size() - decoration).expandedTo(QSize(1, 1));
    if (QLayout *l = layout()) {
        l->invalidate();
        l->activate();
    }
    // The content's size, within the room; a form that cannot show everything lets its
    // grids scroll (their least is a title row and one row).
    setMinimumSize(minimumSizeHint().boundedTo(room));
    const QSize size = sizeHint().expandedTo(minimumSize()).boundedTo(room);
    resize(size);
    // Centred on the main window, inside the room.
    const QWidget *over = parentWidget() ? parentWidget()->window() : nullptr;
    QPoint centre = over && over->isVisible() ? over->frameGeometry().center() : available.center();
    QRect frame(QPoint(0, 0), size + decoration);
    frame.moveCenter(centre);
    frame.moveLeft(
        std::clamp(frame.left(), available.left(), std::max(available.left(), available.right() - frame.width() + 1)));
    frame.moveTop(
        std::clamp(frame.top(), available.top(), std::max(available.top(), available.bottom() - frame.height() + 1)));
    move(frame.topLeft());
}

void ContactForm::loadPictures()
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

QLabel *ContactForm::picture(const QString &name) const
{
    return m_pictures.value(name);
}

void ContactForm::setColumnWidths()
{
    const double sf = m_settings.ScaleFactor;
    const QFontMetrics fm(font());
    // The widths as designed for the screen, but never narrower than the text they are
    // for in the form's font: a number laid through the phone mask, some twenty
    // characters of an address.
    const int margins = 12;
    const EditMask phoneMask(m_settings.PhoneMask);
    int phoneText = fm.horizontalAdvance(phoneMask.format(QString(phoneMask.inputCount(), u'0')));
    // A number kept in another form than the mask is shown whole, up to some thirty
    // characters; a longer one is in the cell's tool-tip.
    if (const int phone = m_model->columnOfField(BookColumn::Phone); phone >= 0)
        for (int row = 0; row < m_model->rowCount(); ++row)
            phoneText = std::max(
                phoneText, std::min(fm.horizontalAdvance(m_model->cellText(row, phone)), fm.averageCharWidth() * 30));
    phoneText += margins;
    const int wordsText = fm.averageCharWidth() * 20 + margins;
    m_grids[GridKind::Phones]->setFieldWidth(BookColumn::Phone, std::max(roundHalfEven(sf * 120), phoneText));
    m_grids[GridKind::Address]->setFieldWidth(BookColumn::Address, std::max(roundHalfEven(sf * 120), wordsText));
    m_grids[GridKind::Email]->setFieldWidth(BookColumn::EMail, std::max(roundHalfEven(sf * 200), wordsText));
    m_grids[GridKind::Url]->setFieldWidth(BookColumn::Url, std::max(roundHalfEven(sf * 200), wordsText));
    // The flags: room for the check box, and for the phone's its longer text.
    const int box = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + margins;
    m_grids[GridKind::Phones]->setFieldWidth(BookColumn::PActive,
                                             box
                                                 + std::max(fm.horizontalAdvance(QStringLiteral("Nonoperating")),
                                                            fm.horizontalAdvance(QStringLiteral("Active"))));
    m_grids[GridKind::Address]->setFieldWidth(BookColumn::AActive, box + 8);
    m_grids[GridKind::Email]->setFieldWidth(BookColumn::EActive, box + 8);
    m_grids[GridKind::Url]->setFieldWidth(BookColumn::UActive, box + 8);
}

void ContactForm::setOptionsActions(QAction *useMRUs, QAction *clearMRUs)
{
    m_pmOptions->clear();
    m_pmOptions->addAction(useMRUs);
    m_pmOptions->addAction(clearMRUs);
}

void ContactForm::translate(const TLanguage &language)
{
    const QString title = windowTitle();
    TranslateControl(this, language);
    // The caption proper is the opening command's.
    if (m_showing)
        setWindowTitle(title);
    m_edtName->setPlaceholderText(language.Text(BookColumn::Name));
    m_edtNote->setPlaceholderText(language.Text(QStringLiteral("Note")));
    for (QLatin1StringView field :
         {BookColumn::Phone, BookColumn::PNote, BookColumn::Address, BookColumn::ANote, BookColumn::EMail,
          BookColumn::ENote, BookColumn::Url, BookColumn::UNote, BookColumn::Icq})
        m_model->setFieldTitle(field, language.Text(field));
    // The flags' titles are pictures of the 20-pixel list: phones, addresses, e-mails, web.
    const QLatin1StringView flags[] = {BookColumn::PActive, BookColumn::AActive, BookColumn::EActive,
                                       BookColumn::UActive};
    for (int i = 0; i < 4; ++i)
        m_model->setFieldTitle(flags[i], QString(), m_titlePictures.icon(i), language.Text(flags[i]));
}
