/*
 * Checks how ResolveBookName turns a stored book name into a full path. Only a name beginning with
 * the backslash form ".\" resolves against the program folder. Forward-slash, bare and
 * parent-relative names resolve against the current folder, and absolute names are only
 * normalized. An empty name stays empty.
 */
#include "settings/BookNames.h"
#include "support/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

TEST(BookNames, OnlyTheStoredBackslashFormMeansTheProgramFolder)
{
    TestDir dir;
    QDir().mkpath(dir.file("a/b"));
    const QString before = QDir::currentPath();
    // The test moves the process into a/b so that relative names have a known base, and it
    // restores the old folder at the end. Here up is the parent of cwd, so "../b/./x.book" comes
    // back to cwd.
    ASSERT_TRUE(QDir::setCurrent(dir.file("a/b")));
    const QString cwd = QDir::currentPath();
    const QString up = QFileInfo(cwd).path();
    const QString program = QStringLiteral("/opt/phonebook/");
    const std::pair<QString, QString> cases[] = {
        {".\\x.book", "/opt/phonebook/x.book"},
        {".\\books\\x.book", "/opt/phonebook/books/x.book"},
        {"./x.book", cwd + "/x.book"},
        {"../x.book", up + "/x.book"},
        {"x.book", cwd + "/x.book"},
        {"../b/./x.book", cwd + "/x.book"},
        {".hidden.book", cwd + "/.hidden.book"},
        {"/srv/books/x.book", "/srv/books/x.book"},
        {"/srv/books/../x.book", "/srv/x.book"},
        {"", ""},
    };
    for (const auto &[name, resolved] : cases)
        EXPECT_EQ(ResolveBookName(name, program), resolved) << name.toStdString();
    QDir::setCurrent(before);
}

} // namespace
