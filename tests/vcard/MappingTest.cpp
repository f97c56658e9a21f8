/*
 * Tests the mapping between parsed vCards and contact records in both directions. Foreign cards go
 * through VCardReader::read and then VCardMapping::read, and the resulting name, note, category,
 * rows and expand flag are checked against expected values. Own contacts are written with
 * VCardWriter and VCardMapping::write, then read back, and must come out unchanged. Further tests
 * fix where a name comes from when FN is missing, how FN and N are written, how BDAY and
 * X-QVPB-DATE combine into the contact's date, and the rule that a contact ends up with exactly
 * one main row.
 */
#include "VCardFixtures.h"

#include "vcard/BookContacts.h"
#include "vcard/LocalDates.h"
#include "vcard/VCardMapping.h"
#include "vcard/VCardReader.h"
#include "vcard/VCardWriter.h"

#include <gtest/gtest.h>

namespace {

using namespace VCardFixtures;

// Expects the bytes to hold exactly one card and maps only the first. With no card it returns a
// default Imported, so the caller's checks fail on its fields instead of indexing an empty list;
// EXPECT_EQ records the count failure without stopping the test.
VCardMapping::Imported importOne(const QByteArray &card)
{
    const VCardReadResult r = VCardReader::read(card);
    EXPECT_EQ(r.cards.size(), 1) << card.toStdString();
    return r.cards.isEmpty() ? VCardMapping::Imported{} : VCardMapping::read(r.cards[0]);
}

// A foreign card and the contact it must give: the name, the note and each row's phone,
// its note, e-mail, address and ICQ number (empty texts stand for Null).
struct ForeignCase
{
    const char *label;
    QByteArray card;
    QString name;
    QString note;
    // Each RowText holds a row's texts in a fixed order, with a closing flag that is true only on
    // the first row in every case listed here.
    QList<RowText> rows;
    // Defaults to empty, so cases without CATEGORIES can leave it out. For "Friends,myContacts"
    // the expected value is "Friends", so only the first entry is expected.
    QString category = {};
};

// Lets gtest name a failing parameter by its label instead of dumping the card's raw bytes.
void PrintTo(const ForeignCase &c, std::ostream *os)
{
    *os << c.label;
}

class ForeignCards : public ::testing::TestWithParam<ForeignCase>
{};

TEST_P(ForeignCards, BecomeContacts)
{
    const ForeignCase &c = GetParam();
    const VCardMapping::Imported imported = importOne(c.card);
    ASSERT_TRUE(imported.error.isEmpty()) << c.label << ": " << imported.error.toStdString();
    EXPECT_EQ(imported.contact.name.toString(), c.name) << c.label;
    EXPECT_EQ(imported.contact.note.toString(), c.note) << c.label;
    EXPECT_EQ(imported.category, c.category) << c.label;
    EXPECT_EQ(rowTexts(imported.contact), c.rows) << c.label;
    // The contact's expand value must be -1 when the card gave more than one row, and 0 for a
    // single row.
    EXPECT_EQ(imported.contact.expand.toLongLong(), c.rows.size() > 1 ? -1 : 0) << c.label;
}

// In the first case, the three TEL lines give three rows, and the e-mail and address join the
// first row. ORG, TITLE and BDAY are appended to NOTE's text, while PHOTO, the X- property and GEO
// leave no trace. In the 2.1 case, N's parts are read as family;given;middle;prefix;suffix and
// joined as prefix, given, middle, family, suffix, giving "Dr. John Q Smith Jr.".
const QList<ForeignCase> kForeign = {
    {"a web service's 3.0 card: several numbers make several rows, extras go to the note",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Jane Doe\r\nN:Doe;Jane;;;\r\nEMAIL;TYPE=INTERNET;TYPE=HOME:jane@example.com\r\n"
     "TEL;TYPE=CELL:+1 (555) 010-0000 ext. 12\r\nTEL;TYPE=WORK,VOICE:555 0101\r\nTEL:5550102\r\n"
     "ADR;TYPE=HOME:;;1 Main St;Springfield;IL;62701;USA\r\nORG:Acme;Research\r\nTITLE:Boss\r\n"
     "BDAY:1980-02-03\r\nNOTE:Likes tea\r\nCATEGORIES:Friends,myContacts\r\nPHOTO;VALUE=uri:https://x/p.jpg\r\n"
     "X-CUSTOM-THING;X-P=1:ignored\r\nGEO:geo:37.386013,-122.082932\r\n"
     "END:VCARD\r\n",
     "Jane Doe",
     "Likes tea\nOrganization: Acme, Research\nTitle: Boss\nBirthday: 1980-02-03",
     {{"+1 (555) 010-0000 ext. 12", "cell", "jane@example.com", "home", "1 Main St, Springfield, IL, 62701, USA", "",
       true},
      {"555 0101", "work", "", "", "", "", false},
      {"5550102", "", "", "", "", "", false}},
     "Friends"},
    {"a phone's 2.1 card: name from N, bare types, an ICQ number",
     "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Smith;John;Q;Dr.;Jr.\r\nTEL;CELL;PREF:+49 170 1234567\r\nX-ICQ:123456789\r\n"
     "END:VCARD\r\n",
     "Dr. John Q Smith Jr.",
     "",
     {{"+49 170 1234567", "cell", "", "", "", "123456789", true}}},
    {"the name from ORG, which then stays out of the note",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nORG:Pizza Place\r\nTEL;TYPE=WORK:555\r\nNICKNAME:Pizza,Za\r\nEND:VCARD\r\n",
     "Pizza Place",
     "Nickname: Pizza, Za",
     {{"555", "work", "", "", "", "", true}}},
    {"the name from the first e-mail address",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nEMAIL;PREF=1:first@example.com\r\nEMAIL:second@example.com\r\nEND:VCARD\r\n",
     "first@example.com",
     "",
     {{"", "", "first@example.com", "", "", "", true}, {"", "", "second@example.com", "", "", "", false}}},
    {"the name from the phone number; a tel: URI keeps its number as written",
     "BEGIN:VCARD\r\nVERSION:4.0\r\nTEL;VALUE=uri;TYPE=\"voice,home\":tel:+1-555-555-5555;ext=5555\r\nEND:VCARD\r\n",
     "+1-555-555-5555;ext=5555",
     "",
     {{"+1-555-555-5555;ext=5555", "home", "", "", "", "", true}}},
    {"an Apple label names its number; other messengers go to the note",
     "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Al\r\nitem1.TEL:+1 555 0199\r\nitem1.X-ABLabel:_$!<Mobile>!$_\r\n"
     "item2.EMAIL;type=INTERNET:al@example.com\r\nitem2.X-ABLabel:School\r\nIMPP:xmpp:al@example.com\r\n"
     "IMPP:icq:42\r\nEND:VCARD\r\n",
     "Al",
     "Messenger: xmpp:al@example.com",
     {{"+1 555 0199", "Mobile", "al@example.com", "School", "", "42", true}}},
};

// Runs BecomeContacts once per entry of kForeign, with each instance reported through PrintTo's
// label.
INSTANTIATE_TEST_SUITE_P(Cards, ForeignCards, ::testing::ValuesIn(kForeign));

TEST(VCardMapping, ACardWithNothingToNameIsRefused)
{
    // Only NOTE and URL are present: neither counts as a name, e-mail address or phone number, so
    // the mapping sets error instead of producing a contact.
    const VCardMapping::Imported imported =
        importOne("BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:just a note\r\nURL:www.example.com\r\nEND:VCARD\r\n");
    EXPECT_EQ(imported.error, QStringLiteral("the card has no name, e-mail address or phone number"));
}

TEST(VCardMapping, ACardWithoutValuesGetsOneEmptyMainRow)
{
    const VCardMapping::Imported imported = importOne("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Solo\r\nEND:VCARD\r\n");
    // A card with only FN still gets one row, which is main. Every item's text is Null, its active
    // flag is a valid false, and the note is Null rather than an empty string.
    ASSERT_EQ(imported.contact.rows.size(), 1);
    const ContactRow &row = imported.contact.rows[0];
    EXPECT_TRUE(row.isMain.toBool());
    for (const ContactItem &item : row.items) {
        EXPECT_FALSE(item.text.isValid());
        ASSERT_TRUE(item.active.isValid());
        EXPECT_FALSE(item.active.toBool());
    }
    EXPECT_FALSE(imported.contact.note.isValid());
}

// Our own cards give back exactly what was written, in both versions.
TEST(VCardMapping, OwnCardsComeBackExactly)
{
    for (const ContactRecord &contact : trickyContacts()) {
        // Each tricky contact is written in both versions. Its group path must survive the round
        // trip, and the category must be that path joined with '/'.
        for (VCardVersion version : {VCardVersion::V4_0, VCardVersion::V3_0}) {
            VCardWriter w(version);
            VCardMapping::write(w, contact);
            const VCardMapping::Imported back = importOne(w.bytes());
            ASSERT_TRUE(back.error.isEmpty()) << back.error.toStdString();
            expectSameContact(back.contact, contact, w.bytes());
            EXPECT_EQ(back.groupPath, contact.groupPath);
            EXPECT_EQ(back.category, contact.groupPath.join(u'/'));
        }
    }
}

// A number typed as "tel:..." is not the URI form other programs write (which reading
// takes the number out of): it comes back as typed.
TEST(VCardMapping, ANumberThatLooksLikeAUriComesBackAsTyped)
{
    // These cover a prefix in other case, a prefix with nothing after it, a doubled prefix and a
    // leading space. None of them may lose any characters on reading.
    for (const char *number : {"tel:5", "TEL:+1 555", "tel:", "Tel:tel:7", " tel:8"}) {
        ContactRecord contact = trickyContacts().first();
        contact.rows[0].item(ItemKind::Phone).text = QString::fromUtf8(number);
        for (VCardVersion version : {VCardVersion::V4_0, VCardVersion::V3_0}) {
            VCardWriter w(version);
            VCardMapping::write(w, contact);
            const VCardMapping::Imported back = importOne(w.bytes());
            ASSERT_TRUE(back.error.isEmpty()) << back.error.toStdString();
            expectSameContact(back.contact, contact, w.bytes());
        }
    }
}

TEST(VCardMapping, NameGoesToFnAndN)
{
    const struct
    {
        const char *name;
        const char *n;
    } cases[] = {{"Ann Lee", "N:Lee;Ann;;;"},
                 {"Lee, Ann Marie", "N:Lee;Ann Marie;;;"},
                 {"Cher", "N:;Cher;;;"},
                 {"A;B", "N:;A\\;B;;;"}};
    for (const auto &c : cases) {
        ContactRecord contact = trickyContacts().first();
        contact.name = QString::fromUtf8(c.name);
        VCardWriter w;
        VCardMapping::write(w, contact);
        // The CRLF on both sides makes only a whole N line match, not a fragment of a longer one.
        EXPECT_TRUE(w.bytes().contains(QByteArray("\r\n") + c.n + "\r\n")) << w.bytes().toStdString();
    }
}

// The contact's date as the book stores it, whichever way the mapping gave it; empty for Null.
QString storedDate(const QVariant &date)
{
    if (!date.isValid())
        return {};
    // The mapping may give the date either as text already in stored form or as a date-time.
    // Formatting the second with ContactWriter::dateText lets both forms be compared as the same
    // string.
    return date.typeId() == QMetaType::QString ? date.toString() : ContactWriter::dateText(date.toDateTime());
}

// BDAY gives the contact's date when the card carries none of our own; the note keeps the
// birthday as it always did, except on our own card, where BDAY only repeats the date.
TEST(VCardMapping, BirthdayGivesTheDateWhenTheCardHasNone)
{
    const struct
    {
        const char *label;
        QByteArray lines;
        QString date;     // stored text; empty: none
        const char *note; // nullptr: Null
    } cases[] = {
        {"a 3.0 date", "BDAY:1980-02-03\r\n", "1980-02-03 00:00:00", "Birthday: 1980-02-03"},
        {"a 4.0 date", "BDAY:19800203\r\n", "1980-02-03 00:00:00", "Birthday: 19800203"},
        {"a date with a time: the day as written", "BDAY:1953-10-15T23:10:00Z\r\n", "1953-10-15 00:00:00",
         "Birthday: 1953-10-15T23:10:00Z"},
        {"a day without a year", "BDAY:--0415\r\n", "", "Birthday: --0415"},
        {"a text", "BDAY;VALUE=text:circa 1800\r\n", "", "Birthday: circa 1800"},
        {"no such day", "BDAY:2023-02-30\r\n", "", "Birthday: 2023-02-30"},
        {"our own date comes first", "X-QVPB-DATE:2001-05-06T07:08:09\r\nBDAY:1980-02-03\r\n", "2001-05-06 07:08:09",
         "Birthday: 1980-02-03"},
        {"our own card's birthday repeats its date", "BDAY:20010506\r\nX-QVPB-DATE:2001-05-06T07:08:09\r\n",
         "2001-05-06 07:08:09", nullptr},
    };
    const LocalDates local;
    // X-QVPB-DATE wins over BDAY in either order. The note keeps "Birthday:" unless BDAY gives the
    // same day as the own date (20010506 against 2001-05-06T07:08:09), and then the note stays
    // Null.
    for (const auto &c : cases) {
        const VCardReadResult r =
            VCardReader::read("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bea\r\n" + c.lines + "END:VCARD\r\n");
        ASSERT_EQ(r.cards.size(), 1) << c.label;
        // Each card is mapped twice, without LocalDates (nullptr) and with one, and both ways must
        // give the same stored date and note.
        for (const LocalDates *dates : {static_cast<const LocalDates *>(nullptr), &local}) {
            const VCardMapping::Imported imported = VCardMapping::read(r.cards[0], dates);
            ASSERT_TRUE(imported.error.isEmpty()) << c.label;
            EXPECT_EQ(storedDate(imported.contact.date), c.date) << c.label;
            EXPECT_EQ(show(imported.contact.note), c.note ? "QString:" + std::string(c.note) : "Null") << c.label;
        }
    }
}

TEST(VCardMapping, TheDateGoesOutAsBirthdayForOtherPrograms)
{
    ContactRecord contact;
    contact.name = QStringLiteral("Bea");
    // The date carries a time down to the millisecond, but BDAY must carry only the day: 19991231
    // in 4.0's basic form, 1999-12-31 in 3.0's extended form.
    contact.date = QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58, 125));
    ContactRow row;
    for (ContactItem &i : row.items)
        i = item({}, {}, false);
    row.item(ItemKind::Phone) = item(QStringLiteral("5550100"), {}, true);
    row.isMain = true;
    contact.rows = {row};
    ContactRecord undated = contact;
    undated.date = QVariant();

    for (const auto &[version, bday] : {std::pair{VCardVersion::V4_0, QByteArray("BDAY:19991231")},
                                        std::pair{VCardVersion::V3_0, QByteArray("BDAY:1999-12-31")}}) {
        VCardWriter w(version);
        VCardMapping::write(w, contact);
        EXPECT_TRUE(w.bytes().contains("\r\n" + bday + "\r\n")) << w.bytes().toStdString();

        // A program that keeps only what it knows gives the day back.
        QByteArray foreign;
        // Splitting on '\n' leaves each '\r' in place, so adding '\n' back restores CRLF. With
        // every X-QVPB line dropped, the date can only come from BDAY, read as midnight of that
        // day.
        for (const QByteArray &line : w.bytes().split('\n'))
            if (!line.isEmpty() && !line.contains("X-QVPB"))
                foreign += line + '\n';
        const VCardMapping::Imported back = importOne(foreign);
        EXPECT_EQ(storedDate(back.contact.date), QStringLiteral("1999-12-31 00:00:00")) << foreign.toStdString();

        VCardWriter none(version);
        VCardMapping::write(none, undated);
        // A Null date must write no BDAY line at all.
        EXPECT_FALSE(none.bytes().contains("BDAY")) << none.bytes().toStdString();
    }
}

