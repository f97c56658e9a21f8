#include "app/BookHandOver.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {
// A menu or other popup closes as soon as the user moves on; no event says when.
constexpr int kPopupRetryMs = 250;
} // namespace

BookHandOver::BookHandOver(QWidget &window, Opener open, QObject *parent)
    : QObject(parent), m_window(window), m_open(std::move(open))
{
    // Closing the last modal dialog unblocks the window.
    m_window.installEventFilter(this);
}

BookHandOver::~BookHandOver()
{
    m_window.removeEventFilter(this);
}

void BookHandOver::raise()
{
    m_window.setWindowState((m_window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_window.show();
    m_window.raise();
    m_window.activateWindow();
    // A dialog in front of the window comes along, so the user sees what holds it.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

void BookHandOver::request(const QString &book)
{
    m_pending = book;
    // Not from inside the socket's signal: the opening may ask questions.
    QMetaObject::invokeMethod(this, &BookHandOver::deliver, Qt::QueuedConnection);
}

bool BookHandOver::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window && event->type() == QEvent::WindowUnblocked && !m_pending.isEmpty())
        QMetaObject::invokeMethod(this, &BookHandOver::deliver, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void BookHandOver::deliver()
{
    if (m_pending.isEmpty() || QApplication::activeModalWidget())
        return; // the window's unblocking calls again
    if (!m_window.isVisible())
        return; // closing: the book waits for reopenWithPending()
    if (QApplication::activePopupWidget()) {
        QTimer::singleShot(kPopupRetryMs, this, &BookHandOver::deliver);
        return;
    }
    const QString book = m_pending;
    m_pending.clear();
    m_open(book);
}

bool BookHandOver::reopenWithPending()
{
    if (m_pending.isEmpty())
        return false;
    raise();
    deliver();
    return true;
}
