#pragma once

#include <QString>
#include <QStringList>

// What the data module needs of the contact grid. The grid widget implements it; the data
// module sets up the columns, stores and restores their layout, applies the sort rule and
// the expansion of contacts through it, so those rules live (and are tested) without any
// widget.
//
// Columns are numbered from 0 in the grid's current order (the order the user sees, hidden
// columns included). Every column shows one field of the contact query, named as the
// dataset names it ("name", "s.subscriber_id").
class IContactGrid
{
public:
    // The sort marker on a column title.
    enum SortMarker { smNone = 0, smUp = 1, smDown = 2 };
    // The picture lists of the four active-flag columns.
    enum class PictureList { Phones, Address, E_mail, Web };

    virtual ~IContactGrid() = default;

    // Drops every column and makes one per field, in the given order: default width,
    // shown, no sort marker (sort index 0), hide-duplicates off, no picture or expand
    // role, caption = the field name. Called each time the contact query opens, before
    // the module sets the columns up.
    virtual void resetColumns(const QStringList &fieldNames) = 0;

    virtual int columnCount() const = 0;
    virtual QString columnField(int column) const = 0;

    virtual int columnWidth(int column) const = 0; // pixels
    virtual void setColumnWidth(int column, int width) = 0;
    virtual bool columnVisible(int column) const = 0;
    virtual void setColumnVisible(int column, bool visible) = 0;
    virtual SortMarker sortMarker(int column) const = 0;
    virtual void setSortMarker(int column, SortMarker marker) = 0;
    // The column's place in the sort order: 1 for the first sort column, 2 for the next;
    // 0 for a column without a marker. Several sort columns sort by this order.
    virtual int sortIndex(int column) const = 0;
    virtual void setSortIndex(int column, int index) = 0;
    // Moves a column to another place; the columns between shift by one.
    virtual void moveColumn(int from, int to) = 0;

    virtual QString columnCaption(int column) const = 0;
    // "|" in a caption separates the title levels (multi-level titles).
    virtual void setColumnCaption(int column, const QString &caption) = 0;
    virtual void setColumnTitleHint(int column, const QString &hint) = 0;
    virtual void setColumnMinWidth(int column, int width) = 0;
    // Shows the column's boolean value as a picture of the list instead of a check box:
    // True picture 0, False picture 1; the title shows picture titlePicture of the grid's
    // title picture list.
    virtual void setPictureColumn(int column, int titlePicture, PictureList list) = 0;
    // The column that draws a contact's expand button and tree marks.
    virtual void setExpandColumn(int column) = 0;
    // Middle and last rows of an expanded contact show no text in this column (and the
    // expand column draws its marks) while the flag is on.
    virtual void setHideDuplicates(int column, bool hide) = 0;
    virtual bool hideDuplicates(int column) const = 0;

    // Row height in pixels and text lines per row; 0 means the grid's default (the
    // height it was designed with, one line).
    virtual int rowHeight() const = 0;
    virtual void setRowHeight(int pixels) = 0;
    virtual int rowLines() const = 0;
    virtual void setRowLines(int lines) = 0;
    // The grid's automatic fitting of column widths; off while a layout is restored.
    virtual void setAutoFitColumns(bool on) = 0;

    // The check mark of the command GridMultiTitles.
    virtual bool multiTitles() const = 0;

    // Clears the selected rows, block or columns.
    virtual void clearSelection() = 0;

    // The current column; -1 when there is none.
    virtual int currentColumn() const = 0;
    virtual void setCurrentColumn(int column) = 0;
    // Gives the grid the keyboard focus when it can take it.
    virtual void focusGrid() = 0;

    // The data module refused to post the contact row because of this field (the user has
    // been told why): the grid takes the user to the field.
    virtual void postRefused(const QString &fieldName) = 0;
};
