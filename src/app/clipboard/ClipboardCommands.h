#pragma once

#include "app/shell/WindowFeature.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class IDataGrid;
class IProgress;
struct FailureText;
struct GridSelection;

// Copy, paste and export of the grid's rows: GridCopy puts the selection on the clipboard
// in every form the writers make (or the current cell's text), GridPaste reads the
// clipboard into the grid, GridSaveAs exports the selection to a file.
class ClipboardCommands : public WindowFeature
{
    Q_OBJECT

public:
    explicit ClipboardCommands(MainWindow &window);
    ~ClipboardCommands() override;
    void registerCommands(CommandRegistry &commands) override;

    // Tests put in a progress that answers without a window.
    void setProgress(std::unique_ptr<IProgress> progress);
    IProgress &progress() const { return *m_progress; }
    // The filter the next export dialog starts with (1 = text; the last one chosen).
    int saveFilter() const { return m_saveFilter; }

private:
    // Runs work over the grid when it has rows: the edited row finished first, the user's
    // selection as it was before (the walks forget it) handed over and put back afterwards.
    // The work over the grid's selection, the row being edited saved first; failure says
    // what did not happen when the work fails.
    void overSelection(const FailureText &failure, const std::function<void(IDataGrid &, const GridSelection &)> &work);
    void copy();
    void paste();
    void saveAs();
    bool canPaste() const;
    QString proposedExportPath() const;

    std::unique_ptr<IProgress> m_progress;
    int m_saveFilter = 1;
    QString m_exportFolder;
    mutable std::optional<bool> m_clipboardReadable; // until the clipboard changes
};
