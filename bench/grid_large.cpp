// The contact grid over 100,000 rows: a screenful after a scroll, a sort in memory with
// the repaint it causes, and a new row height. The grid reads its cells from the dataset
// (no copy of the rows), so each figure should stay around a second or less. Prints the
// figures; run from the build folder:
//   QT_QPA_PLATFORM=offscreen bench/bench_grid_large [rows]
#include "app/grid/ContactGrid.h"
#include "app/grid/ContactGridModel.h"
#include "book/Connection.h"
#include "book/Query.h"
#include "book/Schema.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    Connection db;
    db.open(ConnectionString::forFile(dir.filePath(QStringLiteral("big.mdb"))), Connection::OpenMode::Create);
    Schema::create(db);
    db.beginTransaction();
    for (int i = 0; i < rows; ++i) {
        db.execute(QStringLiteral("INSERT INTO subscribers (subscriber_id, name, group_id, expand_value) VALUES "
                                  "(%1, 'Name %2', 1, 0)")
                       .arg(i)
                       .arg((i * 7919) % rows, 6, 10, QLatin1Char('0')));
        db.execute(QStringLiteral("INSERT INTO data (subscriber_id, phone, isMain) VALUES (%1, '%2', 1)")
                       .arg(i)
                       .arg(5550000000LL + (i * 31) % rows));
    }
    db.commitTransaction();
    Query q(&db);
    q.setSql(QStringLiteral("SELECT * FROM subscribers s, data d WHERE s.subscriber_id = d.subscriber_id"));
    q.open();

    TContactGrid grid;
    grid.resize(1000, 700);
    grid.setDataSet(&q);
    grid.setDefaultColumns();
    grid.show();
    QApplication::processEvents();

    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 20; ++i) {
        grid.verticalScrollBar()->setValue(i * rows / 20);
        grid.viewport()->repaint();
    }
    const double scroll = t.elapsed() / 20.0;

    t.restart();
    grid.markSortColumn(grid.columnOfField(QStringLiteral("name")), Qt::NoModifier);
    q.sort(QStringLiteral("name"));
    grid.viewport()->repaint();
    const qint64 sortName = t.elapsed();
    t.restart();
    q.sort(QStringLiteral("phone DESC"));
    grid.viewport()->repaint();
    const qint64 sortPhone = t.elapsed();
    t.restart();
    grid.setRowHeight(30);
    grid.viewport()->repaint();
    const qint64 rowHeight = t.elapsed();

    std::printf("%d rows: screenful after a scroll %.1f ms, sort by name + reset + paint %lld ms, "
                "sort by phone DESC + reset + paint %lld ms, new row height %lld ms\n",
                rows, scroll, (long long)sortName, (long long)sortPhone, (long long)rowHeight);
    return 0;
}
