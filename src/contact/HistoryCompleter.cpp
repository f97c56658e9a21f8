#include "contact/HistoryCompleter.h"

#include "settings/ValueHistory.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringListModel>

HistoryCompleter::HistoryCompleter(QLineEdit *edit, TValueHistory *history)
    : QObject(edit), m_line(edit), m_history(history)
{
    init(edit);
    connect(edit, &QLineEdit::textEdited, this, &HistoryCompleter::offer);
}

HistoryCompleter::HistoryCompleter(QPlainTextEdit *edit, TValueHistory *history)
    : QObject(edit), m_plain(edit), m_history(history)
{
    init(edit);
    // Only what the user types opens the list, not a text the form puts in.
    connect(edit, &QPlainTextEdit::textChanged, this, [this] {
        if (m_plain && m_plain->hasFocus())
            offer(m_plain->toPlainText());
    });
}

void HistoryCompleter::init(QWidget *widget)
{
    m_model = new QStringListModel(this);
    m_completer = new QCompleter(m_model, this);
    m_completer->setWidget(widget);
    // The entries are chosen here (the list's rule), not filtered again by the completer.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setMaxVisibleItems(kVisibleRows);
    m_completer->popup()->setObjectName(QStringLiteral("historyPopup"));
    // Installed after the completer's own filter, so it sees the drop-down's keys first.
    m_completer->popup()->installEventFilter(this);
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this, &HistoryCompleter::pick);
}

bool HistoryCompleter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_completer->popup() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Ctrl+Enter belongs to the form (it saves): the drop-down closes without putting
        // an entry in place of what was typed, and the key goes on to the field, where the
        // form sees it as it sees every key.
        if (enter && (key->modifiers() & Qt::ControlModifier)) {
            m_completer->popup()->hide();
            if (QWidget *widget = m_completer->widget()) {
                QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                               ushort(key->count()));
                QApplication::sendEvent(widget, &copy);
            }
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void HistoryCompleter::offer(const QString &typed)
{
    if (m_picking)
        return;
    const QStringList entries = m_history ? m_history->matches(typed) : QStringList();
    if (entries.isEmpty()) {
        m_completer->popup()->hide();
        return;
    }
    m_model->setStringList(entries);
    QWidget *widget = m_completer->widget();
    // The drop-down is a window of its own: it takes the field's font (the form's, scaled).
    m_completer->popup()->setFont(widget->font());
    m_completer->complete(QRect(0, 0, widget->width(), widget->height()));
}

void HistoryCompleter::pick(const QString &entry)
{
    m_picking = true;
    if (m_line) {
        m_line->setText(entry);
        emit m_line->textEdited(entry);
    } else if (m_plain) {
        m_plain->setPlainText(entry);
        m_plain->moveCursor(QTextCursor::End);
    }
    m_picking = false;
}
