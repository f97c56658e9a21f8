/*
 * Checks Format, which fills a QString template from a list of FormatArg values. Plain references
 * take the arguments in turn, an index such as %1: picks one, and a width or precision comes
 * either from the text or, with *, from an integer argument. A template that does not fit its
 * arguments must throw a QvError whose message quotes the template.
 */
#include "platform/Format.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

namespace {

struct FormatCase
{
    const char *format;
    QList<FormatArg> args;
    // Left empty in the throwing cases, where no result is compared.
    const char *expected;
};

TEST(Format, PlainAndIndexedArguments)
{
    // A plain reference after an indexed one takes the argument that follows the index, so "%1:s
    // %s" gives y and then z. Spare arguments are not an error.
    const FormatCase cases[] = {
        {"%s is %d years", {QString("Ann"), qint64(42)}, "Ann is 42 years"},
        {"%1:s before %0:s", {QString("a"), QString("b")}, "b before a"},
        {"%0:d.%1:d.%2:d build %3:d", {qint64(1), qint64(5), qint64(2), qint64(128)}, "1.5.2 build 128"},
        {"%1:s %s", {QString("x"), QString("y"), QString("z")}, "y z"}, // plain goes on after the index
        {"%0:s and %0:s", {QString("twice")}, "twice and twice"},
        {"100%% sure", {}, "100% sure"},
        {"[%5d][%-4s][%.3d]", {qint64(42), QString("ab"), qint64(7)}, "[   42][ab  ][007]"},
        {"%x", {qint64(255)}, "FF"},
        {"%.2f", {2.5}, "2.50"},
        {"%*d", {qint64(4), qint64(9)}, "   9"},
        {"%1:*s|", {QString("-"), qint64(3), QString("ab")}, " ab|"},
        {"no arguments used", {QString("spare")}, "no arguments used"},
    };
    for (const FormatCase &c : cases)
        EXPECT_EQ(Format(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.expected)) << c.format;
}

TEST(Format, MismatchedOrMalformedTextsThrowAndNeverReadPastTheArguments)
{
    // The limits sit on the width, not only on the text: 4294967296 + 5, 1000001 and a precision
    // of -5000000 taken from the arguments are all refused.
    const FormatCase cases[] = {
        {"%s %s", {QString("one")}, ""}, // too few arguments
        {"%d", {QString("text")}, ""},   // a text where an integer belongs
        {"%s", {qint64(3)}, ""},         // an integer where a text belongs
        {"%5:s", {QString("a")}, ""},    // index beyond the arguments
        {"trailing %", {}, ""},          // format ends inside a reference
        {"%q", {QString("a")}, ""},      // unknown type
        {"%-", {QString("a")}, ""},
        {"%99999999999d", {qint64(1)}, ""},                                    // absurd width
        {"%*d", {QString("w"), qint64(1)}, ""},                                // width from a text
        {"%1:*s", {QString("a"), qint64(4294967296LL + 5), QString("b")}, ""}, // absurd width from the arguments
        {"%*s", {qint64(1000001), QString("b")}, ""},
        {"%.*s", {qint64(-5000000), QString("b")}, ""},
    };
    for (const FormatCase &c : cases) {
        try {
            Format(QString::fromUtf8(c.format), c.args);
            // Reached only when Format returned, so a template that should fail but did not is
            // reported by its text.
            ADD_FAILURE() << "no error for " << c.format;
        } catch (const QvError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.format))) << e.what();
        }
    }
}

} // namespace
