#include "app/clipboard/GridPaste.h"

#include "app/clipboard/Progress.h"
#include "book/DataStorage.h"
#include "book/EditMask.h"
#include "book/SchemaNames.h"
#include "export/ExtractDigitRun.h"
#include "export/GridImport.h"
#include "gui/Failure.h"
#include "gui/WaitCursor.h"
#include "platform/Prompt.h"
#include "settings/Language.h"

#include <QBuffer>

#include <exception>
#include <map>
#include <memory>

namespace {

// A masked field (the phone and ICQ numbers) as the paste engine sees it. It has no mask
// for the engine, so the engine hands over the whole text; the field keeps the number it
// finds in that text when the number fits the mask, else the text as given.
class PastedMaskedField : public IGridField
{
public:
    void setInner(IGridField *inner) { m_inner = inner; }

    Kind kind() const override { return m_inner->kind(); }
    QVariant value() const override { return m_inner->value(); }
    QString displayText(const QString &displayFormat) const override { return m_inner->displayText(displayFormat); }
    QString editMask() const override { return {}; }
    bool readOnly() const override { return m_inner->readOnly(); }
    void setText(const QString &text) override { m_inner->setText(PastedMaskedText(m_inner->editMask(), text)); }
    void setValue(const QVariant &value) override
    {
        // A number from the grid's own format arrives typed; as text it is what a copy wrote.
        if (value.metaType().id() == QMetaType::Double)
            setText(QString::number(value.toDouble(), 'g', 15));
        else if (value.metaType().id() == QMetaType::QByteArray)
            setText(QString::fromUtf8(value.toByteArray()));
        else
            setText(value.toString());
    }

private:
    IGridField *m_inner = nullptr;
};

// The contact grid as the paste engine walks it. Every row the engine changes is posted
// in the module's internal mode, so the list is not read again after each post (which
// would also move the rows under the walk); a new row gets what the module gives a
// contact row typed into the grid (its first data row, the active flags), the transaction
// being the paste's own.
class PasteGrid : public ProgressGrid
{
public:
    PasteGrid(IDataGrid &grid, TDataStorage &storage, IProgress &progress)
        : ProgressGrid(grid, progress), m_storage(storage)
    {}

    void edit() override
    {
        m_storage.setEditMode(emInternal);
        ProgressGrid::edit();
    }
    void appendRow() override
    {
        finishPendingRow();
        m_storage.setEditMode(emInternal);
        ProgressGrid::appendRow();
        newContactRow();
    }
    void insertRow() override
    {
        finishPendingRow();
        m_storage.setEditMode(emInternal);
        ProgressGrid::insertRow();
        newContactRow();
    }
    void post() override
    {
        Query &contacts = m_storage.contacts();
        if (contacts.state() == DataSetState::Insert)
            TDataStorage::DefaultActiveFlags(contacts);
        m_storage.setEditMode(emInternal);
        ProgressGrid::post();
    }

    void cancel() override
    {
        m_storage.setEditMode(emInternal); // the paste's transaction stays open for the rows before
        ProgressGrid::cancel();
    }

    IGridField *columnField(int index) override
    {
        IGridField *field = ProgressGrid::columnField(index);
        if (!field || field->editMask().isEmpty())
            return field;
        std::unique_ptr<PastedMaskedField> &masked = m_masked[index];
        if (!masked)
            masked = std::make_unique<PastedMaskedField>();
        masked->setInner(field);
        return masked.get();
    }

private:
    // A new row finishes the pending one (the row the user began before the paste) as the
    // dataset would, posted when changed, dropped when not; but here, so that its post
    // follows the paste's rules and the new row still finds them in force.
    void finishPendingRow()
    {
        Query &contacts = m_storage.contacts();
        if (!contacts.isEditing())
            return;
        if (contacts.isModified()) {
            post();
        } else {
            cancel();
        }
    }

    void newContactRow()
    {
        Query &contacts = m_storage.contacts();
        Field *isMain = contacts.findField(BookColumn::IsMain);
        Field *owner = contacts.findField(BookJoin::RowContactId);
        const Field *id = contacts.findField(BookJoin::ContactId);
        if (isMain)
            isMain->setValue(true);
        if (owner && id)
            owner->setValue(id->value());
    }

