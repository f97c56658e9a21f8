/*
 * Checks database compaction on a fixture book whose pages were freed by deleting most of its
 * rows. Compacting in place must shrink the file, keep the remaining rows and leave no other file
 * beside it. Compacting into a separate target must refuse a file that already exists and leave
 * its bytes alone. Failures on a file that is no database, on an unreachable target folder or on a
 * missing source must be silent and must leave the folder as it was.
 */
#include "BookDb.h"
#include "OldLayouts.h"

#include "book/Compact.h"
#include "platform/Error.h"

#include <QDir>
#include <QFileInfo>

using OldLayouts::rows;

namespace {

class CompactTest : public BookDb
{
protected:
    // A database with free pages: rows written and most of them deleted.
    void fillAndThinOut()
    {
        // One transaction holds all 2000 inserts. Each address of 200 characters makes the rows
        // large, so the delete below leaves many free pages for compaction to reclaim.
        db.beginTransaction();
        for (int i = 0; i < 2000; ++i)
            db.execute(QStringLiteral("insert into data (subscriber_id, address) values (%1, '%2')")
                           .arg(i)
                           .arg(QString(200, u'a')));
        // This keeps ten rows, ids 1 to 10, which is what the later check of "10|10" for count and
        // max relies on.
        db.execute("delete from data where datarec_id > 10");
        db.commitTransaction();
        // The fixture's connection is closed here, so the compaction works on a file this process
        // no longer holds open.
        db.close();
    }

    // Plain files of the test folder, sorted by name. The tests use it to show that no temporary
    // or target file was left behind.
    QStringList folder() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
};

TEST_F(CompactTest, CompactsInPlaceKeepingTheData)
{
    fillAndThinOut();
    const qint64 before = QFileInfo(path).size();
    CompactDatabaseFile(path);
    EXPECT_LT(QFileInfo(path).size(), before);
    EXPECT_EQ(folder(), QStringList({"phonedata.mdb"})); // no temporary file left
    db.open(ConnectionString::forFile(path));
    EXPECT_EQ(rows(db, "select count(*), max(datarec_id) from data"), QStringList({"10|10"}));
}

TEST_F(CompactTest, CompactDatabaseNeedsANewTarget)
{
    fillAndThinOut();
    const QString target = dir.write("taken.mdb", "x");
    // An existing target must raise QvError, and the next line checks that the file still holds
    // its single byte.
    EXPECT_THROW(CompactDatabase(ConnectionString::forFile(path), ConnectionString::forFile(target)), QvError);
    EXPECT_EQ(TestDir::read(target), "x");
    CompactDatabase(ConnectionString::forFile(path), ConnectionString::forFile(dir.file("new.mdb")));
    Connection c;
    c.open(ConnectionString::forFile(dir.file("new.mdb")));
    EXPECT_EQ(rows(c, "select count(*) from data"), QStringList({"10"}));
}

TEST_F(CompactTest, FailureLeavesTheSourceAsItWas)
{
    db.close();
    const QByteArray junk(8192, 'j');
    dir.write("phonedata.mdb", junk);
    // The 8192 bytes of 'j' are no database, so compaction fails, but without throwing and without
    // replacing the file.
    CompactDatabaseFile(path); // silent
    EXPECT_EQ(TestDir::read(path), junk);
    EXPECT_EQ(folder(), QStringList({"phonedata.mdb"}));

    // An unwritable target folder: the copy cannot be made.
    CompactDatabaseFile(path, dir.file("no/such/folder/x.mdb"));
    EXPECT_EQ(TestDir::read(path), junk);
    // A missing source must neither throw nor create a file.
    CompactDatabaseFile(dir.file("missing.mdb"));
    EXPECT_EQ(folder(), QStringList({"phonedata.mdb"}));
}

} // namespace
