/*
 * Shows help pages in one reusable top-level text browser, opened only when the checked desktop
 * opener reports a failure. A guarded static pointer holds that window and becomes null when the
 * window is closed and deleted, so the next failure builds a new one.
 */
#include "platform/ui/HelpViewer.h"

#include "platform/Shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace {

QPointer<HelpViewer> &viewer()
{
    static QPointer<HelpViewer> instance;
    return instance;
}

} // namespace

HelpViewer::HelpViewer(QWidget *parent) : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setOpenLinks(true);
    // Pages of the help stay here; anything else is the browser's (or the mail program's).
    setOpenExternalLinks(false);
    // Links that are neither local files nor relative go to the desktop; the rest are followed in
    // place.
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        if (!url.isLocalFile() && !url.isRelative())
            QDesktopServices::openUrl(url);
    });
    connect(this, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = documentTitle();
        // The title is the page's own document title, or "Help" when the page has none.
        setWindowTitle(title.isEmpty() ? QStringLiteral("Help") : title);
    });
    resize(760, 600);
}

void HelpViewer::showFile(const QString &file, const QString &missingText)
{
    // A missing path or a directory shows the missing-file text.
    if (QFileInfo(file).isFile())
        setSource(QUrl::fromLocalFile(file));
    else
        setPlainText(missingText);
}

void OpenHelp(const QString &file, QWidget *parent, const QString &missingText)
{
    // Guarded so that, if the owner window is gone before the failure callback runs, the viewer is
    // made without a parent and not under a deleted widget.
    QPointer<QWidget> owner(parent);
    // The callback runs only when the opener fails, so on success no help window appears.
    Shell::openChecked(file, [file, owner, missingText] {
        if (!viewer())
            viewer() = new HelpViewer(owner); // a window of its own that goes with its owner
        HelpViewer *window = viewer();
        window->showFile(file, missingText);
        window->show();
        window->raise();
        window->activateWindow();
    });
}

HelpViewer *OpenHelpViewer()
{
    return viewer().data();
}
