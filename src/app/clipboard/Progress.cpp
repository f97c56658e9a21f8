#include "app/clipboard/Progress.h"

#include <QProgressDialog>

#include <algorithm>
#include <climits>

namespace {

// The window appears only when the work looks like lasting longer than this.
constexpr int kShowAfterMs = 500;
// The bar moves (and Cancel is looked at by the window) every this many rows.
constexpr qsizetype kStepsPerUpdate = 32;

} // namespace

QtProgress::QtProgress(QWidget *parent, std::function<QString()> cancelText)
    : m_parent(parent), m_cancelText(std::move(cancelText))
{}

QtProgress::~QtProgress() = default;

void QtProgress::begin(const QString &text, qsizetype steps)
{
    m_dialog.reset();
    if (steps < kFromSteps)
        return;
    QString cancel = m_cancelText ? m_cancelText() : QString();
    if (cancel.isEmpty())
        cancel = QStringLiteral("Cancel"); // without a caption the window would have no button
    m_dialog =
        std::make_unique<QProgressDialog>(text, cancel, 0, int(std::min<qsizetype>(steps, INT_MAX)), m_parent.data());
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(kShowAfterMs);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setValue(0);
}

bool QtProgress::step(qsizetype n)
{
    if (!m_dialog)
        return true;
    // While the window is modal, setValue lets it handle the Cancel button.
    if (n % kStepsPerUpdate == 0 || n >= m_dialog->maximum())
        m_dialog->setValue(int(std::min<qsizetype>(n, m_dialog->maximum())));
    return !m_dialog->wasCanceled();
}

void QtProgress::end()
{
    m_dialog.reset();
}
