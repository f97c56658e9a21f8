#pragma once

#include <QObject>
#include <QPointer>

class QCompleter;
class QLineEdit;
class QPlainTextEdit;
class QStringListModel;
class QWidget;
class TValueHistory;

// Offers a value history's entries in a drop-down under a text field while the user
// types: the entries that begin with the field's text, case ignored, in the list's order,
// seven rows at a time; it closes when nothing matches. Picking an entry puts it into
// the field (for a line edit as if typed, so the field's edit handling sees it).
class HistoryCompleter : public QObject
{
    Q_OBJECT

public:
    static constexpr int kVisibleRows = 7;

    HistoryCompleter(QLineEdit *edit, TValueHistory *history);
    HistoryCompleter(QPlainTextEdit *edit, TValueHistory *history);

    QCompleter *completer() const { return m_completer; }
    // Shows the entries matching the typed text, or closes the drop-down.
    void offer(const QString &typed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void init(QWidget *widget);
    void pick(const QString &entry);

    QPointer<QLineEdit> m_line;
    QPointer<QPlainTextEdit> m_plain;
    TValueHistory *m_history;
    QCompleter *m_completer = nullptr;
    QStringListModel *m_model = nullptr;
    bool m_picking = false;
};
