#include "app/clipboard/GridSaveAs.h"

#include "app/clipboard/Progress.h"
#include "gui/Failure.h"
#include "gui/WaitCursor.h"
#include "export/GridExport.h"
#include "platform/Prompt.h"
#include "settings/Language.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <set>

qsizetype ExportRowCount(const IDataGrid &grid)
{
    const GridSelection s = grid.selection();
    const int rows = grid.rowCount();
    switch (s.kind) {
    case GridSelectionKind::None:
        return 0;
    case GridSelectionKind::Rows: {
        std::set<int> distinct;
        for (int r : s.rows)
            if (r >= 0 && r < rows)
                distinct.insert(r);
        return qsizetype(distinct.size());
    }
    case GridSelectionKind::Rectangle: {
        const int top = std::max(std::min(s.top, s.bottom), 0);
        const int bottom = std::min(std::max(s.top, s.bottom), rows - 1);
        return std::max(bottom - top + 1, 0);
    }
    case GridSelectionKind::Columns:
    case GridSelectionKind::All:
        break;
    }
    return rows;
}

QString SaveGridAs(IDataGrid &grid, const QString &proposedPath, int &filterIndex, IPrompt &prompt, IProgress &progress,
                   const TLanguage &language, const ExtraSaveFormat *extra)
{
    const QString title =
        language.Text(QStringLiteral("GridSaveAs")).remove(u'&').remove(QStringLiteral("...")).trimmed();
    // No default suffix for the dialog: the extension follows the filter chosen last, which
    // the rule below applies.
    int chosenFilter = filterIndex;
    QStringList filters = kGridSaveFilter;
    if (extra)
        filters.append(extra->filter);
    const QString chosen = prompt.saveFileName(title, filters, proposedPath, QString(), &chosenFilter);
    if (chosen.isEmpty())
        return {};
    filterIndex = chosenFilter;
    const int extraIndex = int(kGridSaveFilter.size()) + 1;
    // A name typed with the extension of one of the formats is a file of that format,
    // whichever filter the dialog shows; any other name gets the filter's extension.
    int format = ExportFormatOfName(chosen);
    if (format == 0 && extra && chosen.endsWith(u'.' + extra->extension, Qt::CaseInsensitive))
        format = extraIndex;
    const bool typed = format != 0;
    if (!typed)
        format = chosenFilter;
    const bool extraChosen = extra && format == extraIndex;
    const QString extension = extraChosen ? extra->extension : ExportExtension(format);
    if (extension.isEmpty())
        return {};
    QString path = typed ? chosen : ExportFileName(chosen, extension);
    // The dialog asked about the name as typed; a file the extension leads to is asked about here.
    if (path != chosen && QFileInfo::exists(path)
        && prompt.yesNo(language.Format(QStringLiteral("ExportReplaceFile"), {path})) != IPrompt::Answer::Yes)
        return {};

    if (extraChosen) {
        try {
            const WaitCursor wait;
            extra->write(path, progress);
        } catch (const QvSilentAbort &) {
            return {}; // the writer keeps the old file when it is stopped
        } catch (const QvError &e) {
            prompt.error(PlainText(language, Failures::FileNotWritten, {path}), e.message());
            return {};
        }
        return path;
    }

    ProgressGrid walk(grid, progress);
    if (grid.selection().kind == GridSelectionKind::None) {
        if (grid.currentRow() < 0)
            return {};
        GridSelection current;
        current.kind = GridSelectionKind::Rows;
        current.rows = {grid.currentRow()};
        walk.overrideSelection(current);
    }
    const std::unique_ptr<TGridExport> writer = CreateGridExport(format, walk);
    try {
        const WaitCursor wait;
        const ProgressScope scope(progress, language.Text(QStringLiteral("ExportProgress")), ExportRowCount(walk));
        writer->RunExportToFile(path);
    } catch (const OperationCancelled &) {
        QFile::remove(path); // an export the user stopped is no export
        return {};
    } catch (const QvError &e) {
        if (!walk.walkStarted()) // the file could not be created: nothing was written
            prompt.error(PlainText(language, Failures::FileNotWritten, {path}), e.message());
        else
            prompt.error(language.Format(QStringLiteral("ExportIncomplete"), {path}), e.message());
        return {};
    }
    return path;
}
