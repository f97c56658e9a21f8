/*
 * Links the print command to Qt's print preview and to a progress window with a Cancel button.
 * RunFilePrint sets the footers and gives the preview a render callback. Each time the preview
 * wants pages, the callback runs a whole TGridPrinter printout. Its pageStarting hook opens the
 * progress on the first page and asks about Cancel before every page. QtPrintPreview remembers the
 * open preview dialog so that the progress window is parented to it.
 */
#include "export/ui/PrintPreview.h"

#include "export/DataGrid.h"
#include "export/ui/GridPrinter.h"
#include "platform/Error.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>

namespace {

// A printout this short in pages never shows the progress window.
constexpr int kProgressFromPages = 3;
// ...and a longer one only when it takes more than this.
constexpr int kProgressDelayMs = 700;

} // namespace

QtPrintPreview::QtPrintPreview(QWidget *parent) : m_parent(parent)
{}

QtPrintPreview::~QtPrintPreview() = default;

void QtPrintPreview::show(QPrinter &printer, const std::function<void(QPrinter &)> &render)
{
    QPrintPreviewDialog dialog(&printer, m_parent);
    dialog.setWindowTitle(printer.docName());
    // While exec runs, beginProgress parents the progress window to this dialog, so it is modal
    // over the preview rather than the main window.
    m_dialog = &dialog;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&render](QPrinter *target) { render(*target); });
    dialog.exec();
    m_dialog = nullptr;
}

void QtPrintPreview::beginProgress(int pages)
{
    // Drops any progress window left from an earlier rendering before deciding on a new one.
    m_progress.reset();
    // For example, a 2-page printout gets no window, and progress() then always answers true.
    if (pages < kProgressFromPages)
        return;
    QWidget *parent = m_dialog ? m_dialog.data() : m_parent.data();
    m_progress =
        std::make_unique<QProgressDialog>(QStringLiteral("Printing..."), QStringLiteral("Cancel"), 0, pages, parent);
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setMinimumDuration(kProgressDelayMs);
    // Without these, reaching the maximum would hide or reset the window during the last page.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setValue(0);
}

bool QtPrintPreview::progress(int page)
{
    if (!m_progress)
        return true;
    // setValue lets the window process the Cancel button while it is modal.
    m_progress->setValue(page - 1);
    return !m_progress->wasCanceled();
}

void QtPrintPreview::endProgress()
{
    m_progress.reset();
}

QString PrintFooterGroupText(const QString &groupName, bool selection)
{
    return (selection ? QStringLiteral("Selection from group '") : QStringLiteral("Contents of group '")) + groupName
           + u'\'';
}

void RunFilePrint(TGridPrinter &printer, IDataGrid &grid, const QString &groupName, IPrintPreview &preview,
                  IPrompt &prompt, const IGridPictures *pictures)
{
    // With no columns nothing is printed and no preview opens.
    if (grid.columnCount() == 0)
        return;
    TPrintSettings &s = printer.settings;
    // Any selection kind other than None switches the footer to "Selection from group".
    s.footerLeft = QStringList{PrintFooterGroupText(groupName, grid.selection().kind != GridSelectionKind::None)};
    s.footerRight = QStringList{QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat)};

    QPrinter device(QPrinter::HighResolution);
    device.setDocName(s.jobName);
    preview.show(device, [&](QPrinter &target) {
        // Each rendering is a printout of its own: its own date, page count and progress.
        bool began = false;
        PrintOptions options;
        options.pictures = pictures;
        options.moment = QDateTime::currentDateTime();
        options.pageStarting = [&](int page, int pages) {
            if (!began) {
                preview.beginProgress(pages);
                began = true;
            }
            return preview.progress(page);
        };
        QString error;
        try {
            printer.Print(grid, target, options);
        } catch (const QvSilentAbort &) {
        } catch (const QvError &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        }
        // Only a rendering that reached its first page opened a progress window to close.
        if (began)
            preview.endProgress();
        // The error is shown after the progress window is gone, so the two never compete.
        if (!error.isEmpty())
            prompt.error(error);
    });
}
