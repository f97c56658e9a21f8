#pragma once

#include "gui/Failure.h"
#include "gui/ImageList.h"
#include "book/Book.h"
#include "book/DataStorage.h"
#include "settings/ValueHistory.h"

#include <QDialog>
#include <QMap>

class ContactDataModel;
class DataRowGrid;
class DateEdit;
class IPrompt;
class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class TLanguage;
class TSettings;

// The contact form "frmChange": adds a contact or edits the current one, its name, note
// and date and all its data rows (phones, postal addresses, e-mail and web addresses, ICQ
// numbers) in five grids over the one detail dataset. It edits the data module's two
// datasets directly, inside one transaction per showing: Save commits it, Cancel rolls
// back everything posted meanwhile. It is created once and shown again for every add and
// edit; it keeps the six value histories.
//
// Showing is modal but does not block the caller: the commands that open the form are
// done once it is on the screen, and the form ends the work itself (save or cancel, and
// the contact list refreshed).
class ContactForm : public QDialog
{
    Q_OBJECT

public:
    enum class GridKind { Phones, Address, Email, Url, ICQ };

    ContactForm(TSettings &settings, TDataStorage &storage, Book &book, IPrompt &prompt, QWidget *parent = nullptr);
    ~ContactForm() override;

    // The entries of the "+" menu: the main window's commands GridUseMRUs, GridClearMRUs.
    void setOptionsActions(QAction *useMRUs, QAction *clearMRUs);
    // Captions, column titles and hints from the language.
    void translate(const TLanguage &language);

    // FormShow, then the form on the screen. The data module's edit mode and the contact
    // query's row (a new one, or the contact to edit) are set by the caller. False (with
    // the reason shown) when the transaction could not begin.
    bool showForm();
    bool isShowing() const { return m_showing; }

    // Value histories.
    void LoadMRUs();
    void SaveMRUs();
    void ClearMRUs();
    TValueHistories &histories() { return m_histories; }

    // Save and Cancel as the buttons do.
    void btnSaveClick();
    void cancelEdit();

    // --- The controls (for the window's tests).
    QPlainTextEdit *nameEdit() const { return m_edtName; }
    QPlainTextEdit *noteEdit() const { return m_edtNote; }
    DateEdit *dateEdit() const { return m_date; }
    DataRowGrid *grid(GridKind kind) const { return m_grids.value(kind); }
    QPushButton *saveButton() const { return m_btnSave; }
    QPushButton *cancelButton() const { return m_btnCancel; }
    QPushButton *optionsButton() const { return m_btnOptions; }
    QMenu *optionsMenu() const { return m_pmOptions; }
    ContactDataModel *dataModel() const { return m_model; }
    // The suffix of the pictures in use ("100", or the scale's when they exist).
    const QString &pictureSuffix() const { return m_suffix; }
    QLabel *picture(const QString &name) const;
    int rowsAtShow() const { return m_rowsAtShow; }

    // Sizes the form from its content (the font, the contact's rows) within the available
    // part of a screen, and centres it on the main window there. Showing the form does it
    // with the screen's available geometry.
    void fitInto(const QRect &available);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // The form ends through Save, Cancel and the Esc rules only.
    void reject() override {}

private:
    // --- Building (ContactForm.cpp).
    void FormCreate();
    QGroupBox *box(const QString &name);
    QLabel *pictureLabel(const QString &name, QWidget *parent);
    DataRowGrid *makeGrid(GridKind kind, const QString &name, const QStringList &fields, QWidget *parent);
    void loadPictures();
    void scaleForm(double factor);
    // The sizes that follow the font: the name edit, the "+" button, the columns.
    void applyFontMetrics();
    void setColumnWidths();

    // --- Work (ContactFormWork.cpp).
    void FormShow();
    void loadContactControls();
    void edtNameChange();
    void contactTextChanged(const QString &field, const QString &text);
    bool storeDate(bool report);
    void markDate(bool ok);
    void recordNote();
    bool contactPending() const;
    bool keyDown(QKeyEvent *key);
    bool escapeKey();
    void undoContactChanges();
    void finishSave(qint64 contactId);
    void ensureMainRow();
    void restoreMode();
    void end(int result);
    void commitGridEditors();
    void showError(const QString &message);
    // Tells of a failure in plain words with the reason as the detail.
    void showFailure(const FailureText &failure, const QList<FormatArg> &args, const QString &reason);
    // A value the contact or a data row refused: the column by its title.
    void valueRefused(const QString &fieldName, const QString &reason);
    // The name of the contact the form edits, as the contact query holds it.
    QString contactName() const;
    bool confirmRowDelete();

    TSettings &m_settings;
    TDataStorage &m_storage;
    Book &m_book;
    IPrompt &m_prompt;
    TValueHistories m_histories;
    ContactDataModel *m_model = nullptr;

    QPlainTextEdit *m_edtName = nullptr;
    QPlainTextEdit *m_edtNote = nullptr;
    DateEdit *m_date = nullptr;
    QMap<GridKind, DataRowGrid *> m_grids;
    QPushButton *m_btnSave = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QPushButton *m_btnOptions = nullptr;
    QMenu *m_pmOptions = nullptr;
    QMap<QString, QLabel *> m_pictures;
    QString m_suffix = QStringLiteral("100");
    QFont m_formFont;          // the form's own font, scaled for the screen once
    ImageList m_titlePictures; // the 20-pixel list: the flag columns' titles

    TEditMode m_mode = emIdle;
    TBookState m_stateAtShow = bsClean;
    qint64 m_contactId = -1;
    int m_rowsAtShow = 0;
    int m_rowsAtSave = 0;
    bool m_showing = false;
    bool m_began = false; // this showing's transaction began
    bool m_loading = false;
    bool m_ending = false;
    QString m_noteAtFocus;
};
