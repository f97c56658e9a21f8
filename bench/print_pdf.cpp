// A printout of a large group to PDF, as `qvphonebook --print-pdf` makes it: a book of
// N contacts (one data row each, names in several scripts, notes, dates, flags) is
// written, then printed in-process (unpack, open, the grid's layout, the pages) and
// once more by the real program. Prints the times, pages and file size; run from the
// build folder:
//   bench/bench_print_pdf [rows] [out.pdf] [keep.book]
#include "book/BookFile.h"
#include "book/Connection.h"
#include "book/Schema.h"
#include "export/ui/PrintPdf.h"
#include "settings/Settings.h"
#include "streams/GroupTree.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

namespace {

// Writes group 1, then rows contacts. By i % 4, names are German with umlauts, Cyrillic, Chinese
// or English. Every third contact has a note, even ids have dates, and every fifth phone is
// inactive (i % 5 = 0).
void fill(Connection &db, int rows)
{
    // replace swaps the word ROWS for the count and leaves the printf '%' patterns in the SQL as
    // they are.
    const QString sql =
        QStringLiteral(
            "INSERT INTO groups (group_id, isExpanded) VALUES (1, 0); "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ROWS) "
            "INSERT INTO subscribers (subscriber_id, name, note, group_id, expand_value, datefield) "
            "SELECT i, CASE i % 4 WHEN 0 THEN 'Müller, Jörg ' WHEN 1 THEN 'Иванова Анна ' WHEN 2 THEN '王小明 ' "
            "ELSE 'Smith, John ' END || i, CASE WHEN i % 3 = 0 THEN 'met at the fair; call back' END, "
            "1, 0, CASE WHEN i % 2 = 0 THEN '2023-05-' || printf('%02d', 1 + i % 28) || ' 00:00:00' END FROM n; "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ROWS) "
            "INSERT INTO data (subscriber_id, phone, pNote, pActive, address, aNote, aActive, e_mail, eNote, eActive, "
            "url, uNote, uActive, isMain, icq) "
            "SELECT i, printf('%010d', 5550000000 + i), 'mobile', i % 5 <> 0, i || ' Long Street, Springfield', NULL, "
            "1, "
            "'contact' || i || '@example.org', NULL, 1, 'www.example.org/' || i, NULL, 0, 1, printf('%09d', i) FROM n;")
            .replace(QStringLiteral("ROWS"), QString::number(rows));
    char *error = nullptr;
    // Both inserts run in one call; a failure prints sqlite's message and exits with 1.
    if (sqlite3_exec(db.handle(), sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "fill: %s\n", error);
        std::exit(1);
    }
}

// Runs pdfinfo and returns the number after "Pages:". If pdfinfo is missing or prints no such
// line, the result is an empty string.
QString pdfPages(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(-1);
    return QRegularExpression(QStringLiteral("Pages:\\s*(\\d+)"))
        .match(QString::fromUtf8(p.readAllStandardOutput()))
        .captured(1);
}

} // namespace

int main(int argc, char **argv)
{
    // Uses the offscreen platform unless the caller chose one, so no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Requests for "Arial Narrow" fall back to Liberation Sans Narrow.
    QFont::insertSubstitution(QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow"));
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir dir;
    // Without a second argument, the PDF goes into the temporary folder and is removed at exit.
    const QString out = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("out.pdf"));

    const QString dbPath = dir.filePath(QStringLiteral("book.mdb"));
    {
        // The braces end this Connection's lifetime before the database file is packed into the
        // book.
        Connection db;
        db.open(ConnectionString::forFile(dbPath), Connection::OpenMode::Create);
        Schema::create(db);
        fill(db, rows);
    }
    GroupTree tree;
    // One group with id 1, matching the group_id that fill gives every contact.
    tree.addGroup(nullptr, QStringLiteral("Everybody"), 1);
    // A third argument keeps the book outside the temporary folder.
    const QString book = argc > 3 ? QString::fromLocal8Bit(argv[3]) : dir.filePath(QStringLiteral("big.book"));
    BookFile::Write(book, BookFile::PackArchive(tree, dbPath));

    // The build folder is the installation: languages and pictures beside the program.
    const QString buildFolder = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath();
    TSettings settings;
    settings.LoadSettings({buildFolder + u'/', dir.path() + u'/', 1280});

    QElapsedTimer t;
    t.start();
    PrintPdf::PrintBook(settings, book, out, -1, false);
    // Covers everything PrintBook does: unpacking, opening, layout and writing the pages.
    const qint64 inProcessMs = t.elapsed();
    std::printf("rows: %d\n", rows);
    std::printf("in-process (unpack, open, layout, pages): %lld ms, %s pages, %lld bytes\n", (long long)inProcessMs,
                qPrintable(pdfPages(out)), (long long)QFileInfo(out).size());

    const QString program = buildFolder + QStringLiteral("/qvphonebook");
    // The second run happens only when qvphonebook sits in the build folder. Its time includes
    // starting a new process.
    if (QFileInfo(program).isExecutable()) {
        const QString second = dir.filePath(QStringLiteral("second.pdf"));
        QProcess p;
        t.restart();
        p.start(program, {QStringLiteral("--print-pdf"), book, QStringLiteral("-o"), second});
        p.waitForFinished(-1);
        std::printf("qvphonebook --print-pdf (whole process, build folder's settings): %lld ms, exit %d, %s pages\n",
                    (long long)t.elapsed(), p.exitCode(), qPrintable(pdfPages(second)));
    }
    return 0;
}
