#pragma once

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class MainWindow;

// What the contact area shows while no book is open: what to do next (a new book, open a
// book) and the books used last, all reachable by keyboard (Tab between them, Enter on a
// recent book opens it).
class EmptyState : public QWidget
{
    Q_OBJECT

public:
    explicit EmptyState(MainWindow &window, QWidget *parent = nullptr);

    void translate();
    // The recent books again (the list changed or the empty state shows again).
    void refreshRecentBooks();
    QListWidget *recentBooks() const { return m_recent; }
    QPushButton *newButton() const { return m_new; }
    QPushButton *openButton() const { return m_open; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void openRecent(int index);

    MainWindow &w;
    QLabel *m_title;
    QLabel *m_hint;
    QPushButton *m_new;
    QPushButton *m_open;
    QLabel *m_recentTitle;
    QListWidget *m_recent;
};
