#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class IDataGrid;
class IGridPictures;
class IPrompt;
class QPrinter;
class QProgressDialog;
class QWidget;
class TGridPrinter;

// The print preview and the progress of a long printout, as the print command sees them.
// The window uses Qt's dialogs (QtPrintPreview); tests give their own, so nothing blocks.
class IPrintPreview
{
public:
    virtual ~IPrintPreview() = default;

    // Offers the pages for preview and printing until the user closes the preview. The
    // preview calls render with the printer to draw on whenever it needs the pages (to
    // show them, after a change of paper, and to print them).
    virtual void show(QPrinter &printer, const std::function<void(QPrinter &)> &render) = 0;

    // A printout of this many pages begins.
    virtual void beginProgress(int pages) = 0;
    // Before each page (from 1): false when the user cancelled; no further page is drawn.
    virtual bool progress(int page) = 0;
    virtual void endProgress() = 0;
};

// QPrintPreviewDialog for the pages, and a progress window with a Cancel button that
// appears when a printout takes longer than a moment.
class QtPrintPreview : public IPrintPreview
{
public:
    explicit QtPrintPreview(QWidget *parent = nullptr);
    ~QtPrintPreview() override;

    void show(QPrinter &printer, const std::function<void(QPrinter &)> &render) override;
    void beginProgress(int pages) override;
    bool progress(int page) override;
    void endProgress() override;

private:
    QPointer<QWidget> m_parent;
    QPointer<QWidget> m_dialog;
    std::unique_ptr<QProgressDialog> m_progress;
};

// The command FilePrint: the footer names the group ("Selection from group '...'" when
// the grid has a selection, "Contents of group '...'" otherwise) and today's date, then
// the grid is rendered into the preview. An error while rendering ends that rendering
// and is shown through the prompt; the grid keeps its current row in any case. A grid
// without an open data set prints nothing and no preview opens.
void RunFilePrint(TGridPrinter &printer, IDataGrid &grid, const QString &groupName, IPrintPreview &preview,
                  IPrompt &prompt, const IGridPictures *pictures = nullptr);

// The footer's left text for a group.
QString PrintFooterGroupText(const QString &groupName, bool selection);
