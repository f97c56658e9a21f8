#pragma once

#include "search/GridFind.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class IDataGrid;
class IFindHost;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;

// The find dialog "frmFindDialog": looks for a text in the contact grid's cells, among the
// rows of the selected group or in the whole book, and brings the grid to the match. One
// instance lives from its first use to the end of the program, so the history of search
// texts and the check boxes carry over from one opening to the next.
//
// The logic (data set, columns, Find next, what follows a match) is TGridFind's; this
// class keeps it in step with the controls.
class TGridFindDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TGridFindDlg(IFindHost &host, QWidget *parent = nullptr);
    ~TGridFindDlg() override;

    // The one way the dialog is opened: texts from the language, direction all, any part,
    // the text given, the whole book, the column list rebuilt with all columns chosen, a
    // fresh search; then shown (modally: it closes after each Find next). The field name
    // and the column list are accepted and ignored.
    void OpenFindDialog(IDataGrid *grid, const QString &text, const QString &fieldName, const QStringList &columns,
                        bool modal);

    // Find next, as a click on btnFind (F3 runs it without showing the dialog).
    void btnFindClick();

    bool newSearch() const { return m_find.engine().newSearch; }
    qint64 lastMatchContact() const { return m_find.engine().lastMatchContact; }
    TGridFind &finder() { return m_find; }
    // The search texts used, oldest first.
    QStringList history() const;

    // Whether Ctrl is held at the moment of a search (the keyboard's state by default).
    std::function<bool()> ctrlHeld;
    // Shows the dialog modally and returns its result (exec() by default); tests answer
    // it without a running window.
    std::function<int(QDialog &)> runModal;

    QComboBox *cbText() const { return m_cbText; }
    QComboBox *cbFindIn() const { return m_cbFindIn; }
    QComboBox *cbFindDirection() const { return m_cbFindDirection; }
    QComboBox *cbMatchinType() const { return m_cbMatchinType; }
    QCheckBox *cbCase() const { return m_cbCase; }
    QCheckBox *cbFormatted() const { return m_cbFormatted; }
    QCheckBox *cbSearchTheBook() const { return m_cbSearchTheBook; }
    QCheckBox *cbSearchHidden() const { return m_cbSearchHidden; }
    QPushButton *btnFind() const { return m_btnFind; }
    QPushButton *btnCancel() const { return m_btnCancel; }

private:
    void createControls();
    void applyLanguage();
    FindDirection direction() const;

    void cbTextChange();
    void cbFindInChange();
    void cbSearchTheBookActionExecute();
    void cbSearchHiddenActionExecute();
    void fillFindIn();
    void buildSearchColumns();
    void addToHistory(const QString &text);

    IFindHost &m_host;
    TGridFind m_find;
    bool m_shownModally = false;

    QGroupBox *m_gbFind = nullptr;
    QGroupBox *m_gbParameters = nullptr;
    QGroupBox *m_gbButtons = nullptr;
    QComboBox *m_cbText = nullptr;
    QComboBox *m_cbFindIn = nullptr;
    QComboBox *m_cbFindDirection = nullptr;
    QComboBox *m_cbMatchinType = nullptr;
    QCheckBox *m_cbCase = nullptr;
    QCheckBox *m_cbFormatted = nullptr;
    QCheckBox *m_cbSearchTheBook = nullptr;
    QCheckBox *m_cbSearchHidden = nullptr;
    QPushButton *m_btnFind = nullptr;
    QPushButton *m_btnCancel = nullptr;
};
