/*
 * The find dialog builds its controls in code and translates them each time it opens. It turns its
 * settings into FindOptions for m_find, which holds the grid, the search columns and the engine's
 * state. Opening resets direction, match type, text, data set and the column list, then marks the
 * engine for a new search. Changing the text or the columns passes the new state on to m_find.
 * Find next stores the text in the history and runs the search; a failure gives an error prompt,
 * or no message for a silent abort, and either way the next search starts over. A dialog shown
 * modally closes after each search.
 */
#include "search/ui/GridFindDlg.h"

#include "gui/Failure.h"
#include "gui/Translate.h"
#include "export/DataGrid.h"
#include "platform/Error.h"
#include "platform/Prompt.h"
#include "search/FindHost.h"
#include "settings/Language.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Client size in pixels; OpenFindDialog grows it to the layout's size hint when the translated
// texts need more room.
constexpr int kClientWidth = 681; // at 96 dpi
constexpr int kClientHeight = 161;
constexpr int kHistoryRowsShown = 17;

// Sets the Qt object name and returns the widget, so a control can be made and named in one
// expression.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

TGridFindDlg::TGridFindDlg(IFindHost &host, QWidget *parent) : QDialog(parent), m_host(host), m_find(host)
{
    setObjectName(QStringLiteral("frmFindDialog"));
    // The default hook reads the keyboard state at the moment of the click; ensureDialog in
    // TFindCommands replaces it when a hook of its own is set.
    ctrlHeld = [] { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier); };
    createControls();
}

TGridFindDlg::~TGridFindDlg() = default;

void TGridFindDlg::createControls()
{
    m_gbFind = named(new QGroupBox(this), "gbFind");
    m_cbText = named(new QComboBox(m_gbFind), "cbText");
    m_cbText->setEditable(true);
    m_cbText->setInsertPolicy(QComboBox::NoInsert); // the history is kept by Find next
    m_cbText->setMaxVisibleItems(kHistoryRowsShown);
    // addToHistory also drops entries that differ from an existing one only in case.
    m_cbText->setDuplicatesEnabled(false);
    m_cbText->setMinimumContentsLength(20);
    m_cbFindIn = named(new QComboBox(m_gbFind), "cbFindIn");
    auto *lblFindWhat = named(new QLabel(QStringLiteral("Find what:"), m_gbFind), "lblFindWhat");
    auto *lblFindIn = named(new QLabel(QStringLiteral("Look in:"), m_gbFind), "lblFindIn");
    lblFindWhat->setBuddy(m_cbText);
    lblFindIn->setBuddy(m_cbFindIn);
    auto *findLayout = new QGridLayout(m_gbFind);
    findLayout->addWidget(lblFindWhat, 0, 0);
    findLayout->addWidget(m_cbText, 1, 0);
    findLayout->addWidget(lblFindIn, 2, 0);
    findLayout->addWidget(m_cbFindIn, 3, 0);

    m_gbParameters = named(new QGroupBox(this), "gbParameters");
    m_cbFindDirection = named(new QComboBox(m_gbParameters), "cbFindDirection");
    m_cbMatchinType = named(new QComboBox(m_gbParameters), "cbMatchinType");
    m_cbCase = named(new QCheckBox(QStringLiteral("Match case"), m_gbParameters), "cbCase");
    m_cbFormatted = named(new QCheckBox(QStringLiteral("Match format"), m_gbParameters), "cbFormatted");
    m_cbFormatted->setChecked(true);
    m_cbSearchTheBook = named(new QCheckBox(QStringLiteral("Search the book"), m_gbParameters), "cbSearchTheBook");
    m_cbSearchHidden = named(new QCheckBox(QStringLiteral("Search hidden columns"), m_gbParameters), "cbSearchHidden");
    auto *lblDirection = named(new QLabel(QStringLiteral("Direction:"), m_gbParameters), "lblDirection");
    auto *lblMatch = named(new QLabel(QStringLiteral("Match:"), m_gbParameters), "lblMatch");
    lblDirection->setBuddy(m_cbFindDirection);
    lblMatch->setBuddy(m_cbMatchinType);
    auto *parameters = new QGridLayout(m_gbParameters);
    parameters->addWidget(lblDirection, 0, 0);
    parameters->addWidget(m_cbFindDirection, 1, 0);
    parameters->addWidget(lblMatch, 2, 0);
    parameters->addWidget(m_cbMatchinType, 3, 0);
    parameters->addWidget(m_cbCase, 0, 1);
    parameters->addWidget(m_cbFormatted, 1, 1);
    parameters->addWidget(m_cbSearchTheBook, 2, 1);
    parameters->addWidget(m_cbSearchHidden, 3, 1);
    parameters->setColumnStretch(0, 1);
    m_cbFindDirection->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_cbMatchinType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Three empty items give each combo its indexes; applyLanguage fills in the texts. The order
    // has to agree with direction() (0 Up, 1 Down, 2 All) and with the MatchType values that
    // btnFindClick casts from the index.
    for (int i = 0; i < 3; ++i) {
        m_cbFindDirection->addItem(QString());
        m_cbMatchinType->addItem(QString());
    }

    m_gbButtons = named(new QGroupBox(this), "gbButtons");
    m_btnFind = named(new QPushButton(QStringLiteral("&Find next"), m_gbButtons), "btnFind");
    m_btnFind->setDefault(true);
    m_btnFind->setAutoDefault(true);
    m_btnCancel = named(new QPushButton(QStringLiteral("Cancel"), m_gbButtons), "btnCancel");
    m_btnCancel->setAutoDefault(false);
    auto *buttons = new QVBoxLayout(m_gbButtons);
    buttons->addWidget(m_btnFind);
    buttons->addWidget(m_btnCancel);
    buttons->addStretch();

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_gbFind, 1);
    layout->addWidget(m_gbParameters);
    layout->addWidget(m_gbButtons);

    connect(m_cbText, &QComboBox::editTextChanged, this, &TGridFindDlg::cbTextChange);
    connect(m_cbFindIn, &QComboBox::currentIndexChanged, this, &TGridFindDlg::cbFindInChange);
    connect(m_cbSearchTheBook, &QCheckBox::toggled, this, &TGridFindDlg::cbSearchTheBookActionExecute);
    connect(m_cbSearchHidden, &QCheckBox::toggled, this, &TGridFindDlg::cbSearchHiddenActionExecute);
    connect(m_btnFind, &QPushButton::clicked, this, &TGridFindDlg::btnFindClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &TGridFindDlg::reject);
}

