#pragma once

#include "book/Query.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QStringList>
#include <functional>

class TValueHistory;

// The contact form's model of one contact's data rows: an adapter over the detail dataset
// (no copy of its rows), one column per field. The five grids of the form all show this
// one model, each its own columns, so a row added in one shows up in all of them, and the
// dataset's cursor is the current row of all five.
//
// The dataset tells only that its rows changed as a whole; the model works out from the
// row count and the dataset's state whether a row came or went and where, so the grids'
// open cell editors survive a new row, a dropped one and a posted one.
class ContactDataModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role {
        // The row is the dataset's current row.
        CurrentRowRole = Qt::UserRole + 1,
    };

    explicit ContactDataModel(QObject *parent = nullptr);
    ~ContactDataModel() override;

    void setDataSet(Query *dataSet);
    Query *dataSet() const { return m_query; }

    // The column of a field (case ignored); -1 while the dataset has no such field.
    int columnOfField(const QString &field) const;
    QString fieldName(int column) const;
    bool isFlagColumn(int column) const;

    // The texts a flag column shows beside its check box, for true and for false.
    void setFlagTexts(const QString &field, const QString &trueText, const QString &falseText);
    // The title of a field's column: a caption, or a picture with a hint.
    void setFieldTitle(const QString &field, const QString &caption, const QIcon &picture = {},
                       const QString &hint = {});
    // The value history a column records into and offers from.
    void setHistory(const QString &field, TValueHistory *history);
    TValueHistory *history(int column) const;

    // --- Writing the current row (the grids write only there).
    // A cell editor's text while the user types: the row goes into editing and the field
    // takes the text (through the field's edit mask). False, with the reason reported
    // through onError, when the field refuses it.
    bool writeText(int row, int column, const QString &text);
    // The cell editor is done with a text that stood as `before` when it opened: the last
    // write, then the rules of a stored value: a value typed into an empty phone, address,
    // e-mail or web cell marks the row's flag active, and a changed text goes into the
    // column's value history.
    bool storeText(int row, int column, const QString &text, const QString &before);
    bool writeFlag(int row, int column, bool on);

    // Errors of writes (a value the field refuses) end here with the reason and the
    // column's field name; the form shows them.
    std::function<void(const QString &message, const QString &fieldName)> onError;

    // --- QAbstractTableModel.
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The model is passing on a change of the dataset (the views follow, they do not move it).
    bool isNotifying() const { return m_notifying; }

    // The text of a cell as a grid shows it (edit mask applied; the flag's own texts).
    QString cellText(int row, int column) const;

signals:
    // The dataset's cursor moved, or its rows changed (row from 0; -1: no row).
    void currentRowChanged(int row);
    // Browse, edit or insert began on the dataset.
    void editStateChanged();

private:
    void dataSetEvent(DataEvent event);
    void handleDataSetEvent(DataEvent event);
    void resetAll();
    bool atCurrent(int row) const;
    bool beginWrite(int row);
    // One write into a cell of the row, the row put into editing first; a value the field
    // refuses is reported through onError.
    bool writeCell(int row, int column, const std::function<void(Field &)> &write);
    int currentRow() const;
    int sourceRow(int row) const;

    Query *m_query = nullptr;
    int m_observer = -1;
    QStringList m_fields; // the dataset's fields when the rows were last reset
    int m_rows = 0;
    int m_current = -1;
    bool m_writing = false;
    bool m_notifying = false;
    int m_shiftFrom = -1; // while the views hear of a row that came (1) or went (-1)
    int m_shift = 0;
    QHash<QString, QPair<QString, QString>> m_flagTexts; // lower-case field name
    QHash<QString, TValueHistory *> m_histories;         // lower-case field name
    struct Title
    {
        QString caption;
        QIcon picture;
        QString hint;
    };
    QHash<QString, Title> m_titles; // lower-case field name
};
