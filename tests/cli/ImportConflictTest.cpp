// Two writers of one book at once, as real processes: the tool's import and the window's
// save, or two imports. Whoever replaces the book second finds that it is no longer the
// file it read: the tool leaves the book as the other one saved it and keeps its own result
// beside it. Nothing anybody saved is lost.
#include "CliRunner.h"
#include "book/SaveConflictBooks.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace SaveConflictBooks;

namespace {

QByteArray cards(const QStringList &names)
{
    QByteArray out;
    for (const QString &n : names)
        out += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + n.toUtf8() + "\r\nN:" + n.toUtf8() + ";;;;\r\nEND:VCARD\r\n";
    return out;
}

// qvphonebook-cli import reading its cards from a named pipe: once it opens the pipe it has
// read the book, and it goes on only when the test has written the cards. So the test
// decides exactly what happens to the book while the import runs.
class PipedImport
{
public:
    PipedImport(const QString &book, const QString &pipe) : m_pipe(pipe)
    {
        if (::mkfifo(QFile::encodeName(pipe).constData(), 0600) != 0)
            m_failure = QStringLiteral("mkfifo: %1").arg(errno);
        m_process.emplace(QStringList{QStringLiteral("import"), book, pipe});
    }
    ~PipedImport()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Waits until the tool has read the book and waits for its cards.
    ::testing::AssertionResult bookRead()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m_failure.isEmpty() && m_fd < 0) {
            // Opening a pipe's writing end without waiting fails until a reader has it open.
            m_fd = ::open(QFile::encodeName(m_pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (m_fd >= 0)
                break;
            if (errno != ENXIO)
                m_failure = QStringLiteral("open: %1").arg(errno);
            else if (m_process->ended(10))
                m_failure = QStringLiteral("the import ended before it read its cards: ") + m_process->finish().err;
            else if (std::chrono::steady_clock::now() > deadline)
                m_failure = QStringLiteral("the import did not reach its cards");
        }
        if (!m_failure.isEmpty())
            return ::testing::AssertionFailure() << m_failure.toStdString();
        return ::testing::AssertionSuccess();
    }

    // Hands over the cards and waits for the tool to end.
    void finish(const QByteArray &cards)
    {
        if (m_fd >= 0) {
            ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
            for (qsizetype done = 0; done < cards.size();) {
                const ssize_t n = ::write(m_fd, cards.constData() + done, size_t(cards.size() - done));
                if (n <= 0)
                    break;
                done += n;
            }
            ::close(m_fd);
            m_fd = -1;
        }
        const CliRun &run = m_process->finish();
        code = run.code;
        out = run.out;
        err = run.err;
    }

    int code = -1;
    QString out;
    QString err;

private:
    QString m_pipe;
    std::optional<CliProcess> m_process; // started once the pipe is there
    int m_fd = -1;
    QString m_failure;
};

class SaveConflictTest : public ::testing::Test
{
protected:
    // The books the tool kept beside a.book, sorted by name.
    QStringList keptBeside() const
    {
        QStringList out;
        for (const QString &f :
             QDir(w.dir.path()).entryList({QStringLiteral("a (import *).book")}, QDir::Files, QDir::Name))
            out.append(w.dir.file(f));
        return out;
    }
    QString keptMessage(const QString &book, const QString &kept) const
    {
        return w.settings.Language.Format(QStringLiteral("BookChangedKeptAside"), {book, kLineBreak, kept});
    }
    BookWorld w;
};

// The window saves an edit while an import runs: the import does not overwrite it, says
// so and keeps what it made; the window has nothing more to ask.
TEST_F(SaveConflictTest, AnImportLeavesWhatTheWindowSavedWhileItRan)
{
    const QString path = makeBook(w, QStringLiteral("a.book"), {QStringLiteral("Ann")});
    ASSERT_TRUE(w.profile.Open(path));
    addContact(w, QStringLiteral("Mine"));

    PipedImport import(path, w.dir.file(QStringLiteral("cards.vcf")));
    ASSERT_TRUE(import.bookRead());
    ASSERT_TRUE(w.profile.Save(path));
    import.finish(cards({QStringLiteral("Zed")}));

    EXPECT_EQ(import.code, 1) << import.err.toStdString();
    EXPECT_EQ(namesInBook(path), QStringList({QStringLiteral("Ann"), QStringLiteral("Mine")}));
    const QStringList kept = keptBeside();
    ASSERT_EQ(kept.size(), 1) << import.err.toStdString();
    EXPECT_EQ(namesInBook(kept[0]), QStringList({QStringLiteral("Ann"), QStringLiteral("Zed")}));
    EXPECT_TRUE(import.err.contains(keptMessage(path, kept[0]))) << import.err.toStdString();
    EXPECT_FALSE(import.out.contains(QStringLiteral("imported into"))) << import.out.toStdString();

    // The window's book is its own save: closing asks nothing, and nothing was asked before.
    addContact(w, QStringLiteral("More"));
    EXPECT_TRUE(w.profile.Save(path));
    EXPECT_TRUE(w.prompt.questions.isEmpty()) << w.prompt.questions.join(u'\n').toStdString();
    EXPECT_EQ(namesInBook(path), QStringList({QStringLiteral("Ann"), QStringLiteral("Mine"), QStringLiteral("More")}));
}

// Three imports into one book at once: the one that ends first writes the book, each of
// the others finds it changed and keeps its result in a file of its own. An import alone
// afterwards writes the book as always.
TEST_F(SaveConflictTest, ImportsAtOnceEachKeepTheirCards)
{
    const QString path = makeBook(w, QStringLiteral("a.book"), {QStringLiteral("Ann")});
    PipedImport first(path, w.dir.file(QStringLiteral("1.vcf")));
    PipedImport second(path, w.dir.file(QStringLiteral("2.vcf")));
    PipedImport third(path, w.dir.file(QStringLiteral("3.vcf")));
    ASSERT_TRUE(first.bookRead());
    ASSERT_TRUE(second.bookRead());
    ASSERT_TRUE(third.bookRead());

    second.finish(cards({QStringLiteral("Short")}));
    ASSERT_EQ(second.code, 0) << second.err.toStdString();
    EXPECT_EQ(namesInBook(path), QStringList({QStringLiteral("Ann"), QStringLiteral("Short")}));
    first.finish(cards({QStringLiteral("Long1"), QStringLiteral("Long2")}));
    third.finish(cards({QStringLiteral("Other")}));

    EXPECT_EQ(first.code, 1) << first.err.toStdString();
    EXPECT_EQ(third.code, 1) << third.err.toStdString();
    EXPECT_EQ(namesInBook(path), QStringList({QStringLiteral("Ann"), QStringLiteral("Short")}));
    const QStringList kept = keptBeside();
    ASSERT_EQ(kept.size(), 2) << first.err.toStdString() << third.err.toStdString();
    QList<QStringList> keptNames = {namesInBook(kept[0]), namesInBook(kept[1])};
    std::sort(keptNames.begin(), keptNames.end());
    EXPECT_EQ(keptNames, QList<QStringList>({{QStringLiteral("Ann"), QStringLiteral("Long1"), QStringLiteral("Long2")},
                                             {QStringLiteral("Ann"), QStringLiteral("Other")}}));
    EXPECT_TRUE(first.err.contains(
        keptMessage(path, namesInBook(kept[0]).contains(QStringLiteral("Long1")) ? kept[0] : kept[1])))
        << first.err.toStdString();

    PipedImport alone(path, w.dir.file(QStringLiteral("4.vcf")));
    ASSERT_TRUE(alone.bookRead());
    alone.finish(cards({QStringLiteral("Last")}));
    EXPECT_EQ(alone.code, 0) << alone.err.toStdString();
    EXPECT_EQ(namesInBook(path), QStringList({QStringLiteral("Ann"), QStringLiteral("Last"), QStringLiteral("Short")}));
    EXPECT_EQ(keptBeside().size(), 2);
}

} // namespace
