// What reaches the user of an error whose reason quotes a file's bytes.

#include "platform/Error.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ErrorText, ControlCharactersAreWrittenOutAndNothingAfterThemIsLost)
{
    struct Case
    {
        QString reason;
        QString shown;
    };
    const Case cases[] = {
        {QStringLiteral("line 3: unknown version \"3") + QChar(0) + QStringLiteral("1\", card skipped"),
         QStringLiteral("line 3: unknown version \"3\\01\", card skipped")},
        {QStringLiteral("name \"\x1b[2Jx\""), QStringLiteral("name \"\\x1b[2Jx\"")},
        {QStringLiteral("two\nlines\tand a tab"), QStringLiteral("two\nlines\tand a tab")},
        {QStringLiteral("Müller \x7f"), QStringLiteral("Müller \\x7f")},
    };
    for (const Case &c : cases) {
        const QvError error(c.reason);
        EXPECT_EQ(error.message(), c.shown);
        // Printed through C strings (the command-line tool, the log) it stays whole.
        EXPECT_EQ(QString::fromUtf8(error.what()), c.shown);
        EXPECT_EQ(std::strlen(error.what()), size_t(c.shown.toUtf8().size()));
    }
    // The kinds built on it keep the same rule.
    EXPECT_EQ(QvDiskFull(QStringLiteral("a") + QChar(0) + QStringLiteral("b")).message(), QStringLiteral("a\\0b"));
}
