#include "export/ui/ContactGridPictures.h"

#include "app/grid/ContactGrid.h"
#include "app/grid/ContactGridModel.h"
#include "app/grid/MultiTitleHeader.h"
#include "book/Query.h"
#include "export/ui/PrintPreview.h"

QImage ContactGridPictures::cellPicture(int column, const QVariant &value) const
{
    const ContactGridModel *model = m_grid.contactModel();
    if (column < 0 || column >= model->columnCount() || !value.isValid() || value.isNull())
        return {};
    const ContactGridColumn &c = model->column(column);
    if (!c.showsPictures())
        return {};
    return m_grid.flagPicture(c.pictureList, value.toBool() ? 0 : 1).toImage();
}

QImage ContactGridPictures::titlePicture(int column) const
{
    const ContactGridModel *model = m_grid.contactModel();
    if (column < 0 || column >= model->columnCount())
        return {};
    const int picture = model->column(column).titlePicture;
    return picture >= 0 ? m_grid.titleHeader()->titleImages().pixmap(picture).toImage() : QImage();
}

void PrintContactGrid(TGridPrinter &printer, TContactGrid &grid, const QString &groupName, IPrintPreview &preview,
                      IPrompt &prompt)
{
    const Query *dataSet = grid.dataSet();
    if (!dataSet || !dataSet->isOpen())
        return;
    const ContactGridPictures pictures(grid);
    RunFilePrint(printer, grid.dataGrid(), groupName, preview, prompt, &pictures);
}
