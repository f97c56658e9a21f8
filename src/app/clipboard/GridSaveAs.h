#pragma once

#include <QString>

#include <functional>

class IDataGrid;
class IProgress;
class IPrompt;
class TLanguage;

// The command GridSaveAs without the window: asks for the file and its format (the dialog
// proposes proposedPath), and exports the grid's selection, or the current row alone when
// nothing is selected. A name typed with the extension of one of the formats offered is
// written in that format under that name; any other name follows the filter chosen and
// gets its extension.
//
// A file that cannot be created gives the standard error that names it and the reason;
// an error half-way leaves what was written and says so; a cancel in the progress window
// removes the unfinished file. filterIndex is the filter the dialog starts with and, after
// a choice, the one chosen. Returns the file written (empty when none was).
//
// extra: a format beyond the grid's writers, offered after them (the contacts as vCards);
// its writer gets the final file name and throws QvError naming the file.
struct ExtraSaveFormat
{
    QString filter;
    QString extension;
    std::function<void(const QString &path, IProgress &progress)> write;
};
QString SaveGridAs(IDataGrid &grid, const QString &proposedPath, int &filterIndex, IPrompt &prompt, IProgress &progress,
                   const TLanguage &language, const ExtraSaveFormat *extra = nullptr);

// The number of rows an export of the grid's selection walks.
qsizetype ExportRowCount(const IDataGrid &grid);
