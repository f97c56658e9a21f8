#pragma once

#include <QStringList>
#include <QTableView>
#include <functional>

class Query;

class ContactDataModel;
class DataRowDelegate;
class QLineEdit;

// One of the contact form's five grids: a table view over the form's model of the
// contact's data rows that shows only its own columns. The dataset's cursor is its
// current row (moving here moves the dataset, and so the other grids).
//
// Like the data grids the form was designed with, it always shows its cell editor while
// it has the focus, takes Enter as Tab, appends a row after the last cell of the last row
// (and after Down on the last row), drops a new row the user left untouched when the
// focus leaves it, and shows a cell's text as a tool-tip a second after the pointer came
// to rest. Insert adds a row before the current one, Ctrl+Del deletes the current row
// (after asking), Esc undoes the changes of the current row.
class DataRowGrid : public QTableView
{
    Q_OBJECT

public:
    static constexpr int kToolTipDelay = 1000; // ms
    // The grid asks for room for the contact's rows and one more, at least this many and
    // at most kMostRows; rows beyond what it gets are scrolled to.
    static constexpr int kFewestRows = 4;
    static constexpr int kMostRows = 8;

    DataRowGrid(ContactDataModel *model, const QStringList &fields, QWidget *parent = nullptr);
    ~DataRowGrid() override;

    ContactDataModel *dataModel() const { return m_model; }
    const QStringList &fields() const { return m_fields; }
    // The view column of a field; -1 when the grid does not show it.
    int columnOfField(const QString &field) const;
    // The open cell editor, if any.
    QLineEdit *cellEditor() const;
    // The grid or its editor has the keyboard focus.
    bool hasFocusInside() const;

    // Width of a column in pixels; a column with no width set shares the rest of the grid.
    void setFieldWidth(const QString &field, int width);

    // Room for the title row and the rows (see kFewestRows), from the font; at least the
    // title row and one row.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The height of a data row for the grid's font.
    int dataRowHeight() const;

    // Asks before a row is deleted (true: delete).
    std::function<bool()> confirmDelete;
    // Shows an error of a write or a post.
    std::function<void(const QString &message)> showError;

    // Moves to the next (or previous) cell as Tab does; returns false when the focus
    // should leave the grid.
    bool moveToNextCell(bool forward);
    // Gives the focus to the next (or previous) control of the form.
    void leave(bool forward);
    // Ends editing in the grid: the editor's text is stored and the editor closed.
    void commitEditor();
    // Closes the cell editor without storing its text.
    void discardEditor();
    // Opens the cell editor on the current cell when the grid has the focus.
    void showEditor();
    // The current row's changes are undone (a new row goes).
    void cancelRow();
    void appendRow();
    void insertRow();
    void deleteRow();

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    friend class DataRowDelegate;

    void applyColumns();
    // The height of the rows follows the font.
    void applyFont();
    QSize sizeFor(int rows) const;
    // A new row made by add, its first editable cell made current and opened.
    void addRow(const std::function<void(Query &)> &add);
    void followDataSet(int row);
    void focusEntered();
    void focusLeft();
    void setCurrentCell(int row, int column);
    bool isEditableColumn(int column) const;
    QList<int> editableColumns() const;
    void guarded(const std::function<void()> &action);
    void reportError(const QString &message);

    ContactDataModel *m_model;
    DataRowDelegate *m_delegate;
    QStringList m_fields;
    QHash<QString, int> m_widths; // lower-case field name -> pixels
    bool m_following = false;
};
