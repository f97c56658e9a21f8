// libFuzzer target for the two paste readers: the interchange stream that the grid's own
// copy writes and plain text. The first byte chooses the reader (bit 0), the grid's
// selection (bits 1 to 3) and whether a new row is open (bit 4); the rest is the
// clipboard's block. Pasted rows go into a small table through the dataset and are
// rolled back after each input.

#include "FuzzSupport.h"

#include "book/Connection.h"
#include "book/Query.h"
#include "export/DataSetGrid.h"
#include "export/GridExport.h"
#include "export/GridExportAsInterchange.h"
#include "export/GridExportAsText.h"
#include "export/GridImport.h"
#include "platform/Error.h"
#include "settings/Language.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <cstdint>

namespace {

struct World
{
    QTemporaryDir dir;
    Connection db;
    Query query;
    std::unique_ptr<TDataSetGrid> grid;
    TLanguage language;
    FuzzPrompt prompt;

    World()
    {
        db.open(ConnectionString::forFile(dir.filePath(QStringLiteral("t.db"))), Connection::OpenMode::Create);
        db.execute(
            QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(50), n INTEGER, f DOUBLE, flag BIT, "
                           "note LONGTEXT, d DATETIME, phone VARCHAR(20))"));
        for (int i = 0; i < 4; ++i)
            db.execute(
                QStringLiteral("INSERT INTO t (name, n, f, flag, note, d, phone) VALUES ('r%1', %1, %1.5, %2, 'note', "
                               "'2001-02-0%3 00:00:00', '555%1')")
                    .arg(i)
                    .arg(i % 2)
                    .arg(i + 1));
        query.setConnection(&db);
        query.setSql(QStringLiteral("SELECT * FROM t ORDER BY id"));
        query.open();
        query.fieldByName(QStringLiteral("phone")).setEditMask(QStringLiteral("!\\(999\\)000-0000;0;"));
        grid = std::make_unique<TDataSetGrid>(query);
        QList<GridColumn> columns;
        for (const char *name : {"name", "n", "f", "flag", "note", "d", "phone"}) {
            GridColumn c;
            c.fieldName = QString::fromLatin1(name);
            c.titleCaption = c.fieldName;
            columns.append(c);
        }
        grid->setColumns(columns);
    }
};

World *world = nullptr;

GridSelection selection(int kind)
{
    switch (kind % 5) {
    case 1:
        return {GridSelectionKind::Rows, {2, 0}, -1, -1, -1, -1, {}};
    case 2:
        return {GridSelectionKind::Rectangle, {}, 1, 2, 1, 3, {}};
    case 3:
        return {GridSelectionKind::Columns, {}, -1, -1, -1, -1, {4, 1}};
    case 4:
        return {GridSelectionKind::All, {}, -1, -1, -1, -1, {}};
    default:
        return {};
    }
}

// Copies of the grid in the interchange format and as text, for the seeds.
template <class Writer>
QByteArray copyOfTheGrid()
{
    world->grid->setSelection({GridSelectionKind::All, {}, -1, -1, -1, -1, {}});
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Writer writer(*world->grid);
    try {
        writer.RunExport(buffer);
    } catch (const QvError &) {
    }
    return bytes;
}

QList<QByteArray> seeds()
{
    return {QByteArray(1, char(1 | 8)) + copyOfTheGrid<TGridExportAsInterchange>(),
            QByteArray(1, char(8)) + copyOfTheGrid<TGridExportAsText>() + QByteArray(1, '\0')};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    world = new World;
    writeSeeds(corpusFolder(*argc, *argv), seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const quint8 mode = data[0];
    QByteArray block(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    QBuffer buffer(&block);
    buffer.open(QIODevice::ReadOnly);

    Query &q = world->query;
    world->grid->setSelection(selection(mode >> 1));
    world->grid->setCurrentColumn((mode >> 5) % 7);
    world->db.beginTransaction();
    try {
        if (mode & 16)
            q.append();
        if (mode & 1) {
            TGridImportAsInterchange reader(*world->grid, world->language, world->prompt);
            reader.RunImport(buffer);
        } else {
            TGridImportAsText reader(*world->grid, world->language, world->prompt);
            reader.RunImport(buffer);
        }
    } catch (const QvSilentAbort &) {
    } catch (const QvError &) {
    }
    if (q.isEditing())
        q.cancel();
    if (q.controlsDisabled())
        __builtin_trap(); // every paste resumes the grid's updates
    if (world->db.inTransaction())
        world->db.rollbackTransaction();
    q.requery(); // the rows as stored again; the grid's columns keep their fields
    return 0;
}
