#pragma once

#include "book/ContactGridInterface.h"
#include "book/DataStorage.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <functional>

class Query;

// One column of the contact grid as the grid keeps it: what it shows and how. Everything
// the layout stores (order, width, sort marker, visibility) lives here, so the header
// and the view are only pictures of it.
struct ContactGridColumn
{
    QString fieldName;
    int fieldIndex = -1; // in the dataset; -1 while the dataset has no such field
    QString caption;
    QString titleHint;
    int width = 64;
    // The width came from a stored layout or the user; otherwise it is fitted to the rows.
    bool widthGiven = false;
    int minWidth = 10;
    bool visible = true;
    IContactGrid::SortMarker marker = IContactGrid::smNone;
    int sortIndex = 0;
    bool hideDuplicates = false;
    bool expandColumn = false;
    // Active-flag columns: the boolean drawn as picture 0 (True) or 1 (False) of a list.
    int titlePicture = -1;
    int pictureList = -1; // an IContactGrid::PictureList, -1: no picture column

    bool showsPictures() const { return pictureList >= 0; }
};

// The contact grid's table model: an adapter over the contact dataset. It keeps no copy
// of the rows; every cell is read from the dataset when the view asks for it, so a list
// of a hundred thousand rows costs only the rows on screen. Columns are in the grid's
// order (the order the user sees), hidden ones included.
class ContactGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role {
        PlaceRole = Qt::UserRole + 1, // RowPlace as int, for columns that hide duplicates
        ExpandValueRole,              // the row's expand_value
        FlagRole,                     // picture columns: 1 True, 0 False, invalid for Null
        FieldTextRole,                // the field's display text, duplicates not hidden
    };

    explicit ContactGridModel(QObject *parent = nullptr);
    ~ContactGridModel() override;

    void setDataSet(Query *dataSet);
    Query *dataSet() const { return m_query; }

    // The place of a row (from 0) within its contact. By default worked out from the
    // dataset's neighbouring rows; given the data module, its own rule (its row map).
    void setPlaceSource(const TDataStorage *storage) { m_places = storage; }
    RowPlace place(int row) const;
    qint64 expandValue(int row) const;

    // --- Columns.
    void resetColumns(const QStringList &fieldNames);
    const QList<ContactGridColumn> &columns() const { return m_columns; }
    const ContactGridColumn &column(int index) const { return m_columns.at(index); }
    // Changes one column in place; the header repaints it.
    void updateColumn(int index, const std::function<void(ContactGridColumn &)> &change);
    void moveColumn(int from, int to);
    int columnOfField(const QString &fieldName) const;
    int expandColumn() const;

    // The display text of a cell as the grid shows it; empty for picture columns and for
    // duplicates hidden on middle and last rows.
    QString cellText(int row, int column) const;
    // The field's display text (edit mask, date format), nothing hidden.
    QString fieldText(int row, int column) const;
    bool isEditable(int column) const;

    // --- QAbstractTableModel.
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // The dataset's cursor moved (row from 0; -1: no row).
    void currentRowChanged(int row);
    // Browse, edit or insert began.
    void editStateChanged();
    // The columns were replaced, moved or reset with the rows.
    void columnsReset();
    // A change through setData failed (message: the reason; fieldName: the column's field).
    void errorOccurred(const QString &message, const QString &fieldName);

private:
    void dataSetEvent(DataEvent event);
    void resolveFields();
    RowPlace placeFromDataSet(int recNo) const;

    Query *m_query = nullptr;
    const TDataStorage *m_places = nullptr;
    int m_observer = -1;
    QList<ContactGridColumn> m_columns;
    int m_idField = -1;     // s.subscriber_id
    int m_expandField = -1; // expand_value
    bool m_writing = false;
};
