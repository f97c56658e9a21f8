// A book with a Jet database opened with File > Open in the window: converted with the
// progress window while the child works, the user told once, the grid showing its contacts.
#include "WindowFixture.h"

#include <QProgressDialog>

namespace WindowTests {
namespace {

TEST_F(MainWindowTest, AJetBookOpensThroughFileOpenAndIsKeptAsABackup)
{
    start();
    const QString book = dir.file(QStringLiteral("family.book"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QV_DATA_SOURCE_DIR "/../tests/data/jet/jet4.book"), book));
    QFile::setPermissions(book, QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray original = TestDir::read(book);

    prompt.fileNames << book;
    window->run(CommandId::FileOpen);
    ASSERT_TRUE(window->book().IsOpen) << qPrintable(prompt.shown().join(u'\n'));
    EXPECT_TRUE(prompt.errors.isEmpty());
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("Jet database format"))) << qPrintable(prompt.messages[0]);
    EXPECT_EQ(TestDir::read(book + QStringLiteral(".backup")), original);
    EXPECT_EQ(window->book().State(), bsClean);
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("family.book")));
    // The progress window is gone once the book is open.
    EXPECT_TRUE(window->findChildren<QProgressDialog *>().isEmpty());
    // Group 1 (Family, the first) shows its contacts from the writer's list.
    EXPECT_FALSE(gridNames().isEmpty());
    EXPECT_TRUE(gridNames().contains(QStringLiteral("张, Eva"))) << qPrintable(gridNames().join(u','));
}

} // namespace
} // namespace WindowTests
