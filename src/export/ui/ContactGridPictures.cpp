/*
 * Gives the printer a column's flag image, chosen by the cell's truth value, or its title image,
 * with empty images for unknown columns and empty cells.
 */
#include "export/ui/ContactGridPictures.h"

QImage ContactGridPictures::cellPicture(int column, const QVariant &value) const
{
    if (column < 0 || column >= m_columns.size() || !value.isValid() || value.isNull())
        return {};
    return m_pictures.flag(m_columns[column].list, value.toBool()).toImage();
}

QImage ContactGridPictures::titlePicture(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    return m_pictures.title(m_columns[column].titlePicture).toImage();
}
