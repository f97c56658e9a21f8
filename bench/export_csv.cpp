// Exporting the contact join of 100,000 rows to CSV, against sqlite3 -csv printing the
// same join to a file. Prints the figures; run from the build folder:
//   bench/bench_export_csv [rows]
#include "book/Connection.h"
#include "book/Query.h"
#include "book/Schema.h"
#include "export/DataSetGrid.h"
#include "export/GridExportAsText.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

namespace {

// The exported columns, in order. The same list becomes the select list given to sqlite3, so both
// outputs have the same columns.
const char *const kColumns[] = {"name",    "note",   "datefield", "phone",   "pNote", "pActive", "address", "aNote",
                                "aActive", "e_mail", "eNote",     "eActive", "icq",   "url",     "uNote",   "uActive"};

// Inserts rows contacts with ids 1 to rows, each with one main data row, all in group 1. Every
// third note holds quotes and a semicolon, and even ids get a date.
void fill(Connection &db, int rows)
{
    // arg puts the row count into both recursive counters, so subscribers and data get the same
    // ids 1 to rows.
    const QString sql =
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO subscribers (subscriber_id, name, note, group_id, expand_value, datefield) "
            "SELECT i, 'Contact ' || i || ' Müller', CASE WHEN i % 3 = 0 THEN 'met at the \"fair\"; call back' END, "
            "1, 0, CASE WHEN i % 2 = 0 THEN '2023-05-' || printf('%02d', 1 + i % 28) || ' 00:00:00' END FROM n; "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO data (subscriber_id, phone, pNote, pActive, address, aNote, aActive, e_mail, eNote, eActive, "
            "url, uNote, uActive, isMain, icq) "
            "SELECT i, printf('%010d', 5550000000 + i), 'mobile', 1, i || ' Long Street, Springfield', NULL, 1, "
            "'contact' || i || '@example.org', NULL, 1, 'www.example.org/' || i, NULL, 0, 1, printf('%09d', i) FROM n;")
            .arg(rows);
    char *error = nullptr;
    // Both statements run in one sqlite3_exec call. On failure, the library's message is printed
    // and the program exits with 1.
    if (sqlite3_exec(db.handle(), sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "fill: %s\n", error);
        std::exit(1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The optional first argument sets the row count; 100,000 is the default.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    // The database, the CSV and sqlite3's output all live here and are removed when dir goes out
    // of scope.
    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("phonedata.mdb"));
    Connection db;
    db.open(ConnectionString::forFile(dbPath), Connection::OpenMode::Create);
    Schema::create(db);
    fill(db, rows);

    QStringList names;
    for (const char *c : kColumns)
        names.append(QString::fromLatin1(c));
    // The join has no group or expand filter, so it yields one row per data row: rows rows.
    const QString join =
        QStringLiteral("SELECT * FROM subscribers s, data d WHERE (s.subscriber_id = d.subscriber_id)");

    QElapsedTimer t;
    t.start();
    Query q(&db);
    q.setSql(join);
    q.open();
    // openMs covers preparing and loading every row of the join.
    const qint64 openMs = t.elapsed();
    // The phone mask is set on the field before the grid is built on the dataset.
    q.fieldByName(QStringLiteral("phone")).setEditMask(QStringLiteral("!\\(999\\)000-0000;0;"));

    TDataSetGrid grid(q);
    QList<GridColumn> columns;
    for (const QString &n : names) {
        GridColumn c;
        c.fieldName = n;
        c.titleCaption = n;
        // Only the four flag columns (pActive, aActive, eActive, uActive) end in "Active" and are
        // shown as pictures.
        c.showsPictures = n.endsWith(QLatin1String("Active"));
        columns.append(c);
    }
    grid.setColumns(columns);
    GridSelection all;
    // Selecting All makes the export cover every row, not a selection.
    all.kind = GridSelectionKind::All;
    grid.setSelection(all);

    const QString csvPath = dir.filePath(QStringLiteral("out.csv"));
    t.restart();
    TGridExportAsCSV writer(grid);
    writer.RunExportToFile(csvPath);
    const qint64 exportMs = t.elapsed();

    // The comparison runs only when sqlite3 is found on the PATH. Otherwise sqliteMs stays -1 and
    // its lines are not printed.
    const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    qint64 sqliteMs = -1;
    if (!sqlite.isEmpty()) {
        const QString select = QStringLiteral("SELECT ") + names.join(QStringLiteral(", "))
                               + QStringLiteral(" FROM subscribers s, data d WHERE s.subscriber_id = d.subscriber_id;");
        QProcess p;
        p.setStandardOutputFile(dir.filePath(QStringLiteral("sqlite.csv")));
        t.restart();
        // Arguments go straight to the process with no shell quoting. The timing includes starting
        // sqlite3, and waitForFinished(-1) waits without a timeout.
        p.start(sqlite, {QStringLiteral("-csv"), dbPath, select});
        p.waitForFinished(-1);
        sqliteMs = t.elapsed();
    }

    std::printf("rows: %d\n", q.recordCount());
    std::printf("open the joined query (load all rows): %lld ms\n", (long long)openMs);
    std::printf("CSV export of the open grid: %lld ms, %lld bytes\n", (long long)exportMs,
                (long long)QFileInfo(csvPath).size());
    std::printf("open + export: %lld ms\n", (long long)(openMs + exportMs));
    if (sqliteMs >= 0)
        std::printf("sqlite3 -csv of the same join: %lld ms, %lld bytes\n", (long long)sqliteMs,
                    (long long)QFileInfo(dir.filePath(QStringLiteral("sqlite.csv"))).size());
    // Requires more than 0 ms, not just a run, so the ratios never divide by zero.
    if (sqliteMs > 0)
        std::printf("export / sqlite3: %.2f; (open + export) / sqlite3: %.2f\n", double(exportMs) / sqliteMs,
                    double(openMs + exportMs) / sqliteMs);
    return 0;
}
