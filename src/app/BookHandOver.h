#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

// What a later start hands to the running program: the window comes to the front at
// once, and the book opens once nothing else holds the window. While a modal dialog (the
// contact form, a question) is open, the book waits until the dialog closes, so it never
// lands in the middle of an edit. Of several books waiting, the newest wins. A closed
// window gets no book; reopenWithPending() brings it back with the book.
class BookHandOver : public QObject
{
    Q_OBJECT

public:
    using Opener = std::function<void(const QString &book)>;

    // open: the window's own way of opening a book (it asks about unsaved changes).
    BookHandOver(QWidget &window, Opener open, QObject *parent = nullptr);
    ~BookHandOver() override;

    void raise();
    void request(const QString &book);

    // The book still waiting, if any.
    const QString &pending() const { return m_pending; }
    // After the window closed: a book handed over while it was closing (its save question
    // open) shows the window again with that book instead of going down with it. False when
    // no book waits.
    bool reopenWithPending();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void deliver();

    QWidget &m_window;
    Opener m_open;
    QString m_pending;
};
