// Two writers of one book at once: the window's save finds the book another program saved
// meanwhile and asks, and a save waits for the other writer's rename. (The tool's imports
// racing the window are in the tool's tests.)
#include "SaveConflictBooks.h"

#include "book/BookError.h"
#include "book/BookFile.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace SaveConflictBooks;

namespace {

class SaveConflictTest : public ::testing::Test
{
protected:
    BookWorld w;
};

// The window's save finds the book replaced only while it writes (the other program
// finished in between): it asks as it does when the change was there before, and writes
// only what the user chose.
TEST_F(SaveConflictTest, TheWindowAsksWhenTheBookIsReplacedDuringItsSave)
{
    const QString path = makeBook(w, QStringLiteral("a.book"), {QStringLiteral("Ann")});
    ASSERT_TRUE(w.profile.Open(path));
    addContact(w, QStringLiteral("Mine"));
    // Another program replaces the book while the window writes its first bytes.
    int replacements = 0;
    w.profile.WriteFilter = [&](QIODevice &) -> std::unique_ptr<QIODevice> {
        if (replacements++ == 0)
            makeBook(w, QStringLiteral("a.book"), {QStringLiteral("Theirs")});
        return nullptr; // the bytes go to the file as always
    };
    const QString question =
        w.settings.Language.Format(QStringLiteral("BookChangedOnDisk"), {QStringLiteral("a.book"), kLineBreak});

    w.prompt.choices = {2}; // Cancel
    EXPECT_FALSE(w.profile.Save(path));
    EXPECT_EQ(w.prompt.questions, QStringList{question});
    EXPECT_EQ(namesInBook(path), QStringList{QStringLiteral("Theirs")});
    EXPECT_EQ(w.profile.State(), bsModified);

    w.prompt.choices = {1}; // Overwrite
    EXPECT_TRUE(w.profile.Save(path));
    EXPECT_EQ(namesInBook(path), QStringList({QStringLiteral("Ann"), QStringLiteral("Mine")}));
    EXPECT_EQ(w.prompt.questions.size(), 2);
    EXPECT_TRUE(w.prompt.unexpected.isEmpty()) << w.prompt.unexpected.join(u'\n').toStdString();
}

// Two of the program's writers never interleave their last look at a book and their
// rename over it: a save waits while another holds the folder's lock, and looks at the book
// only once it has it. A lock held too long is given up with a message.
TEST_F(SaveConflictTest, ASaveLooksAtTheBookOnlyOnceItHoldsTheLock)
{
    const QString path = makeBook(w, QStringLiteral("a.book"), {QStringLiteral("Ann")});
    const QString theirs = makeBook(w, QStringLiteral("theirs.book"), {QStringLiteral("Theirs")});
    ASSERT_TRUE(w.profile.Open(path));
    const FileStamp read = FileStamp::of(path);

    auto held = std::make_unique<BookFile::WriterLock>(w.dir.path());
    EXPECT_THROW(BookFile::WriterLock(w.dir.path(), std::chrono::milliseconds(50)), QvError);
    std::atomic<bool> done = false;
    QString outcome;
    std::thread saver([&] {
        try {
            BookFile::Save(path, w.tree, w.profile.WorkingDatabase(), read);
            outcome = QStringLiteral("saved");
        } catch (const BookChangedError &) {
            outcome = QStringLiteral("changed");
        } catch (const QvError &e) {
            outcome = e.message();
        }
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(done) << "the save waits for the lock";
    // The writer that holds the lock replaces the book in its turn.
    EXPECT_EQ(::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(path).constData()), 0);
    held.reset();
    saver.join();
    EXPECT_EQ(outcome, QStringLiteral("changed"));
    EXPECT_EQ(namesInBook(path), QStringList{QStringLiteral("Theirs")});
}

} // namespace
