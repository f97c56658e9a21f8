/*
 * Builds contacts in code for the vCard tests and compares them in detail. trickyContacts provides
 * three contacts packed with escapes, line breaks, non-ASCII text and Nulls. expectSameContact
 * compares two contacts field by field and item by item. It uses show, which keeps Null, empty
 * text and false apart, and it labels each mismatch with the column name, row number and contact.
 * RowText and rowTexts reduce a contact's rows to their phone, e-mail, address and icq text for
 * cases that need only those.
 */
#pragma once

#include "support/QtPrinters.h"
#include "vcard/ContactRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <gtest/gtest.h>
#include <ostream>

// Contacts built in code for the vCard tests, and the checks they share.
namespace VCardFixtures {

// The parts of a data row the foreign-card cases look at.
struct RowText
{
    QString phone, phoneNote, email, emailNote, address, icq;
    bool main = false;
    bool operator==(const RowText &) const = default;
};

inline void PrintTo(const RowText &r, std::ostream *os)
{
    *os << "{" << r.phone.toStdString() << " / " << r.phoneNote.toStdString() << " | " << r.email.toStdString() << " / "
        << r.emailNote.toStdString() << " | " << r.address.toStdString() << " | icq " << r.icq.toStdString()
        << (r.main ? " | main}" : "}");
}

// One RowText per row, in row order. A Null text becomes an empty string here, so Null and empty
// look the same.
inline QList<RowText> rowTexts(const ContactRecord &c)
{
    QList<RowText> out;
    for (const ContactRow &row : c.rows)
        out.append({row.item(ItemKind::Phone).text.toString(), row.item(ItemKind::Phone).note.toString(),
                    row.item(ItemKind::EMail).text.toString(), row.item(ItemKind::EMail).note.toString(),
                    row.item(ItemKind::Address).text.toString(), row.icq.toString(), row.isMain.toBool()});
    return out;
}

// Null, and the type and value when not: "" and Null differ, as do false and Null.
inline std::string show(const QVariant &v)
{
    // An invalid QVariant is a database Null.
    if (!v.isValid())
        return "Null";
    // The type name keeps values apart that print alike. An empty QString shows as "QString:",
    // which differs from "Null"; a false bool differs from Null the same way.
    return std::string(v.typeName()) + ":" + v.toString().toStdString();
}

inline void expectSame(const QVariant &got, const QVariant &want, const std::string &what)
{
    EXPECT_EQ(show(got), show(want)) << what;
}

// ASSERT on the row count returns from this function before the loop can index rows that do not
// exist. The context, when given, is added under the name in each message.
inline void expectSameContact(const ContactRecord &got, const ContactRecord &want, const QByteArray &context = {})
{
    const std::string where =
        want.name.toString().toStdString() + (context.isEmpty() ? "" : "\n" + context.toStdString());
    expectSame(got.name, want.name, "name of " + where);
    expectSame(got.note, want.note, "note of " + where);
    expectSame(got.date, want.date, "date of " + where);
    expectSame(got.expand, want.expand, "expand_value of " + where);
    ASSERT_EQ(got.rows.size(), want.rows.size()) << where;
    for (qsizetype r = 0; r < want.rows.size(); ++r) {
        const std::string row = " of row " + std::to_string(r + 1) + " of " + where;
        // Every item kind is compared. Each message uses that kind's column names from
        // kItemColumns.
        for (int k = 0; k < kItemKinds; ++k) {
            const ItemColumns &col = kItemColumns[size_t(k)];
            expectSame(got.rows[r].items[size_t(k)].text, want.rows[r].items[size_t(k)].text, col.text + row);
            expectSame(got.rows[r].items[size_t(k)].note, want.rows[r].items[size_t(k)].note, col.note + row);
            expectSame(got.rows[r].items[size_t(k)].active, want.rows[r].items[size_t(k)].active, col.active + row);
        }
        expectSame(got.rows[r].icq, want.rows[r].icq, "icq" + row);
        expectSame(got.rows[r].isMain, want.rows[r].isMain, "isMain" + row);
    }
}

inline ContactItem item(const QVariant &text, const QVariant &note, const QVariant &active)
{
    return {text, note, active};
}

// Contacts whose values test every escape and every Null the mapping must keep apart.
inline QList<ContactRecord> trickyContacts()
{
    // An invalid QVariant, standing for a database Null.
    const QVariant null;
    QList<ContactRecord> list;

    ContactRecord a;
    a.name = QStringLiteral("Ann Lee");
    // Packs a line break, a comma, a semicolon, a backslash, quotes and a literal "^n" into one
    // value.
    a.note = QStringLiteral("Line one\nLine two, with; separators \\ and \"quotes\" ^n");
    // The 125 milliseconds must survive the round trip.
    a.date = QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58, 125));
    // A negative expand value must come back as it was.
    a.expand = qint64(-1);
    a.groupPath = {QStringLiteral("Friends"), QStringLiteral("School/Old, \"best\"")};
    ContactRow r1;
    r1.item(ItemKind::Phone) = item(QStringLiteral("5550100"), QStringLiteral("mobile, private; \"x\""), true);
    r1.item(ItemKind::Address) = item(QStringLiteral("1 Main St; Flat 2,\nSpringfield"), QStringLiteral("home"), true);
    r1.item(ItemKind::EMail) = item(QStringLiteral("ann@example.com"), null, false);
    r1.item(ItemKind::Url) = item(null, null, false);
    r1.icq = QStringLiteral("123456789");
    r1.isMain = true;
    ContactRow r2;
    r2.item(ItemKind::Phone) = item(QString(QStringLiteral("")), QString(QStringLiteral("")), true); // empty, not Null
    r2.item(ItemKind::Address) = item(null, QStringLiteral("note without address"), false);
    // Text, note and active all Null, unlike r1's URL, whose active is false.
    r2.item(ItemKind::EMail) = item(null, null, null);
    // A comma and a semicolon in the URL, and a note with accented letters and a character outside
    // the 16-bit range.
    r2.item(ItemKind::Url) = item(QStringLiteral("www.example.org/a,b;c"), QStringLiteral("ünïcødé 😀"), true);
    r2.icq = QString(QStringLiteral(""));
    r2.isMain = false;
    ContactRow r3;
    r3.item(ItemKind::Phone) = item(QStringLiteral("+49 (30) 1234-5678"), null, null);
    r3.item(ItemKind::Address) = item(null, null, true);
    r3.item(ItemKind::EMail) = item(null, null, false);
    r3.item(ItemKind::Url) = item(null, null, false);
    // isMain Null, as opposed to r2's false.
    r3.isMain = null;
    a.rows = {r1, r2, r3};
    list.append(a);

    ContactRecord b;
    b.name = QStringLiteral("   "); // the program accepts a name of blanks
    // An empty note rather than Null, and the date left unset.
    b.note = QString(QStringLiteral(""));
    b.expand = qint64(0);
    b.groupPath = {QStringLiteral("Work")};
    ContactRow only;
    // Every item starts with Null text and note and is inactive.
    for (ContactItem &i : only.items)
        i = item(null, null, false);
    only.isMain = true;
    b.rows = {only};
    list.append(b);

    ContactRecord c;
    c.name = QStringLiteral("Оля Кузнецова-Длинная-Фамилия, которая не помещается в одну строку файла");
    // A leap day at midnight.
    c.date = QDateTime(QDate(2024, 2, 29), QTime(0, 0));
    c.expand = qint64(2);
    // Copies of only, so every item not set below stays Null and inactive, and c1 keeps isMain
    // true.
    ContactRow c1 = only, c2 = only;
    c1.item(ItemKind::Phone) = item(QStringLiteral("8 (800) 555-35-35"), QStringLiteral("рабочий"), true);
    c2.item(ItemKind::EMail) = item(QStringLiteral("olya@example.ru"), null, true);
    c2.isMain = false;
    c.rows = {c1, c2};
    list.append(c);
    return list;
}

} // namespace VCardFixtures
