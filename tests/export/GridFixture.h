/*
 * Shared base for the grid export tests. SetUp creates the table in a database file inside a
 * temporary directory, addRow inserts rows through short-lived queries, and open() then runs one
 * ordered query and builds the grid over it. The column, selection and look helpers shape that
 * grid, and run<Writer>() hands it to one export writer and returns what the writer wrote. Tests
 * are expected to add rows first and call open() before touching grid, which stays null until
 * then.
 */
#pragma once

#include "book/Connection.h"
#include "book/Query.h"
#include "export/DataSetGrid.h"
#include "export/GridExport.h"
#include "platform/Prompt.h"
#include "support/QtPrinters.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

// A table of typed columns in a fresh database, opened as a dataset under a grid without
// a widget. Tests fill it with rows and set the grid's columns, selection and look.
class GridFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Create mode makes a new database file; the fixture's TestDir gives each test its own.
        db.open(ConnectionString::forFile(dir.file(QStringLiteral("t.db"))), Connection::OpenMode::Create);
        db.execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(50), n INTEGER, "
                                  "f DOUBLE, flag BIT, note LONGTEXT, d DATETIME, phone VARCHAR(20))"));
    }

    // Inserts rows given as (name, n) pairs; n Null when it is the sentinel kNull.
    static constexpr qint64 kNull = std::numeric_limits<qint64>::min();
    // Arguments left at their defaults are stored as Null; phone and d are never set here, so
    // tests that need them edit the row after open().
    void addRow(const QString &name, qint64 n = kNull, const QVariant &f = {}, const QVariant &flag = {},
                const QVariant &note = {})
    {
        // Each call opens, appends to and posts through its own query, so every row is stored
        // before open() runs the query the grid reads.
        Query q(&db);
        q.setSql(QStringLiteral("SELECT * FROM t"));
        q.open();
        q.append();
        q.fieldByName(QStringLiteral("name")).setValue(name);
        // Only the sentinel skips the value: addRow(name) leaves n Null, while addRow(name, 0)
        // stores 0.
        if (n != kNull)
            q.fieldByName(QStringLiteral("n")).setValue(n);
        q.fieldByName(QStringLiteral("f")).setValue(f);
        q.fieldByName(QStringLiteral("flag")).setValue(flag);
        q.fieldByName(QStringLiteral("note")).setValue(note);
        q.post();
    }

    void open()
    {
        query.setConnection(&db);
        query.setSql(QStringLiteral("SELECT * FROM t ORDER BY id"));
        query.open();
        // The grid is built over the member query, so query must stay open for as long as the grid
        // exists.
        grid = std::make_unique<TDataSetGrid>(query);
    }

    // Width defaults to 64, which the HTML writer prints as a cell's WIDTH.
    static GridColumn column(const QString &field, const QString &caption, int width = 64)
    {
        GridColumn c;
        c.fieldName = field;
        c.titleCaption = caption;
        c.width = width;
        return c;
    }

    void selectAll()
    {
        GridSelection s;
        s.kind = GridSelectionKind::All;
        grid->setSelection(s);
    }

    void setTitleShown(bool shown)
    {
        GridLook look = grid->look();
        look.titleShown = shown;
        grid->setLook(look);
    }

    template <class Writer>
    QByteArray run()
    {
        // Each call builds a fresh writer, so nothing carries over between runs in one test.
        Writer w(*grid);
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        w.RunExport(buffer);
        return buffer.data();
    }

    // Members are destroyed in reverse order: the grid goes before the query it reads, the query
    // before the connection, and the directory holding the database file outlives them all.
    TestDir dir;
    Connection db;
    Query query;
    std::unique_ptr<TDataSetGrid> grid;
};
