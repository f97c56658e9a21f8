/*
 * Keeps the window title's "*" and the status bar's counts label in step with the book and the
 * grid. Signals from the grid's selection model and item model call schedule, which folds them
 * into one refresh through a zero-delay timer; setCaption refreshes at once. Row changes also mark
 * the distinct-contact count stale, so contactCount recounts only then. BusyMessage is a scope
 * guard: the constructor shows the wait cursor and the message, and the destructor removes both.
 */
#include "app/shell/StatusInfo.h"

#include "app/grid/ContactGrid.h"
#include "app/shell/MainWindow.h"
#include "book/Book.h"
#include "book/DataStorage.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSet>
#include <QStatusBar>
#include <QTimer>

StatusInfo::StatusInfo(MainWindow &window) : QObject(&window), w(window)
{
    // The label is parented to the window; placing it in the status bar is left to whoever calls
    // countsLabel().
    m_counts = new QLabel(&window);
    m_counts->setObjectName(QStringLiteral("lblCounts"));
    m_counts->setContentsMargins(6, 0, 6, 0);
}

void StatusInfo::connectGrid()
{
    TContactGrid *grid = w.grid();
    // The connections bind to the selection model and model present now, so the grid must have
    // both by this call.
    connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, &StatusInfo::schedule);
    QAbstractItemModel *model = grid->model();
    auto rowsChanged = [this] {
        m_countStale = true;
        schedule();
    };
    connect(model, &QAbstractItemModel::modelReset, this, rowsChanged);
    connect(model, &QAbstractItemModel::rowsInserted, this, rowsChanged);
    connect(model, &QAbstractItemModel::rowsRemoved, this, rowsChanged);
    // A data change only reschedules; it does not mark the count stale, so the cached count is
    // kept.
    connect(model, &QAbstractItemModel::dataChanged, this, &StatusInfo::schedule);
}

void StatusInfo::setCaption(const QString &caption)
{
    m_caption = caption;
    // A new caption forces a recount on the next refresh.
    m_countStale = true;
    refresh();
}

bool StatusInfo::closeWouldAsk() const
{
    if (!w.bookOpen())
        return false;
    const Book &book = w.book();
    const TBookState state = book.State();
    // Only an unnamed new book also counts a view change as a reason to ask.
    return state == bsModified || w.storage().contacts().isEditing()
           || (book.FileName == Book::UnnamedName && state == bsViewChanged);
}

void StatusInfo::schedule()
{
    // The flag keeps at most one timer pending. It is cleared before refresh runs, so changes made
    // during refresh schedule a new one.
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        refresh();
    });
}

void StatusInfo::refresh()
{
    const QString title = closeWouldAsk() ? QStringLiteral("*") + m_caption : m_caption;
    // The title is set only when the text differs, so an unchanged refresh leaves the window
    // untouched.
    if (w.windowTitle() != title)
        w.setWindowTitle(title);

    QString text;
    // When the book is closed, the grid is disabled or the query is not open, the text stays empty
    // and the label is cleared.
    if (w.bookOpen() && w.grid()->isEnabled() && w.storage().contacts().isOpen()) {
        const TLanguage &lang = w.settings().Language;
        text = lang.Format(QStringLiteral("StatusContacts"), {qint64(contactCount())});
        if (const int selected = selectedRowCount(); selected > 0)
            text += QStringLiteral("   ") + lang.Format(QStringLiteral("StatusSelectedRows"), {qint64(selected)});
    }
    if (m_counts->text() != text)
        m_counts->setText(text);
}

int StatusInfo::contactCount()
{
    if (m_countStale) {
        // Entry 0 of the row map stands for no row.
        const QList<qint64> &map = w.storage().rowMap();
        // Several rows may map to the same contact, so a set counts the distinct ids. For example,
        // a map of [x, 7, 7, 9] gives {7, 9}, which is 2.
        QSet<qint64> contacts;
        contacts.reserve(map.size());
        for (qsizetype i = 1; i < map.size(); ++i)
            contacts.insert(map[i]);
        m_contacts = int(contacts.size());
        m_countStale = false;
    }
    return m_contacts;
}

int StatusInfo::selectedRowCount() const
{
    const GridSelection s = w.grid()->gridSelection();
    switch (s.kind) {
    case GridSelectionKind::Rows:
        return int(s.rows.size());
    case GridSelectionKind::All:
        return w.grid()->model()->rowCount();
    case GridSelectionKind::Rectangle:
        // For example, top 3 and bottom 5 gives 3 rows, while top equal to bottom gives 0.
        return s.bottom > s.top ? s.bottom - s.top + 1 : 0; // one row is the cursor
    default:
        return 0;
    }
}

BusyMessage::BusyMessage(MainWindow &window, const QString &text) : w(window)
{
    // Override cursors stack, so each constructor's push is matched by one restore in the
    // destructor.
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    w.statusBar()->showMessage(text);
    // repaint paints at once, because the work that follows holds up the event loop.
    w.statusBar()->repaint();
}

BusyMessage::~BusyMessage()
{
    w.statusBar()->clearMessage();
    QApplication::restoreOverrideCursor();
}
