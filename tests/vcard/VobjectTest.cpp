// A reader and writer of vCards that is not ours: Python's vobject (Debian
// python3-vobject, installed by scripts/bootstrap for the system's /usr/bin/python3).
#include "VCardBooks.h"

#include "vcard/VCardExport.h"
#include "vcard/VCardImport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

using namespace VCardBooks;

// Absolute interpreter path: python() starts it directly with no PATH search, so a system without
// it fails at waitForStarted.
const char *const kPython = "/usr/bin/python3";

// Prints, for every card of the file, FN, the TEL values, the EMAIL values, each ADR's
// street and the NOTE, as one JSON list.
const char *const kReadScript = R"(
import json, sys, vobject
cards = []
with open(sys.argv[1], encoding='utf-8', newline='') as f:
    for c in vobject.readComponents(f.read()):
        get = lambda name: c.contents.get(name, [])
        cards.append({
            'fn': c.fn.value,
            'tel': [t.value for t in get('tel')],
            'email': [e.value for e in get('email')],
            'street': [a.value.street for a in get('adr')],
            'note': [n.value for n in get('note')],
        })
print(json.dumps(cards))
)";

// Writes a vCard 3.0 file with vobject from the people on standard input.
const char *const kWriteScript = R"(
import json, sys, vobject
out = open(sys.argv[1], 'w', encoding='utf-8', newline='')
for p in json.load(sys.stdin):
    c = vobject.vCard()
    c.add('fn').value = p['fn']
    c.add('n').value = vobject.vcard.Name(family=p['family'], given=p['given'])
    for number, kind in p['tel']:
        t = c.add('tel')
        t.value = number
        t.type_param = kind
    e = c.add('email')
    e.value = p['email']
    e.type_param = 'INTERNET'
    a = c.add('adr')
    a.value = vobject.vcard.Address(street=p['street'], city=p['city'], country='Deutschland')
    c.add('note').value = p['note']
    c.add('org').value = [p['org']]
    out.write(c.serialize())
out.close()
)";

// Runs the interpreter with args, sends input on standard input and returns all it printed to
// standard output. Failures are only EXPECTs, so the caller goes on with whatever came back, such
// as empty output, which later size checks catch.
QByteArray python(const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(QString::fromLatin1(kPython), args);
    EXPECT_TRUE(p.waitForStarted(10000)) << kPython << " is missing: run scripts/bootstrap";
    p.write(input);
    // Closing standard input ends the stream, so a script that reads it to its end, as json.load
    // in kWriteScript does, can finish instead of waiting until the 60 second timeout.
    p.closeWriteChannel();
    // The result of the wait is not checked; a timeout shows up through the exit code and the
    // missing output.
    p.waitForFinished(60000);
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString() << "\n(vobject missing? run scripts/bootstrap)";
    return p.readAllStandardOutput();
}

// Turns a JSON array of strings into a QStringList; a missing key or a value that is not an array
// gives an empty list.
QStringList strings(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &s : v.toArray())
        out.append(s.toString());
    return out;
}

// Exports the same tricky contacts as vCard 4.0 and 3.0 and checks that vobject reads each card's
// FN, phones, mails, streets and note back, in the order written.
TEST(VCardVobject, ReadsOurExportsWithTheSameNamesNumbersAndAddresses)
{
    const QList<ContactRecord> contacts = trickyContactsInGroups();
    for (VCardVersion version : {VCardVersion::V4_0, VCardVersion::V3_0}) {
        // Each version gets its own directory and book, so the second export starts from the same
        // state as the first.
        TestDir dir;
        BookWorld w;
        ASSERT_TRUE(w.profile.Open(makeBook(dir, QStringLiteral("b"), trickyGroups(), contacts)));
        const QString file = dir.file(QStringLiteral("ours.vcf"));
        VCardExport::toFile(w.storage.connection(), w.tree, {0, 1, 2}, file, version);

        const QJsonArray cards =
            QJsonDocument::fromJson(python({QStringLiteral("-c"), QString::fromLatin1(kReadScript), file})).array();
        // Cards are matched to contacts by position, so this relies on the export keeping the
        // order of contacts.
        ASSERT_EQ(cards.size(), contacts.size());
        for (int i = 0; i < contacts.size(); ++i) {
            const QJsonObject card = cards[i].toObject();
            const ContactRecord &c = contacts[i];
            // A value written for its note alone (the value itself never given) is an empty one.
            QStringList phones, mails, streets;
            for (const ContactRow &row : c.rows) {
                // A row whose item has neither text nor note adds nothing, so a contact with a
                // phone only in row 0 and a mail only in row 1 expects one TEL and one EMAIL.
                const auto add = [&row](QStringList &to, ItemKind kind) {
                    if (row.item(kind).text.isValid() || row.item(kind).note.isValid())
                        to.append(row.item(kind).text.toString());
                };
                add(phones, ItemKind::Phone);
                add(mails, ItemKind::EMail);
                add(streets, ItemKind::Address);
            }
            EXPECT_EQ(card[QStringLiteral("fn")].toString(), c.name.toString());
            EXPECT_EQ(strings(card[QStringLiteral("tel")]), phones);
            EXPECT_EQ(strings(card[QStringLiteral("email")]), mails);
            EXPECT_EQ(strings(card[QStringLiteral("street")]), streets);
            // A contact note that is not valid expects no NOTE property at all, not an empty one.
            EXPECT_EQ(strings(card[QStringLiteral("note")]),
                      c.note.isValid() ? QStringList{c.note.toString()} : QStringList{});
        }
    }
}