// Whatever the row markers say, a contact has exactly one main row: the first one marked,
// else the first row.
TEST(VCardMapping, ExactlyOneMainRow)
{
    const struct
    {
        const char *label;
        QStringList markers; // each own row's X-QVPB-ROW value
        bool foreignPhone;   // a TEL outside the own rows as well
        QStringList want;    // isMain of each row
    } cases[] = {
        {"none marked", {"0", "0"}, false, {"bool:true", "bool:false"}},
        {"one row, not marked", {"0"}, false, {"bool:true"}},
        {"two marked", {"1", "1"}, false, {"bool:true", "bool:false"}},
        {"the second and third marked", {"0", "1", "1"}, false, {"bool:false", "bool:true", "bool:false"}},
        {"markers without a value", {"", ""}, false, {"bool:true", "Null"}},
        {"one marked after one without a value", {"0", "", "1"}, false, {"bool:false", "Null", "bool:true"}},
        {"an unmarked own row before a foreign one", {"0"}, true, {"bool:true", "bool:false"}},
        {"a foreign row alone", {}, true, {"bool:true"}},
    };
    for (const auto &c : cases) {
        // Each own row is a group holding an X-QVPB-ROW marker with an active parameter and a TEL.
        // X-QVPB-EXPAND:-1 marks the card as having several rows.
        QByteArray card = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Main\r\nX-QVPB-EXPAND:-1\r\n";
        for (int i = 0; i < c.markers.size(); ++i) {
            const QByteArray group = "row" + QByteArray::number(i + 1);
            card += group + ".X-QVPB-ROW;X-QVPB-ACTIVE=1000:" + c.markers[i].toLatin1() + "\r\n" + group
                    + ".TEL:" + QByteArray::number(i) + "\r\n";
        }
        // A TEL outside the row groups makes one more row, placed after the own rows, as the last
        // two cases expect.
        if (c.foreignPhone)
            card += "TEL:999\r\n";
        card += "END:VCARD\r\n";
        const VCardMapping::Imported imported = importOne(card);
        ASSERT_TRUE(imported.error.isEmpty()) << c.label;
        QStringList got;
        for (const ContactRow &row : imported.contact.rows)
            got.append(QString::fromStdString(show(row.isMain)));
        EXPECT_EQ(got, c.want) << c.label;
    }
}

} // namespace