void TGridFindDlg::applyLanguage()
{
    const TLanguage &language = m_host.language();
    TranslateControl(this, language);
    setWindowTitle(language.Text(QStringLiteral("frmFindDialog")));
    // The key order gives each index its meaning; reordering these keys changes what each choice
    // does.
    const char *directions[] = {"DirUp", "DirDown", "DirAll"};
    const char *matchTypes[] = {"MatchTypeAny", "MatchTypeWhole", "MatchTypeStarts"};
    for (int i = 0; i < 3; ++i) {
        m_cbFindDirection->setItemText(i, language.Text(QLatin1String(directions[i])));
        m_cbMatchinType->setItemText(i, language.Text(QLatin1String(matchTypes[i])));
    }
}

void TGridFindDlg::OpenFindDialog(IDataGrid *grid, const QString &text, const QString &, const QStringList &,
                                  bool modal)
{
    applyLanguage();
    // Fixed in size, but as large as the language's texts need.
    setFixedSize(QSize(kClientWidth, kClientHeight).expandedTo(layout()->sizeHint()));
    m_cbFindDirection->setCurrentIndex(int(FindDirection::All));
    m_cbMatchinType->setCurrentIndex(int(MatchType::AnyPart));
    m_find.setGrid(grid);
    m_cbText->setEditText(text);
    cbTextChange();                      // also when the text was already the same
    m_cbSearchTheBook->setChecked(true); // runs its action only when it was unchecked
    // Called directly so that the column list is rebuilt for the new grid whatever state the
    // checkbox is in.
    cbSearchHiddenActionExecute();
    {
        // Signals are blocked so that buildSearchColumns runs once, through the explicit call
        // below, and not also from the index change.
        const QSignalBlocker block(m_cbFindIn);
        m_cbFindIn->setCurrentIndex(m_cbFindIn->count() - 1);
    }
    cbFindInChange();
    // Set after all the handlers above. lastMatchContact is cleared so that a match from an
    // earlier opening does not carry over.
    m_find.engine().newSearch = true;
    m_find.engine().lastMatchContact = TFindEngine::kNoContact;
    m_cbText->setFocus();
    m_cbText->lineEdit()->selectAll();

    if (modal) {
        // Shown modally, the dialog is centred on the parent's screen, or on the primary screen
        // when there is no parent. The result is preset to Rejected, so closing it without a
        // search reads as a rejection.
        setWindowFlag(Qt::WindowStaysOnTopHint, false);
        if (QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        setResult(QDialog::Rejected);
        m_shownModally = true;
        // The guard clears m_shownModally when this scope ends, also if runModal or exec throws,
        // so btnFindClick accepts only while the modal loop runs.
        struct Shown
        {
            bool &flag;
            ~Shown() { flag = false; }
        } shown{m_shownModally};
        if (runModal)
            runModal(*this);
        else
            exec();
    } else {
        // Shown without a modal loop, m_shownModally stays false and the dialog stays open across
        // searches.
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        show();
        raise();
        activateWindow();
    }
}

FindDirection TGridFindDlg::direction() const
{
    const int i = m_cbFindDirection->currentIndex();
    // Any index other than 0 or 1, including -1, counts as All.
    return i == 0 ? FindDirection::Up : i == 1 ? FindDirection::Down : FindDirection::All;
}

// Items in combo order, which is the order they were added, because addToHistory appends.
QStringList TGridFindDlg::history() const
{
    QStringList out;
    for (int i = 0; i < m_cbText->count(); ++i)
        out.append(m_cbText->itemText(i));
    return out;
}

void TGridFindDlg::cbTextChange()
{
    // Any edit of the text resets the search state; Find next is enabled only while there is text.
    m_find.reset(direction());
    m_btnFind->setEnabled(!m_cbText->currentText().isEmpty());
}

void TGridFindDlg::cbFindInChange()
{
    buildSearchColumns();
}

void TGridFindDlg::cbSearchTheBookActionExecute()
{
    m_find.chooseDataSet(m_cbSearchTheBook->isChecked());
}

void TGridFindDlg::cbSearchHiddenActionExecute()
{
    m_find.engine().newSearch = true;
    fillFindIn();
    buildSearchColumns();
}

// The grid's searchable columns, then "all columns"; nothing is chosen afterwards, so the
// columns are built from all of them.
void TGridFindDlg::fillFindIn()
{
    // Signals are blocked so that clearing and refilling do not call cbFindInChange for each item;
    // callers run buildSearchColumns themselves.
    const QSignalBlocker block(m_cbFindIn);
    m_cbFindIn->clear();
    if (IDataGrid *grid = m_find.grid())
        for (const FindInEntry &e : FindInEntries(*grid, m_cbSearchHidden->isChecked()))
            m_cbFindIn->addItem(e.caption, e.gridColumn);
    m_cbFindIn->addItem(m_host.language().Text(QStringLiteral("ColumnsAll")));
    m_cbFindIn->setCurrentIndex(-1);
}

void TGridFindDlg::buildSearchColumns()
{
    // The -1 that fillFindIn leaves behind becomes "all columns" without a signal.
    if (m_cbFindIn->currentIndex() < 0) {
        const QSignalBlocker block(m_cbFindIn);
        m_cbFindIn->setCurrentIndex(m_cbFindIn->count() - 1);
    }
    QList<int> columns;
    const int last = m_cbFindIn->count() - 1;
    // "All columns" is the last item. With entries for grid columns 0, 2 and 5, it gives [0, 2,
    // 5]; choosing the second entry gives [2].
    if (m_cbFindIn->currentIndex() == last) {
        for (int i = 0; i < last; ++i)
            columns.append(m_cbFindIn->itemData(i).toInt());
    } else {
        columns.append(m_cbFindIn->currentData().toInt());
    }
    m_find.setSearchColumns(columns, direction());
}

void TGridFindDlg::addToHistory(const QString &text)
{
    // The comparison ignores case, so "smith" is not added after "Smith", and the first spelling
    // is the one kept.
    for (int i = 0; i < m_cbText->count(); ++i)
        if (m_cbText->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return;
    // Adding an entry may put it into the edit field: the text stays as typed and nothing
    // is reset.
    const QSignalBlocker block(m_cbText);
    const QString typed = m_cbText->currentText();
    m_cbText->addItem(text);
    m_cbText->setEditText(typed);
}

void TGridFindDlg::btnFindClick()
{
    // Ctrl held at the click reverses the search through options.reversed.
    const bool ctrl = ctrlHeld && ctrlHeld();
    const QString text = m_cbText->currentText();
    // An empty text is not stored in the history, but the search still runs with it.
    if (!text.isEmpty())
        addToHistory(text);

    FindOptions options;
    options.text = text;
    options.direction = direction();
    // The cast relies on the combo's item order matching the MatchType values.
    options.matchType = MatchType(m_cbMatchinType->currentIndex());
    options.matchCase = m_cbCase->isChecked();
    options.formatted = m_cbFormatted->isChecked();
    options.reversed = ctrl;
    try {
        m_find.findNext(options, m_cbSearchHidden->isChecked());
    } catch (const QvSilentAbort &) {
        // newSearch is set so that the next Find next starts a fresh search rather than going on
        // from where it stopped.
        m_find.engine().newSearch = true; // a pending row refused to post; already explained
    } catch (const QvError &e) {
        m_find.engine().newSearch = true;
        // The error is shown as the search-failed text together with the error's own message.
        m_host.prompt().error(PlainText(m_host.language(), Failures::SearchFailed), e.message());
    }
    // Shown modally, the dialog closes after each search (F3 then goes on).
    if (m_shownModally)
        accept();
}