// Writes two people with vobject as vCard 3.0, imports that file into a book with one group and no
// contacts, and checks where names, notes, phones, mail and address end up.
TEST(VCardVobject, CardsWrittenByVobjectAreImported)
{
    // The first person has umlauts and a ß, and a note with a line break, comma and semicolon. The
    // second has an FN of 87 characters (22 times 4, trimmed), longer than the 75 octets a line
    // may hold, and a note with a 4-byte UTF-8 character.
    const QJsonArray people = {
        QJsonObject{{"fn", "Jürgen Groß"},
                    {"family", "Groß"},
                    {"given", "Jürgen"},
                    {"tel", QJsonArray{QJsonArray{"+49 (30) 123 456-78", "CELL"}, QJsonArray{"030 9876", "WORK"}}},
                    {"email", "juergen@example.de"},
                    {"street", "Straße des 17. Juni 135"},
                    {"city", "Berlin"},
                    {"note", "Erste Zeile\nzweite, mit Komma; und Semikolon"},
                    {"org", "Groß & Söhne"}},
        QJsonObject{{"fn", QString(QStringLiteral("Ein sehr langer Name, ")).repeated(4).trimmed()},
                    {"family", "Lang"},
                    {"given", "Name"},
                    {"tel", QJsonArray{QJsonArray{"1", "HOME"}}},
                    {"email", "lang@example.de"},
                    {"street", "Weg 1"},
                    {"city", "Köln"},
                    {"note", "😀"},
                    {"org", "X"}},
    };
    TestDir dir;
    const QString file = dir.file(QStringLiteral("theirs.vcf"));
    // What the script prints is not used; the file's existence shows whether it wrote anything.
    python({QStringLiteral("-c"), QString::fromLatin1(kWriteScript), file}, QJsonDocument(people).toJson());
    ASSERT_TRUE(QFile::exists(file));

    BookWorld w;
    ASSERT_TRUE(w.profile.Open(makeBook(dir, QStringLiteral("b"), {{1, 0, QStringLiteral("Inbox")}}, {})));
    const VCardImportResult r = VCardImport(w.storage, w.tree).importFile(file, {1, false});
    EXPECT_TRUE(r.problems.isEmpty()) << r.summary(file).toStdString();
    const QList<ContactRecord> got = allContacts(w);
    ASSERT_EQ(got.size(), people.size());
    for (int i = 0; i < people.size(); ++i) {
        const QJsonObject p = people[i].toObject();
        const ContactRecord &c = got[i];
        EXPECT_EQ(c.name.toString(), p[QStringLiteral("fn")].toString());
        // ORG is appended to the note after a new line and "Organization: "; for the first person
        // that gives "Erste Zeile\nzweite, mit Komma; und Semikolon\nOrganization: Groß & Söhne".
        EXPECT_EQ(c.note.toString(), p[QStringLiteral("note")].toString() + QStringLiteral("\nOrganization: ")
                                         + p[QStringLiteral("org")].toString());
        const QJsonArray tels = p[QStringLiteral("tel")].toArray();
        // Each TEL becomes its own row, with its TYPE lower-cased as the note (for example "CELL"
        // becomes "cell"), and only row 0 is marked main.
        ASSERT_EQ(c.rows.size(), tels.size());
        for (int k = 0; k < tels.size(); ++k) {
            EXPECT_EQ(c.rows[k].item(ItemKind::Phone).text.toString(), tels[k].toArray()[0].toString());
            EXPECT_EQ(c.rows[k].item(ItemKind::Phone).note.toString(), tels[k].toArray()[1].toString().toLower());
            EXPECT_EQ(c.rows[k].isMain.toBool(), k == 0);
        }
        // The one EMAIL and ADR are expected in row 0, next to the first phone. The address joins
        // street, city and country with ", ", for example "Weg 1, Köln, Deutschland".
        EXPECT_EQ(c.rows[0].item(ItemKind::EMail).text.toString(), p[QStringLiteral("email")].toString());
        EXPECT_EQ(c.rows[0].item(ItemKind::Address).text.toString(),
                  p[QStringLiteral("street")].toString() + QStringLiteral(", ") + p[QStringLiteral("city")].toString()
                      + QStringLiteral(", Deutschland"));
    }
}

} // namespace
