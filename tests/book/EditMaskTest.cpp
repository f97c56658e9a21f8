#include "book/EditMask.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(EditMask, ReadsItsThreeFields)
{
    const EditMask phone(QStringLiteral("!\\(999\\)000-0000;0;"));
    EXPECT_EQ(phone.pattern(), "!\\(999\\)000-0000");
    EXPECT_FALSE(phone.storesLiterals());
    EXPECT_EQ(phone.blank(), u'_');
    const EditMask digits(QStringLiteral("09;0; "));
    EXPECT_EQ(digits.blank(), u' ');
    EXPECT_TRUE(EditMask(QStringLiteral("000-000;1;*")).storesLiterals());
    EXPECT_TRUE(EditMask(QStringLiteral("000-000")).storesLiterals());
    EXPECT_EQ(EditMask(QStringLiteral("a\\;b;0;")).pattern(), "a\\;b");
    EXPECT_TRUE(EditMask().isEmpty());
}

struct Shown
{
    const char *mask;
    const char *stored;
    const char *shown;
};

TEST(EditMask, FormatsStoredTextForDisplay)
{
    const Shown cases[] = {
        {"!\\(999\\)000-0000;0;", "8881234567", "(888)123-4567"},
        {"!\\(999\\)000-0000;0;", "1234567", "(   )123-4567"}, // optional positions blank, on the left
        {"!\\(999\\)000-0000;0;", "", ""},                     // nothing stored shows nothing
        {"000-000-000;0;", "123456789", "123-456-789"},
        {"000-999-999;0;", "1234", "123-4  -   "},        // without "!" the text fills from the left
        {"000-000-000;1;", "123-456-789", "123-456-789"}, // literals already stored
        {">LL-00;0;", "ab12", "AB-12"},
        {"", "8881234567", "8881234567"},
    };
    for (const Shown &c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(EditMask(QString::fromUtf8(c.mask)).format(QString::fromUtf8(c.stored)), QString::fromUtf8(c.shown));
    }
}

// Numbers kept in another form than the mask (old books, pasted text) once came out
// garbled; they are shown as stored.
TEST(EditMask, ShowsValuesThatDoNotFitTheMaskAsStored)
{
    const char *phone = "!\\(999\\)000-0000;0;";
    const Shown cases[] = {
        {phone, "+7 (495) 123-45-67 ext. 89", "+7 (495) 123-45-67 ext. 89"},
        {phone, "(888)123-4567", "(888)123-4567"},
        {phone, "888 123 4567", "888 123 4567"}, // blanks are no digits
        {phone, "88812345678", "88812345678"},   // one digit more than the mask holds
        {phone, "8881234567", "(888)123-4567"},  // digits that fit still go through the mask
        {phone, "1234567", "(   )123-4567"},     // the optional digits may stay blank
        {phone, "123", "123"},                   // too few digits for the required positions
        {phone, "123456", "123456"},
        {"000-000-000;0;", "1234", "1234"},
        {"000-000;0;", "12a456", "12a456"},
        {">LL-00;0;", "a112", "a112"}, // a digit where a letter belongs
        {"CC-CC;0;", "a!b?", "a!-b?"}, // any character fits "C"
        {"#0-0;0;", "+12", "+1-2"},    // "#" takes a sign
    };
    for (const Shown &c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " " + c.stored);
        const EditMask mask(QString::fromUtf8(c.mask));
        EXPECT_EQ(mask.format(QString::fromUtf8(c.stored)), QString::fromUtf8(c.shown));
        EXPECT_EQ(mask.fits(QString::fromUtf8(c.stored)), QString::fromUtf8(c.stored) != QString::fromUtf8(c.shown));
    }
}

TEST(EditMask, StoresOnlyTypedCharactersWhenTheFlagIsZero)
{
    const EditMask phone(QStringLiteral("!\\(999\\)000-0000;0;"));
    EXPECT_EQ(phone.storedText(QStringLiteral("(888)123-4567")), "8881234567");
    EXPECT_EQ(phone.storedText(QStringLiteral("(___)123-4567")), "1234567");
    EXPECT_EQ(EditMask(QStringLiteral("000-000;1;")).storedText(QStringLiteral("123-456")), "123-456");
    EXPECT_EQ(phone.format(phone.storedText(QStringLiteral("(888)123-4567"))), "(888)123-4567");
}

// A text laid out by the mask (an editor's display text, with or without its blanks)
// gives the typed characters; any other text is stored as it stands, so a number kept in
// another form loses nothing.
TEST(EditMask, StoresATextThatIsNotTheMasksLayoutAsItStands)
{
    const char *phone = "!\\(999\\)000-0000;0;";
    const Shown cases[] = {
        {phone, "(888)123-4567", "8881234567"},
        {phone, "(___)123-4567", "1234567"},
        {phone, "(   )123-4567", "1234567"},
        {phone, "()123-4567", "1234567"}, // an editor's text without its blanks
        {phone, "(___)___-____", ""},
        {phone, "", ""},
        {phone, "+49 171 9876543", "+49 171 9876543"},
        {phone, "01719876543", "01719876543"},
        {phone, "8881234567", "8881234567"},
        {phone, "(888)123-45678", "(888)123-45678"}, // one digit more than the layout holds
        {phone, "(040) 555-1234", "(040) 555-1234"},
        {phone, "(888)123-4567 ext", "(888)123-4567 ext"},
        {"000-000-000;0;", "123-456-789", "123456789"},
        {"000-000-000;0;", "123456789", "123456789"},
        {"000-000;1;", "12-3456", "12-3456"},
    };
    for (const Shown &c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " " + c.stored);
        EXPECT_EQ(EditMask(QString::fromUtf8(c.mask)).storedText(QString::fromUtf8(c.stored)),
                  QString::fromUtf8(c.shown));
    }
}

// Where an editor laying typed text through the mask has room for a character: an input
// position at the cursor or after it that takes it.
TEST(EditMask, TellsWhetherAPlaceFromAPositionOnTakesACharacter)
{
    const EditMask phone(QStringLiteral("!\\(999\\)000-0000;0;"));
    const EditMask letters(QStringLiteral(">LL-00;0;"));
    struct Case
    {
        const EditMask &mask;
        qsizetype position;
        char16_t c;
        bool takes;
    };
    const Case cases[] = {
        {phone, 0, u'5', true},   // the literal "(" is skipped
        {phone, 12, u'5', true},  // the last place
        {phone, 13, u'5', false}, // after the last place
        {phone, 0, u'+', false},  {phone, 0, u'a', false},
        {phone, 4, u'-', false}, // a literal is no place
        {letters, 0, u'a', true}, {letters, 2, u'a', false},
        {letters, 0, u'1', true}, // a digit finds the digits' places after the letters
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(QChar(c.c)).toStdString() + " at " + std::to_string(c.position));
        EXPECT_EQ(c.mask.takesFrom(c.position, QChar(c.c)), c.takes);
    }
}

TEST(EditMask, ConvertsToQtInputMask)
{
    const Shown cases[] = {
        {"!\\(999\\)000-0000;0;", "", "(000)999-9999;_"},
        {"000-000-000;0;", "", "999-999-999;_"},
        {"09;0; ", "", "90; "},
        {"LlAaCc#;1;*", "", "AaNnXx#;*"},
        {">L<l<>L", "", ">A<a!A;_"},
        {"\\0\\9 \\A_x", "", "\\0\\9 \\A \\x;_"},
    };
    for (const Shown &c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(EditMask(QString::fromUtf8(c.mask)).toQtInputMask(), QString::fromUtf8(c.shown));
    }
}

} // namespace
