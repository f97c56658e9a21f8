#pragma once

#include <QApplication>
#include <QCursor>

// The busy pointer for the length of a scope: re-running the contact query of a large
// group takes a visible moment. Only around work that asks no question.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};
