#pragma once

#include "sms/SmsGateTable.h"

#include <QListWidget>
#include <functional>

class QLineEdit;

// The options dialog's list of SMS gateways "lvPhoneCodes": one entry per gateway showing
// its code, sorted by code text, each entry carrying the gateway's five fields. A code is
// edited in place after a double click, F2, or a digit or Backspace typed while an entry is
// selected; other typed characters do nothing here. An edit ending with an empty code is
// refused silently, one that cannot be a key of the settings file through refuseCode; the
// code stays as it was either way.
class TPhoneCodeList : public QListWidget
{
    Q_OBJECT

public:
    explicit TPhoneCodeList(QWidget *parent = nullptr);

    // Adds an entry in its sorted place and returns its row.
    int addEntry(const TSMSGateEntry &entry);
    TSMSGateEntry entry(int row) const;
    void setEntry(int row, const TSMSGateEntry &entry);
    // Every entry in list order (hence sorted by code).
    QList<TSMSGateEntry> entries() const;

    // The row of the selected entry; -1 when none is selected.
    int selectedRow() const;
    void selectRow(int row);
    // Starts editing the code of an entry in place.
    void editCode(int row);
    bool isEditingCode() const { return state() == EditingState; }
    // The editor of the code being edited; null when none is.
    QLineEdit *codeEditor() const;
    // Ends an edit in progress as leaving the editor would: the typed code is taken.
    void finishEditing();

    // Told of a code the edit refused (not the empty one).
    std::function<void(const QString &code)> refuseCode;

signals:
    // A code was changed in place; the list is sorted again.
    void codeEdited(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyboardSearch(const QString &search) override;

private:
    class CodeDelegate;
    void commitCode(const QModelIndex &index, const QString &code);
};
