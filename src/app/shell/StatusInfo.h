#pragma once

#include <QObject>
#include <QString>

class QLabel;
class MainWindow;

// What the window tells about the open book beyond its captions: the "*" in the title
// while closing would ask to save, and in the status bar the number of contacts the grid
// shows and of its selected rows. Both follow the book as the window's idle update runs;
// changes of the grid's rows and selection ask for an update at once.
class StatusInfo : public QObject
{
    Q_OBJECT

public:
    explicit StatusInfo(MainWindow &window);

    // The caption the book object gives the window; the mark goes in front of it.
    void setCaption(const QString &caption);
    const QString &caption() const { return m_caption; }

    // Closing the book now would ask whether to save: it has data changes, a row is being
    // edited in the grid, or a new book has any change at all.
    bool closeWouldAsk() const;

    // Once the grid and its model exist.
    void connectGrid();
    // The title mark and the counts again.
    void refresh();
    // refresh() once the events now queued are handled (many changes in a row, one update).
    void schedule();

    QLabel *countsLabel() const { return m_counts; }

private:
    int contactCount();
    int selectedRowCount() const;

    MainWindow &w;
    QString m_caption;
    QLabel *m_counts;
    bool m_scheduled = false;
    // Counting the distinct contacts of a large group on every idle update would cost
    // more than the update itself: they are counted again only when the rows changed.
    bool m_countStale = true;
    int m_contacts = 0;
};

// A message in the status bar and the busy pointer while long work runs (opening or
// saving a large book takes seconds); the bar is painted before the work starts.
class BusyMessage
{
public:
    BusyMessage(MainWindow &window, const QString &text);
    ~BusyMessage();
    BusyMessage(const BusyMessage &) = delete;
    BusyMessage &operator=(const BusyMessage &) = delete;

private:
    MainWindow &w;
};
