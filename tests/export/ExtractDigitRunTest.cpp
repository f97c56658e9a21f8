#include "export/ExtractDigitRun.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

const QString kPhone = QStringLiteral("!\\(999\\)000-0000;0;"); // ten digit positions
const QString kIcq = QStringLiteral("000-000-000;0;");          // nine

struct Case
{
    QString mask;
    QString text;
    QString expected;
};

} // namespace

TEST(ExtractDigitRun, Cases)
{
    const Case cases[] = {
        // Country code, area code in parentheses, dashes: one run, cut to the last ten.
        {kPhone, "+1 (888) 123-4567", "8881234567"},
        {kPhone, "(888)123-4567", "8881234567"},
        {kPhone, "\t 8881234567 \r\n", "8881234567"},
        {kPhone, "tel:8881234567", "8881234567"},
        // Five digits or fewer in all: nothing.
        {kPhone, "12345", ""},
        {kPhone, "a1b2c3d4e5f", ""},
        {kPhone, "", ""},
        // A short first run (a room number), a word, then the long number.
        {kPhone, "Room 101 office +7 495 1234567", "4951234567"},
        {kPhone, "Room 12, tel 8881234567", "8881234567"},
        // A short run with too few digits after it gives nothing.
        {kPhone, "12 abc 3456", ""},
        // A long run ending at a word is taken as it is.
        {kPhone, "8881234567x-y 99999", "8881234567"},
        // Shorter than the mask: kept whole.
        {kPhone, "123456", "123456"},
        {kIcq, "ICQ 123-456-789", "123456789"},
        {kIcq, "1 123 456 789", "123456789"},
        // A mask without ";" has no pattern part, so no digit positions.
        {"000-0000", "8881234567", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExtractDigitRun(c.mask, c.text), c.expected) << c.text.toStdString();
}
