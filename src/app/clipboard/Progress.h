#pragma once

#include "export/ForwardingGrid.h"
#include "platform/Error.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

// The progress of a long export or paste as the commands see it. The window shows a
// progress window with a Cancel button; tests give their own, so nothing waits on a window.
class IProgress
{
public:
    virtual ~IProgress() = default;

    // Work of this many steps (rows) begins; text says what it is.
    virtual void begin(const QString &text, qsizetype steps) = 0;
    // Step n (from 1) begins: false when the user cancelled.
    virtual bool step(qsizetype n) = 0;
    virtual void end() = 0;
};

// A QProgressDialog for work of many rows, shown only when the work takes longer than a
// moment.
class QtProgress : public IProgress
{
public:
    // Fewer rows than this never show the window.
    static constexpr qsizetype kFromSteps = 2000;

    // cancelText: the Cancel button's caption, asked when a window is made (the language
    // may change in between).
    QtProgress(QWidget *parent, std::function<QString()> cancelText);
    ~QtProgress() override;

    void begin(const QString &text, qsizetype steps) override;
    bool step(qsizetype n) override;
    void end() override;

    // The window of the running work; null when there is none (tests look at it).
    QProgressDialog *dialog() const { return m_dialog.get(); }

private:
    QPointer<QWidget> m_parent;
    std::function<QString()> m_cancelText;
    std::unique_ptr<QProgressDialog> m_dialog;
};

// The user pressed Cancel in the progress window. Silent: what was done so far stays.
class OperationCancelled : public QvSilentAbort
{};

// Ends a progress however the work ends.
class ProgressScope
{
public:
    ProgressScope(IProgress &progress, const QString &text, qsizetype steps) : m_progress(progress)
    {
        m_progress.begin(text, steps);
    }
    ~ProgressScope() { m_progress.end(); }
    ProgressScope(const ProgressScope &) = delete;
    ProgressScope &operator=(const ProgressScope &) = delete;

private:
    IProgress &m_progress;
};

// The grid as a long walk sees it: every row the walk moves to, appends or inserts is a
// step of the progress, and a cancel ends the walk there (the rows before it are done).
class ProgressGrid : public ForwardingGrid
{
public:
    ProgressGrid(IDataGrid &inner, IProgress &progress) : ForwardingGrid(inner), m_progress(progress) {}

    // The walk began (the grid's updates were suspended for it).
    bool walkStarted() const { return m_walkStarted; }
    qsizetype steps() const { return m_steps; }

    void setCurrentRow(int row) override
    {
        nextStep();
        ForwardingGrid::setCurrentRow(row);
    }
    void appendRow() override
    {
        nextStep();
        ForwardingGrid::appendRow();
    }
    void insertRow() override
    {
        nextStep();
        ForwardingGrid::insertRow();
    }
    void disableUpdates() override
    {
        m_walkStarted = true;
        ForwardingGrid::disableUpdates();
    }

protected:
    void nextStep()
    {
        if (!m_progress.step(++m_steps))
            throw OperationCancelled();
    }

private:
    IProgress &m_progress;
    qsizetype m_steps = 0;
    bool m_walkStarted = false;
};
