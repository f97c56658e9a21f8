// The window over books that cannot be saved or opened: the program can always be ended,
// and a refused open names the book and leaves the window without one.
#include "WindowFixture.h"

namespace WindowTests {
namespace {

using BookSafetyWindowTest = OpenBookTest;

// A book in a folder that is gone, with only a view change: ending the program asks what
// to do instead of refusing every time.
TEST_F(BookSafetyWindowTest, TheProgramEndsWhenTheBooksFolderIsGone)
{
    const QString folder = dir.file(QStringLiteral("away"));
    QDir().mkpath(folder);
    const QString moved = folder + QStringLiteral("/sample.book");
    ASSERT_TRUE(QFile::rename(book, moved));
    ASSERT_TRUE(window->book().Open(moved)) << prompt.shown().join(u'\n').toStdString();
    window->tree()->selectGroup(group(3));
    ASSERT_EQ(window->book().State(), bsViewChanged);
    ASSERT_TRUE(QDir(folder).removeRecursively());

    prompt.choices = {2}; // Cancel
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->book().IsOpen);

    prompt.choices = {1}; // Close without saving
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->book().IsOpen);
    EXPECT_FALSE(QFileInfo::exists(moved));
    ASSERT_EQ(prompt.questions.size(), 2);
    EXPECT_TRUE(prompt.questions[1].contains(QStringLiteral("sample.book"))) << prompt.questions[1].toStdString();
    EXPECT_TRUE(prompt.unexpected.isEmpty()) << prompt.unexpected.join(u'\n').toStdString();
}

// File > Open on files that are no books: one error naming the file, the technical reason
// as its detail, no book open afterwards and the file untouched.
TEST_F(BookSafetyWindowTest, FileOpenOfWhatIsNoBookSaysSoAndNamesIt)
{
    const QByteArray letter("Hello, this is a letter.\n");
    QByteArray halfBook = TestDir::read(book);
    halfBook.truncate(halfBook.size() / 2);
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *says;
    } cases[] = {
        {"letter.book", letter, "is not a phone book"},
        {"half.book", halfBook, "is damaged"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(window->book().IsOpen || window->book().Open(book));
        prompt.errors.clear();
        prompt.details.clear();
        const QString path = dir.write(QString::fromLatin1(c.name), c.bytes);
        prompt.fileNames = {path};
        window->run(CommandId::FileOpen);
        QApplication::processEvents();
        ASSERT_EQ(prompt.errors.size(), 1) << prompt.shown().join(u'\n').toStdString();
        EXPECT_TRUE(prompt.errors[0].contains(path)) << prompt.errors[0].toStdString();
        EXPECT_TRUE(prompt.errors[0].contains(QLatin1String(c.says))) << prompt.errors[0].toStdString();
        EXPECT_FALSE(prompt.details[0].isEmpty());
        EXPECT_FALSE(window->book().IsOpen);
        EXPECT_FALSE(window->windowTitle().contains(QStringLiteral(".book"))) << window->windowTitle().toStdString();
        EXPECT_EQ(TestDir::read(path), c.bytes);
    }
    EXPECT_TRUE(prompt.unexpected.isEmpty()) << prompt.unexpected.join(u'\n').toStdString();
}

} // namespace
} // namespace WindowTests
