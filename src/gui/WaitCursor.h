#pragma once

#include <QApplication>
#include <QCursor>

// The busy pointer for the length of a scope: opening a large book or re-running the
// contact query of a large group takes a visible moment. A question asked meanwhile shows
// the normal pointer (see AskingCursor).
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// The normal pointer while a dialog asks something in the middle of busy work.
class AskingCursor
{
public:
    AskingCursor() : m_active(QApplication::overrideCursor() != nullptr)
    {
        if (m_active)
            QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    }
    ~AskingCursor()
    {
        if (m_active)
            QApplication::restoreOverrideCursor();
    }
    AskingCursor(const AskingCursor &) = delete;
    AskingCursor &operator=(const AskingCursor &) = delete;

private:
    bool m_active;
};
