#pragma once

#include "app/shell/WindowFeature.h"
#include "export/ui/GridPrinter.h"

#include <memory>

class IPrintPreview;

// Printing the grid: FilePrint shows the pages in the print preview, from where the user
// prints them or writes a PDF.
class PrintCommands : public WindowFeature
{
    Q_OBJECT

public:
    explicit PrintCommands(MainWindow &window);
    ~PrintCommands() override;
    void registerCommands(CommandRegistry &commands) override;

    // Tests put a preview in that answers without a window.
    void setPreview(std::unique_ptr<IPrintPreview> preview);
    TGridPrinter &printer() { return m_printDBGrid; }

private:
    void print();

    TGridPrinter m_printDBGrid;
    std::unique_ptr<IPrintPreview> m_preview;
};