    TDataStorage &m_storage;
    std::map<int, std::unique_ptr<PastedMaskedField>> m_masked; // by column
};

} // namespace

QString PastedMaskedText(const QString &editMask, const QString &text)
{
    QString given = text.trimmed();
    if (given.isEmpty())
        return {};
    // The whole run of digits, however long: a mask of as many digit positions as the text
    // has characters cuts nothing off.
    QString run = ExtractDigitRun(QString(given.size(), u'0') + QStringLiteral(";0;"), given);
    const EditMask mask(editMask);
    // A "+" says the number is written for another country than the mask's; a run the
    // mask cannot hold whole (too long, too short for its required digits) would lose
    // digits or show padded. Either is kept as the user copied it.
    if (run.isEmpty() || given.contains(u'+') || !mask.fits(run))
        return given;
    return run;
}

void PasteIntoGrid(const GridPasteData &data, IDataGrid &grid, TDataStorage &storage, const TLanguage &language,
                   IPrompt &prompt, IProgress &progress)
{
    if (data.kind == GridPasteData::Kind::None)
        return;
    // A damaged interchange stream or a text with a wrong line end is refused here, before
    // any row changes: the text says what is wrong with the clipboard, the reader's words
    // are the detail.
    qsizetype records = 0;
    try {
        records = GridPasteRecords(data, language);
    } catch (const QvError &e) {
        const FailureText refused =
            data.kind == GridPasteData::Kind::Text
                ? FailureText{"InvalidTextFormat", "The clipboard text cannot be pasted: it contains a carriage "
                                                   "return that is not followed by a line feed."}
                : FailureText{"InvalidVCLDBIFFormat", "The clipboard data is not made of grid rows, or it is damaged."};
        prompt.error(PlainText(language, refused), e.message());
        return;
    }
    if (records == 0)
        return;
    if (data.kind == GridPasteData::Kind::Text
        && (records > kPasteAskFromLines || data.bytes.size() > kPasteAskFromBytes)
        && prompt.okCancel(language.Format(QStringLiteral("PasteManyLines"),
                                           {qint64(records), qint64((data.bytes.size() + 1023) / 1024)}))
               != IPrompt::Answer::Ok)
        return;

    Query &contacts = storage.contacts();
    // A row the user was changing is finished first, by the module's own rules.
    if (contacts.state() == DataSetState::Edit)
        grid.post();
    // A new row the user began typing has its transaction open already; the paste takes
    // it over with the row.
    if (contacts.state() == DataSetState::Insert)
        storage.setEditMode(emInternal);
    Connection &db = storage.connection();
    if (!db.inTransaction())
        db.beginTransaction();

    PasteGrid walk(grid, storage, progress);
    std::exception_ptr failure;
    try {
        const WaitCursor wait;
        const ProgressScope scope(progress, language.Text(QStringLiteral("PasteProgress")), records);
        QByteArray block = data.bytes;
        QBuffer buffer(&block);
        buffer.open(QIODevice::ReadOnly);
        CreateGridImport(data.kind, walk, language, prompt)->RunImport(buffer);
    } catch (...) {
        failure = std::current_exception();
    }

    // The row being pasted when the paste ended early is dropped; the rows before it stay.
    if (contacts.isEditing()) {
        storage.setEditMode(emInternal);
        contacts.cancel();
    }
    storage.setEditMode(emIdle);
    try {
        if (db.inTransaction())
            db.commitTransaction();
    } catch (...) {
        try {
            if (db.isOpen() && db.inTransaction())
                db.rollbackTransaction();
        } catch (...) {
        }
        if (!failure)
            failure = std::current_exception();
    }
    // Once, whatever happened: the list shows what the book now holds.
    storage.RefreshContacts();
    if (!failure)
        return;
    try {
        std::rethrow_exception(failure);
    } catch (const QvSilentAbort &) {
    } catch (...) {
        prompt.error(PlainText(language, Failures::PasteStopped), CurrentReason());
    }
}
