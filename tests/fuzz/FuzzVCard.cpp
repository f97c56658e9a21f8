// libFuzzer target for the vCard reader and the mapping of cards to contacts. The first
// byte chooses how the file reaches the reader (bits 0 to 3: whole, or trickled in pieces
// of 1 to 15 bytes, so that every line end, fold and byte-order mark also falls across a
// piece) and the version the contacts are written in again (bit 4); the rest is the file,
// read under small limits so that they are met too.
//
// Rules checked: the file read in pieces gives exactly what it gives whole; every card the
// file begins is either handed on or a problem; every contact has between one and the
// limit's rows and exactly one main row; and a contact written out as a card reads back
// to the same contact (line breaks written as LF, as the writer writes every break).

#include "vcard/BookContacts.h"
#include "vcard/LocalDates.h"
#include "vcard/VCardMapping.h"
#include "vcard/VCardProgress.h"
#include "vcard/VCardReader.h"
#include "vcard/VCardWriter.h"

#include "FuzzSupport.h"

#include <QBuffer>
#include <QIODevice>

#include <algorithm>
#include <cstring>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Hands out the bytes a few at a time, as a pipe or a slow disk may; of unknown size.
class Trickle : public QIODevice
{
public:
    // Opens itself read-only so it can be read at once. It only views the bytes, so they must
    // outlive the device; in the target they are the fuzzer's input, which lasts the whole call.
    Trickle(QByteArrayView bytes, qint64 step) : m_bytes(bytes), m_step(step) { open(QIODevice::ReadOnly); }
    // Sequential, so QIODevice treats it as a stream with no size to query and no position to seek
    // to, as a pipe would be.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *to, qint64 max) override
    {
        // Gives the least of what the caller asks for, the step, and what is left. For example, 10
        // bytes with a step of 4 come out as 4, 4, 2 and then 0 once all are handed out.
        const qint64 n = std::min({max, m_step, qint64(m_bytes.size()) - m_at});
        std::memcpy(to, m_bytes.data() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    // Writing is refused, since the device is only ever opened for reading.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArrayView m_bytes;
    qint64 m_step;
    // Bytes already handed out. It only grows, up to the size of the view.
    qint64 m_at = 0;
};

// Progress must only go forward and never past its total.
class Watch : public IVCardProgress
{
public:
    // A new Watch is made for each read, so its last value starts at 0. The first call may report
    // anything from 0 up to the total, and every later call must be no smaller than the one before
    // it.
    bool progress(Stage, qint64 done, qint64 total) override
    {
        if (done < m_done || done > total || done < 0) {
            std::fprintf(stderr, "progress %lld of %lld after %lld\n", done, total, m_done);
            std::abort();
        }
        m_done = done;
        return true;
    }

private:
    qint64 m_done = 0;
};

// Prints the broken rule and its detail before aborting, so that libFuzzer reports the input as a
// crash and keeps it.
[[noreturn]] void fail(const char *rule, const QString &detail = {})
{
    std::fprintf(stderr, "broken rule: %s\n%s\n", rule, detail.toUtf8().constData());
    std::abort();
}

// Limits small enough that the seeds and short inputs reach them: 200 bytes a line, 800 bytes or
// 24 lines a card, and 6 rows a contact. The row limit is also the bound that checkContact checks
// against.
VCardLimits smallLimits()
{
    VCardLimits limits;
    limits.lineBytes = 200;
    limits.cardBytes = 800;
    limits.cardLines = 24;
    limits.contactRows = 6;
    return limits;
}

// The cards in the order they were handed on, each at the same index as the number the reader gave
// it, together with the reader's overall result.
struct Read
{
    QList<VCard> cards;
    QList<int> numbers;
    VCardReadResult result;
};

// The callback moves each card into r, which it captures by reference, so r is complete when read
// returns.
Read readAll(QIODevice &device, const VCardLimits &limits)
{
    Read r;
    Watch watch;
    r.result = VCardReader::read(
        device, &watch,
        [&r](VCard &&card, int number) {
            r.cards.append(std::move(card));
            r.numbers.append(number);
        },
        limits);
    return r;
}

// Turns every field of a card, including its line numbers, into text. Two reads then compare as
// strings, so a read in pieces must report the same lines as the whole read.
QString describe(const VCard &card)
{
    QString out = QStringLiteral("card at line %1, version %2\n").arg(card.firstLine).arg(card.version);
    for (const VCardProperty &p : card.properties) {
        out += QStringLiteral("  %1 %2.%3").arg(p.line).arg(p.group, p.name);
        for (const VCardParam &param : p.params)
            out += QStringLiteral(";%1=%2").arg(param.name, param.values.join(u','));
        out += u':' + p.value + u'\n';
    }
    return out;
}

// Includes each problem's text in order, so reading in pieces must give the same problems in the
// same order.
QString describe(const VCardReadResult &r)
{
    QString out =
        QStringLiteral("%1 cards begun, cancelled %2, failed %3\n").arg(r.cardCount).arg(r.cancelled).arg(r.readFailed);
    for (const VCardProblem &p : r.problems)
        out += p.text() + u'\n';
    return out;
}

// Line breaks as the writer writes them: every CR LF and lone CR as LF.
QVariant written(const QVariant &v)
{
    // Values that are not text pass unchanged.
    if (v.typeId() != QMetaType::QString)
        return v;
    QString s = v.toString();
    // CR LF is replaced first so that it becomes one LF and not two; for example, "a\r\nb\rc"
    // becomes "a\nb\nc".
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return s;
}

// A date as the book stores it: the mapping gives either a QDateTime or that text.
QVariant storedDate(const QVariant &date)
{
    // A null date and a text date pass as they are. A QDateTime becomes the text that dateText
    // gives, so a date read once as a QDateTime and once as text can still compare equal.
    if (!date.isValid() || date.typeId() == QMetaType::QString)
        return date;
    return ContactWriter::dateText(date.toDateTime());
}

QString show(const QVariant &v)
{
    // The type name is part of the result, so a text "1" and a number 1 differ. An invalid value
    // shows as Null.
    return v.isValid() ? QString::fromLatin1(v.typeName()) + u':' + v.toString() : QStringLiteral("Null");
}

void expectSame(const QVariant &got, const QVariant &want, const QString &what, const QByteArray &card)
{
    // Only the wanted value goes through written(), because the value read back has already been
    // through the writer.
    if (show(got) != show(written(want)))
        fail("a contact written out reads back the same", what + QStringLiteral(": ") + show(got)
                                                              + QStringLiteral(" instead of ") + show(written(want))
                                                              + u'\n' + QString::fromUtf8(card));
}

void checkContact(const ContactRecord &c, int maxRows)
{
    // Either no rows at all or more rows than the mapping was allowed to make.
    if (c.rows.isEmpty() || c.rows.size() > maxRows)
        fail("a contact has between one and the limit's rows", QString::number(c.rows.size()));
    int mains = 0;
    for (const ContactRow &row : c.rows)
        mains += row.isMain.toBool() ? 1 : 0;
    if (mains != 1)
        fail("a contact has exactly one main row", QString::number(mains));
    // The name must be neither empty nor contain a NUL.
    if (c.name.toString().isEmpty() || c.name.toString().contains(QChar(0)))
        fail("a contact has a name without NUL", c.name.toString());
}

// Made once at start and passed to every mapping read.
LocalDates *dates = nullptr;

// Each seed's first byte is its mode. '\0' reads whole and rewrites as 4.0, and 0x03 also trickles
// in steps of 3. 0x12, which is 18, trickles in steps of 2 and rewrites as 3.0 (bit 4), and 0x15,
// which is 21, trickles in steps of 5 and rewrites as 3.0.
QList<QByteArray> seeds()
{
    ContactRecord c;
    c.name = QStringLiteral("Ann Lee");
    c.note = QStringLiteral("Line one\nLine two, with; separators \\ and \"quotes\" ^n");
    c.date = QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58, 125));
    c.expand = qint64(-1);
    c.groupPath = {QStringLiteral("Friends"), QStringLiteral("School/Old")};
    ContactRow r1;
    r1.item(ItemKind::Phone) = {QStringLiteral("5550100"), QStringLiteral("mobile; \"x\""), true};
    r1.item(ItemKind::Address) = {QStringLiteral("1 Main St; Flat 2,\nSpringfield"), QStringLiteral("home"), true};
    r1.item(ItemKind::EMail) = {QStringLiteral("ann@example.com"), {}, false};
    r1.item(ItemKind::Url) = {{}, {}, false};
    r1.icq = QStringLiteral("123456789");
    r1.isMain = true;
    ContactRow r2 = r1;
    r2.item(ItemKind::Url) = {QStringLiteral("www.example.org/a,b;c"), QStringLiteral("ünïcødé 😀"), true};
    r2.isMain = false;
    c.rows = {r1, r2};
    // The first seed is the writer's own 4.0 card for a contact of two rows full of separators,
    // quotes, line breaks and non-ASCII text.
    VCardWriter own(VCardVersion::V4_0);
    VCardMapping::write(own, c);
    return {
        QByteArray(1, '\0') + own.bytes(),
        QByteArray(1, '\x03')
            + "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=98=D0=B2;=D0=9F=D0=B5=\r\n="
              "D1=82;;;\r\n"
              "TEL;WORK;CELL:+7 900\r\nPHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQ\r\nAAAQABAAD\r\n\r\nAGENT:\r\n"
              "BEGIN:VCARD\r\nFN:Assistant\r\nEND:VCARD\r\nEMAIL;INTERNET:a@b\r\nEND:VCARD\r\n",
        QByteArray(1, '\x12')
            + "\xEF\xBB\xBF"
              "BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nFN:Jo\r\r\n hn\r\nitem1.TEL;TYPE=\"work,voice\":tel:+1-555\r\n"
              "item1.X-ABLabel:_$!<Mobile>!$_\r\nADR;TYPE=HOME:;;1 Main St;Town;;12345;\r\nBDAY:1980-02-03\r\n"
              "CATEGORIES:Friends,Work\\, old\r\nNOTE:a\\, b\\nc\r\n\r\n\tdone\r\nEND:VCARD\r\njunk\r\n",
        QByteArray(1, '\x01')
            + "BEGIN:VCARD\nVERSION:4.0\nFN:Cut\nTEL;TYPE=\"cell:1\nEND:VCARD\nBEGIN:VCARD\rFN:Mac\rEND:VCARD\r",
        QByteArray(1, '\x15')
            + "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Lee;Ann;M.;Dr.;Jr.\r\nORG:Acme;Lab\r\nTITLE:Boss\r\nNICKNAME:Annie,A\r\n"
              "TEL;VALUE=uri;TYPE=cell:tel:+1-555-0100\r\nIMPP:xmpp:ann@example.com\r\nIMPP:icq:12345\r\nX-ICQ:678\r\n"
              "URL:https://example.com/"
              "a\\,b\r\nEMAIL;PREF=1:ann@example.com\r\nX-QVPB-DATE:2001-05-06T07:08:09+02:00\r\n"
              "ANNIVERSARY:20100101\r\nrow1.X-QVPB-ROW;X-QVPB-ACTIVE=1-0-:1\r\nrow1.ADR;X-QVPB-NULL=1;X-QVPB-NOTE=\"a;"
              "b\":;;;;;;\r\n"
              "PHOTO:data:image/png;base64,iVBORw0KGgo=\r\nEND:VCARD\r\n",
    };
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Created before any input, so every input is mapped with the same dates object.
    dates = new LocalDates;
    writeSeeds(corpusFolder(*argc, *argv), seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An empty input has no mode byte.
    if (size < 1)
        return 0;
    const quint8 mode = data[0];
    const QByteArrayView file(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const VCardLimits limits = smallLimits();

    // The whole read works on a copy in a QBuffer, while Trickle reads the view of the input
    // directly.
    QByteArray bytes = file.toByteArray();
    QBuffer whole(&bytes);
    whole.open(QIODevice::ReadOnly);
    const Read once = readAll(whole, limits);
    // A step of 0 (the low four bits clear) skips the read in pieces. Otherwise pieces are 1 to 15
    // bytes.
    if (const qint64 step = mode & 15) {
        Trickle trickle(file, step);
        const Read pieces = readAll(trickle, limits);
        // The sizes are compared first, so the loop below indexes pieces.cards only within range.
        if (pieces.cards.size() != once.cards.size() || pieces.numbers != once.numbers
            || describe(pieces.result) != describe(once.result))
            fail("a file read in pieces reads as it does whole",
                 describe(once.result) + u'\n' + describe(pieces.result));
        for (qsizetype i = 0; i < once.cards.size(); ++i)
            if (describe(pieces.cards[i]) != describe(once.cards[i]))
                fail("a file read in pieces reads as it does whole",
                     describe(once.cards[i]) + describe(pieces.cards[i]));
    }
    // Problems with a card above zero are counted against cards, and the others are not. For
    // example, 3 cards begun, 2 handed on and 1 card problem gives 2 + 1 = 3.
    int cardProblems = 0;
    for (const VCardProblem &p : once.result.problems)
        cardProblems += p.card > 0 ? 1 : 0;
    if (once.cards.size() + cardProblems != once.result.cardCount)
        fail("every card begun is read or a problem", describe(once.result));

    // Bit 4 chooses 3.0, and 4.0 otherwise.
    const VCardVersion version = mode & 16 ? VCardVersion::V3_0 : VCardVersion::V4_0;
    for (const VCard &card : once.cards) {
        const VCardMapping::Imported first = VCardMapping::read(card, dates, limits.contactRows);
        // Cards that the mapping refuses are skipped, so only contacts that map are held to the
        // rules below.
        if (!first.error.isEmpty())
            continue;
        checkContact(first.contact, limits.contactRows);
        // The group path comes back apart from the contact, so it is put onto the copy before
        // writing.
        ContactRecord out = first.contact;
        out.groupPath = first.groupPath;
        VCardWriter writer(version);
        VCardMapping::write(writer, out);

        // Read straight from the written bytes in one call, with no limits passed.
        const VCardReadResult again = VCardReader::read(writer.bytes());
        if (again.cards.size() != 1 || !again.problems.isEmpty())
            fail("a contact written out is one card that reads", describe(again) + QString::fromUtf8(writer.bytes()));
        const VCardMapping::Imported back = VCardMapping::read(again.cards[0], dates, limits.contactRows);
        if (!back.error.isEmpty())
            fail("a contact written out maps again", back.error + u'\n' + QString::fromUtf8(writer.bytes()));
        const ContactRecord &want = first.contact, &got = back.contact;
        const QByteArray &text = writer.bytes();
        expectSame(got.name, want.name, QStringLiteral("name"), text);
        expectSame(got.note, want.note, QStringLiteral("note"), text);
        // Dates are compared as the book would store them, so a QDateTime and its text form match.
        expectSame(storedDate(got.date), storedDate(want.date), QStringLiteral("date"), text);
        expectSame(got.expand, want.expand, QStringLiteral("expand"), text);
        if (back.groupPath != first.groupPath)
            fail("a contact written out keeps its group", back.groupPath.join(u'/') + u'\n' + QString::fromUtf8(text));
        // The row counts must match before the loop, which indexes got.rows with the indices of
        // want.rows.
        if (got.rows.size() != want.rows.size())
            fail("a contact written out keeps its rows", QString::fromUtf8(text));
        for (qsizetype r = 0; r < want.rows.size(); ++r) {
            const QString row = QStringLiteral(" of row %1").arg(r + 1);
            // Text, note and active are compared for every item kind, and each kind's column names
            // label the field in a failure.
            for (int k = 0; k < kItemKinds; ++k) {
                const ItemColumns &col = kItemColumns[size_t(k)];
                expectSame(got.rows[r].items[size_t(k)].text, want.rows[r].items[size_t(k)].text,
                           QLatin1String(col.text) + row, text);
                expectSame(got.rows[r].items[size_t(k)].note, want.rows[r].items[size_t(k)].note,
                           QLatin1String(col.note) + row, text);
                expectSame(got.rows[r].items[size_t(k)].active, want.rows[r].items[size_t(k)].active,
                           QLatin1String(col.active) + row, text);
            }
            expectSame(got.rows[r].icq, want.rows[r].icq, QStringLiteral("icq") + row, text);
            expectSame(got.rows[r].isMain, want.rows[r].isMain, QStringLiteral("isMain") + row, text);
        }
    }
    return 0;
}
