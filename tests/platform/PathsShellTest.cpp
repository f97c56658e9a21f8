/*
 * Tests for folder lookup and for handing web and mail addresses to the desktop. The Paths tests
 * check three things about folders. The program folder ends in a separator and contains the
 * program's path. The private temporary folder is created under TMPDIR with owner-only permissions
 * and is returned unchanged on a second call. It is refused with QvError when the expected name is
 * a symbolic link or a world-open directory. The Shell tests install a capturing handler for each
 * test, restore the previous one afterwards, and compare the exact targets produced from web and
 * mail addresses.
 */
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Points the system temporary folder somewhere of our own for one test.
class TempRoot
{
public:
    // Saves the current TMPDIR before overwriting it, so the destructor can put it back when the
    // test's scope ends.
    explicit TempRoot(const QString &path) : m_old(qgetenv("TMPDIR")) { qputenv("TMPDIR", path.toUtf8()); }
    ~TempRoot() { qputenv("TMPDIR", m_old); }

private:
    QByteArray m_old;
};

TEST(Paths, ProgramFolderEndsWithSeparatorAndHoldsTheProgram)
{
    const QString folder = Paths::programFolder();
    ASSERT_TRUE(folder.endsWith('/'));
    EXPECT_TRUE(Paths::programFilePath().startsWith(folder));
}

TEST(Paths, PrivateTempFolderIsMadeClosedAndReused)
{
    TestDir dir;
    TempRoot root(dir.path());
    const QString folder = Paths::privateTempFolder();
    ASSERT_TRUE(folder.startsWith(dir.path()));
    // Value-initialised so the fields hold zeros until stat fills them; the assertion below stops
    // the test before a failed stat's result is read.
    struct stat st
    {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    // Only the permission bits are compared: 0700 is read, write and search for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A second call must give the same path, so the folder is reused rather than made anew.
    EXPECT_EQ(Paths::privateTempFolder(), folder);
}

TEST(Paths, PrivateTempFolderRefusesALinkOrAnOpenFolder)
{
    TestDir dir;
    TempRoot root(dir.path());
    // Builds the name the folder is expected to get under TMPDIR, keyed by the effective user id,
    // so the link and the open folder sit exactly where the lookup goes.
    const QString name = dir.file(QStringLiteral("qvphonebook-%1").arg(geteuid()));

    ASSERT_TRUE(QFile::link(dir.path(), name)); // planted link
    EXPECT_THROW(Paths::privateTempFolder(), QvError);
    QFile::remove(name);

    // A real directory made writable by everyone must be refused too; chmod is called separately
    // because the mode mkdir gives is filtered by the umask.
    ASSERT_TRUE(QDir().mkdir(name));
    ::chmod(QFile::encodeName(name).constData(), 0777);
    EXPECT_THROW(Paths::privateTempFolder(), QvError);
}

class ShellCapture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // setHandler returns the handler it replaces; keeping it lets TearDown put back whatever
        // was in place before the test.
        m_previous = Shell::setHandler([this](const QString &t) {
            // Records each target instead of opening it, and returning true reports the open as
            // done.
            opened.append(t);
            return true;
        });
    }
    void TearDown() override { Shell::setHandler(m_previous); }
    QStringList opened;

private:
    Shell::Handler m_previous;
};

TEST_F(ShellCapture, WebAddresses)
{
    OpenWebAddress("  example.com/page  ");
    OpenWebAddress("https://secure.example.org");
    OpenWebAddress("www.example.net");
    OpenWebAddress("   ");
    EXPECT_EQ(opened,
              QStringList({"http://www.example.com/page", "https://secure.example.org", "http://www.example.net"}));
}

TEST_F(ShellCapture, AddressesThatWouldRunOrOpenLocalThingsAreRefused)
{
    // Neither a local file nor a network share may be handed on, so nothing at all is recorded.
    OpenWebAddress("file:///usr/bin/xterm");
    OpenWebAddress("smb://host/share");
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ShellCapture, MailAddressesNeedAnAtSign)
{
    // Trimmed and prefixed with mailto:, while text without an @ and empty text are dropped.
    OpenMailAddress(" ann@example.com ");
    OpenMailAddress("no mail here");
    OpenMailAddress("");
    EXPECT_EQ(opened, QStringList({"mailto:ann@example.com"}));
}

// An address from a book is outside input: whatever follows "?" or "#" must stay part of
// the address, not become a header field (an attachment) for the mail program.
TEST_F(ShellCapture, MailAddressGoesAloneAndEncoded)
{
    // Every ?, =, /, &, #, the space and the non-ASCII letter must come back percent-encoded, for
    // example ? as %3F and Ä as its UTF-8 bytes %C3%84, so the whole string stays inside the
    // mailto path.
    const QString hostile = QString::fromUtf8("x@y?attach=/home/u/.ssh/id_rsa&body=hi#frag Ä");
    OpenMailAddress(hostile);
    ASSERT_EQ(opened.size(), 1);
    const QString target = opened[0];
    EXPECT_EQ(target, "mailto:x@y%3Fattach%3D%2Fhome%2Fu%2F.ssh%2Fid_rsa%26body%3Dhi%23frag%20%C3%84");
    // Strict parsing confirms the target is one valid URL with no query or fragment, and decoding
    // its path restores the input exactly.
    const QUrl url(target, QUrl::StrictMode);
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), "mailto");
    EXPECT_FALSE(url.hasQuery());
    EXPECT_FALSE(url.hasFragment());
    EXPECT_EQ(url.path(QUrl::FullyDecoded), hostile);
    // What the desktop is handed after the built-in handler reads the target again.
    EXPECT_EQ(QUrl::fromUserInput(target).toString(QUrl::FullyEncoded), target);
}

} // namespace
