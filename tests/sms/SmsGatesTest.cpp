/*
 * Tests the helpers behind a single gateway entry: NthField splits a semicolon list, and
 * ParseGateLine turns a stored value and a phone number into URL, copy flag and the text to copy.
 * CountDigits counts the digits of a number, and IndexOfNamePrefix picks the gateway for it.
 */
#include "sms/SmsGates.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

namespace {

TEST(SmsGates, NthField)
{
    // Fields count from 1; a missing field, field 0 and an empty field all give "", and a last
    // field without a semicolon is still read.
    const struct
    {
        const char *text;
        int n;
        const char *expected;
    } cases[] = {
        {"a;b;c;", 1, "a"}, {"a;b;c;", 3, "c"}, {"a;b;c;", 4, ""}, {"a;b;c", 3, "c"},
        {"a;;c;", 2, ""},   {"", 1, ""},        {";", 1, ""},      {"a;b;", 0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NthField(';', c.text, c.n), c.expected) << c.text << " #" << c.n;
}

TEST(SmsGates, ParseGateLineCopiesTheChosenDigits)
{
    const struct
    {
        const char *gate;
        const char *clipboard;
    } cases[] = {
        {"http://sms.example.com;1;;4;10;", "1234567"},
        {"http://sms.example.com;1;+7;4;10;", "+71234567"},
        {"x;1;;4;99;", "1234567"}, // stops at the end of the number
        {"x;1;;8;4;", ""},         // start after end: the prefix alone
        {"x;1;p;8;4;", "p"},
        {"x;1;;-3;2;", "888123"}, // a start below 1 counts as 1, the count stays 6
        {"x;1;;11;20;", ""},      // beyond the number
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseGateLine(c.gate, "8881234567").ClipboardText, c.clipboard) << c.gate;

    const TSMSGateData d = ParseGateLine("www.gate.example;1;00;2;5;", "8881234567");
    EXPECT_EQ(d.URL, "www.gate.example");
    EXPECT_TRUE(d.CopyToClipboard);
    EXPECT_EQ(d.Prefix, "00");
    EXPECT_EQ(d.DigitsFrom, 2);
    EXPECT_EQ(d.DigitsTo, 5);
    // Only a copy flag of exactly 1 turns copying on.
    EXPECT_FALSE(ParseGateLine("x;0;;1;2;", "1").CopyToClipboard);
    EXPECT_FALSE(ParseGateLine("x;yes;;1;2;", "1").CopyToClipboard);
}

TEST(SmsGates, ParseGateLineRefusesNonIntegerPositions)
{
    // Positions are parsed as integers, and a missing or non-integer one throws instead of falling
    // back to a default.
    EXPECT_THROW(ParseGateLine("x;1;;four;10;", "888"), QvError);
    EXPECT_THROW(ParseGateLine("x;1;;4;", "888"), QvError); // field 5 missing
}

TEST(SmsGates, CountDigitsAndPrefixLookup)
{
    EXPECT_EQ(CountDigits("+7 (888) 123-45-67"), 11);
    EXPECT_EQ(CountDigits(""), 0);

    // Written sorted by code text, so 8 comes before 88 and wins.
    const QList<QPair<QString, QString>> gates = {
        {"", "empty"}, {"8", "eight"}, {"88", "eighty-eight"}, {"7", "seven"}};
    // The first entry whose non-empty name begins the number wins; the empty name matches nothing.
    EXPECT_EQ(IndexOfNamePrefix(gates, "8881234567"), 1);
    EXPECT_EQ(IndexOfNamePrefix(gates, "7123"), 3);
    EXPECT_EQ(IndexOfNamePrefix(gates, "5551234"), -1);
    EXPECT_EQ(IndexOfNamePrefix(gates, ""), -1);
}

} // namespace
