/*
 * Tests the object stream layer: ObjectWriter's encoding of each value kind, ObjectReader's
 * reading and skipping of every kind, and ResourceWrapper's header. Three helpers carry the work.
 * written runs a writer callback into a fresh buffer. walk reads a stream the way a reader that
 * uses no property would. failureKind returns the kind of StreamError a call throws. Read errors
 * fall into two kinds: ReadError for data that ends too soon or a length past the data, and
 * InvalidFormat for a bad signature, an unknown kind or a value of the wrong kind. kEveryKind
 * holds one sample of each value kind and is reused for the skipping and truncation tests.
 */
#include "streams/ObjectStream.h"
#include "StreamBytes.h"
#include "streams/ResourceWrapper.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

QByteArray written(const std::function<void(ObjectWriter &)> &write)
{
    QByteArray out;
    ObjectWriter w(out);
    write(w);
    return out;
}

// Walks a whole object stream the way a reader that uses no property does.
void walk(QByteArrayView data)
{
    ObjectReader r(data);
    r.readSignature();
    r.readObjectHeader();
    // The child list follows the terminator of the property list, so properties must be skipped
    // first.
    r.skipProperties();
    r.skipChildren();
}

// Returns a value outside the kinds the tests expect when nothing is thrown, so the caller's
// comparison fails as well.
StreamError::Kind failureKind(const std::function<void()> &f)
{
    try {
        f();
    } catch (const StreamError &e) {
        return e.kind();
    }
    ADD_FAILURE() << "no StreamError";
    return StreamError::Kind(-1);
}

} // namespace

struct IntegerCase
{
    qint32 value;
    QByteArray bytes;
};

// Lets gtest print the integer in failure messages instead of the raw bytes of the struct.
void PrintTo(const IntegerCase &c, std::ostream *os)
{
    *os << c.value;
}

class IntegerWidth : public testing::TestWithParam<IntegerCase>
{};

// The writer picks the narrowest of the 8-, 16- and 32-bit forms that holds the value, with
// little-endian bytes: 127 fits in one byte, 128 needs two, and -129 is 0xFF7F, written 7F FF.
TEST_P(IntegerWidth, TakesTheNarrowestKindAndReadsBack)
{
    const IntegerCase &c = GetParam();
    const QByteArray out = written([&](ObjectWriter &w) { w.writeInteger(c.value); });
    EXPECT_EQ(out.toHex(' '), c.bytes.toHex(' '));
    ObjectReader r(out);
    EXPECT_EQ(r.readInteger32(), c.value);
    EXPECT_TRUE(r.atEnd());
}

INSTANTIATE_TEST_SUITE_P(Kinds, IntegerWidth,
                         testing::Values(IntegerCase{0, Bytes().raw({0x02, 0x00})},
                                         IntegerCase{127, Bytes().raw({0x02, 0x7F})},
                                         IntegerCase{-128, Bytes().raw({0x02, 0x80})},
                                         IntegerCase{128, Bytes().raw({0x03, 0x80, 0x00})},
                                         IntegerCase{-129, Bytes().raw({0x03, 0x7F, 0xFF})},
                                         IntegerCase{32767, Bytes().raw({0x03, 0xFF, 0x7F})},
                                         IntegerCase{-32768, Bytes().raw({0x03, 0x00, 0x80})},
                                         IntegerCase{32768, Bytes().raw({0x04, 0x00, 0x80, 0x00, 0x00})},
                                         IntegerCase{-32769, Bytes().raw({0x04, 0xFF, 0x7F, 0xFF, 0xFF})},
                                         IntegerCase{INT32_MIN, Bytes().raw({0x04, 0x00, 0x00, 0x00, 0x80})}));

TEST(ObjectWriter, StringsSetsIdentifiersAndReferences)
{
    const QByteArray a255(255, 'a');
    const QByteArray a256(256, 'a');
    // Strings up to 255 bytes take the short form with a length byte, and longer ones a 4-byte
    // length. Text is stored as UTF-8, so "Ä" takes two bytes. A reference to another owner is
    // written as one identifier "owner.name".
    struct Case
    {
        const char *label;
        std::function<void(ObjectWriter &)> write;
        QByteArray expected;
    } cases[] = {
        {"empty string", [](ObjectWriter &w) { w.writeString(QString()); }, Bytes().raw({0x06, 0x00})},
        {"255 bytes stay a short string", [&](ObjectWriter &w) { w.writeString(QString::fromLatin1(a255)); },
         Bytes().raw({0x06, 0xFF}).raw(a255)},
        {"256 bytes become a long string", [&](ObjectWriter &w) { w.writeString(QString::fromLatin1(a256)); },
         Bytes().raw({0x0C}).i32(256).raw(a256)},
        {"text in the code page (UTF-8)", [](ObjectWriter &w) { w.writeString(QStringLiteral("Ä")); },
         Bytes().raw({0x06, 0x02, 0xC3, 0x84})},
        {"empty set", [](ObjectWriter &w) { w.writeSet({}); }, Bytes().raw({0x0B, 0x00})},
        {"set",
         [](ObjectWriter &w) {
             w.writeSet({"fsBold", "fsUnderline"});
         },
         Bytes().raw({0x0B}).ss("fsBold").ss("fsUnderline").raw({0x00})},
        {"booleans", [](ObjectWriter &w) { w.writeBool(false), w.writeBool(true); }, Bytes().raw({0x08, 0x09})},
        {"nil", [](ObjectWriter &w) { w.writeNil(); }, Bytes().raw({0x0D})},
        {"byte block", [](ObjectWriter &w) { w.writeBinary("xy"); }, Bytes().raw({0x0A}).i32(2).raw("xy")},
        {"reference in the same owner", [](ObjectWriter &w) { w.writeReference("pmGroups"); },
         Bytes().ident("pmGroups")},
        {"reference to another owner", [](ObjectWriter &w) { w.writeReference("ilImages16", "frmMain"); },
         Bytes().ident("frmMain.ilImages16")},
        {"list", [](ObjectWriter &w) { w.beginList(), w.writeInteger(1), w.endList(); },
         Bytes().raw({0x01, 0x02, 0x01, 0x00})},
        {"object without prefix",
         [](ObjectWriter &w) {
             w.writeSignature();
             w.beginObject("TThing", "thing");
             w.writeIdentProperty("Align", "alClient");
             w.endProperties();
             w.endChildren();
         },
         Bytes().raw("TPF0").ss("TThing").ss("thing").prop("Align").ident("alClient").raw({0x00, 0x00})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(written(c.write).toHex(' '), c.expected.toHex(' ')) << c.label;
}

TEST(ObjectWriter, RefusesNamesTooLongForAShortString)
{
    QByteArray out;
    ObjectWriter w(out);
    // Names must fit a short string, so 256 bytes and the empty name are both refused with
    // QvError.
    EXPECT_THROW(w.writeName(QByteArray(256, 'n')), QvError);
    EXPECT_THROW(w.writeIdent(QByteArray(256, 'n')), QvError);
    EXPECT_THROW(w.writeName(""), QvError);
}

TEST(ObjectReader, ReadsStringsOfEveryKind)
{
    const QByteArray data = Bytes()
                                .raw({0x06})
                                .ss("short")
                                .raw({0x0C})
                                .i32(4)
                                .raw("long")
                                .raw({0x12})
                                .i32(2)
                                .wide(QStringLiteral("Жж"))
                                .raw({0x14})
                                .i32(2)
                                .raw({0xC3, 0x84})
                                .raw({0x06, 0x05, 0xC4, 'r', 'g', 'e', 'r'}); // Latin-1 from an old file
    // The wide form counts UTF-16 units (2 for "Жж"). A short string that is not valid UTF-8 falls
    // back to Latin-1, so 0xC4 reads as Ä.
    ObjectReader r(data);
    EXPECT_EQ(r.readString(), QStringLiteral("short"));
    EXPECT_EQ(r.readString(), QStringLiteral("long"));
    EXPECT_EQ(r.readString(), QStringLiteral("Жж"));
    EXPECT_EQ(r.readString(), QStringLiteral("Ä"));
    EXPECT_EQ(r.readString(), QStringLiteral("Ärger"));
    EXPECT_TRUE(r.atEnd());
}

TEST(ObjectReader, ReadsTheOptionalPrefixAndIgnoresIt)
{
    // The prefix byte before the class name carries the flags; flags 3 include the bit 2 that
    // makes an integer child position (here 5) follow, while flags 1 in the second stream have no
    // position.
    const QByteArray data = Bytes().raw("TPF0").raw({0xF3, 0x02, 0x05}).ss("TThing").ss("a").raw({0, 0});
    ObjectReader r(data);
    r.readSignature();
    const ObjectHeader h = r.readObjectHeader();
    EXPECT_EQ(h.flags, 3);
    ASSERT_TRUE(h.childPosition.has_value());
    EXPECT_EQ(*h.childPosition, 5);
    EXPECT_EQ(h.className, "TThing");
    EXPECT_EQ(h.objectName, "a");

    const QByteArray noPosition = Bytes().raw("TPF0").raw({0xF1}).ss("TThing").ss("").raw({0, 0});
    ObjectReader r2(noPosition);
    r2.readSignature();
    EXPECT_FALSE(r2.readObjectHeader().childPosition.has_value());
}

// Every value kind, as a property the reader does not use, followed by one it does.
struct SkipCase
{
    const char *label;
    QByteArray value;
};

// Each entry is a complete value starting with its kind byte; the nested lists and nested
// collections check that skipValue tracks their nesting.
const SkipCase kEveryKind[] = {
    {"list", Bytes().raw({0x01, 0x02, 0x05}).raw({0x06}).ss("x").raw({0x00})},
    {"nested lists", Bytes().raw({0x01, 0x01, 0x02, 0x01, 0x00, 0x01, 0x00, 0x00})},
    {"8-bit integer", Bytes().raw({0x02, 0xFF})},
    {"16-bit integer", Bytes().raw({0x03, 0x01, 0x02})},
    {"32-bit integer", Bytes().raw({0x04}).i32(-5)},
    {"extended float", Bytes().raw({0x05}).raw(QByteArray(10, '\x3F'))},
    {"string", Bytes().raw({0x06}).ss("text")},
    {"identifier", Bytes().ident("alClient")},
    {"false", Bytes().raw({0x08})},
    {"true", Bytes().raw({0x09})},
    {"byte block", Bytes().raw({0x0A}).i32(3).raw("abc")},
    {"set", Bytes().raw({0x0B}).ss("fsBold").ss("fsItalic").raw({0x00})},
    {"empty set", Bytes().raw({0x0B, 0x00})},
    {"long string", Bytes().raw({0x0C}).i32(2).raw("ab")},
    {"nil", Bytes().raw({0x0D})},
    {"collection", Bytes()
                       .raw({0x0E})
                       .raw({0x01})
                       .prop("Caption")
                       .raw({0x06})
                       .ss("a")
                       .raw({0x00}) // item without index
                       .raw({0x02, 0x05, 0x01})
                       .prop("Width")
                       .raw({0x03, 0x10, 0x00})
                       .raw({0x00}) // item with index
                       .raw({0x04})
                       .i32(70000)
                       .raw({0x01})
                       .prop("Sub")
                       .raw({0x0E, 0x01, 0x00, 0x00})
                       .raw({0x00})
                       .raw({0x00})},
    {"empty collection", Bytes().raw({0x0E, 0x00})},
    {"single float", Bytes().raw({0x0F}).i32(0x3F800000)},
    {"currency", Bytes().raw({0x10}).i32(1).i32(0)},
    {"date", Bytes().raw({0x11}).i32(0).i32(0x40E00000)},
    {"wide string", Bytes().raw({0x12}).i32(2).wide(QStringLiteral("ok"))},
    {"64-bit integer", Bytes().raw({0x13}).i32(1).i32(0)},
    {"UTF-8 string", Bytes().raw({0x14}).i32(2).raw({0xC3, 0x84})},
    {"double float", Bytes().raw({0x15}).i32(0).i32(0x3FF00000)},
};

// The known After = 42 property follows the skipped value, so a wrong skip shows up as a wrong
// name or value rather than passing unnoticed.
QByteArray streamWithUnused(const QByteArray &value)
{
    return Bytes().raw("TPF0").ss("TThing").ss("thing").prop("Unused").raw(value).prop("After").int8(42).raw(
        {0x00, 0x00});
}

TEST(ObjectReader, SkipsUnusedPropertiesOfEveryKind)
{
    for (const SkipCase &c : kEveryKind) {
        const QByteArray data = streamWithUnused(c.value);
        ObjectReader r(data);
        QByteArray name;
        // Catching per case reports the failing kind by its label and lets the loop go on to the
        // next.
        try {
            r.readSignature();
            r.readObjectHeader();
            ASSERT_TRUE(r.readPropertyName(name));
            EXPECT_EQ(name, "Unused");
            r.skipValue();
            ASSERT_TRUE(r.readPropertyName(name)) << c.label;
            EXPECT_EQ(name, "After") << c.label;
            EXPECT_EQ(r.readInteger32(), 42) << c.label;
            EXPECT_FALSE(r.readPropertyName(name)) << c.label;
            r.skipChildren();
            EXPECT_TRUE(r.atEnd()) << c.label;
        } catch (const StreamError &e) {
            ADD_FAILURE() << c.label << ": " << e.what();
        }
    }
}

TEST(ObjectReader, AStreamEndingInsideARecordIsAReadError)
{
    // All kinds in one stream, with a child object; every shorter prefix must fail
    // cleanly (ASan in the fuzz build watches for reads past the buffer).
    Bytes all;
    all.raw("TPF0").ss("TThing").ss("thing");
    int n = 0;
    for (const SkipCase &c : kEveryKind)
        all.prop(QByteArray("P" + QByteArray::number(n++)).constData()).raw(c.value);
    // The first zero ends the outer property list; the one after the child ends the child list.
    all.raw({0x00});
    all.ss("TChild").ss("child").prop("Tag").int8(1).raw({0x00, 0x00});
    all.raw({0x00});
    const QByteArray data = all;
    ASSERT_NO_THROW(walk(data));

    for (qsizetype length = 0; length < data.size(); ++length) {
        // Prefixes shorter than the 4-byte signature count as a bad format; every longer one ends
        // inside a record and is a read error.
        const StreamError::Kind expected = length < 4 ? StreamError::InvalidFormat : StreamError::ReadError;
        EXPECT_EQ(failureKind([&] { walk(QByteArrayView(data).first(length)); }), expected) << "length " << length;
    }
}

TEST(ObjectReader, LengthsBeyondTheDataAreReadErrors)
{
    const QByteArray values[] = {
        Bytes().raw({0x0A}).i32(-1).raw("abc"), Bytes().raw({0x0C}).i32(0x7FFFFFFF),
        Bytes().raw({0x12}).i32(-1).raw("ab"),  Bytes().raw({0x14}).i32(100).raw("ab"),
        Bytes().raw({0x06, 0x10}).raw("short"),
    };
    for (const QByteArray &v : values) {
        // 4 + 7 + 6 + 7 is the signature, "TThing", "thing" and "Unused" with their length bytes
        // (24 in all), so the cut keeps the value and drops the After property.
        const QByteArray data = streamWithUnused(v).first(4 + 7 + 6 + 7 + v.size()); // cut after the value
        EXPECT_EQ(failureKind([&] { walk(data); }), StreamError::ReadError) << v.toHex(' ').constData();
    }
    const QByteArray negative = Bytes().raw({0x0A}).i32(-1).raw("abc").data(); // the reader only views it
    ObjectReader r(negative);
    EXPECT_EQ(failureKind([&] { r.readBinary(); }), StreamError::ReadError);
}

// 0x16 is one past the highest kind in kEveryKind; in the second stream a collection is followed
// by a byte it does not accept.
TEST(ObjectReader, UnknownKindsAndWrongKindsAreInvalidFormat)
{
    EXPECT_EQ(failureKind([] { walk(streamWithUnused(Bytes().raw({0x16}))); }), StreamError::InvalidFormat);
    EXPECT_EQ(failureKind([] { walk(streamWithUnused(Bytes().raw({0x0E, 0x06}))); }), StreamError::InvalidFormat);
    EXPECT_EQ(failureKind([] {
                  // The zero byte after the signature gives an empty class name.
                  walk(Bytes().raw("TPF0").raw({0x00, 0x00, 0x00, 0x00}).data());
              }),
              StreamError::InvalidFormat); // no class name
    struct Case
    {
        const char *label;
        QByteArray value;
        std::function<void(ObjectReader &)> read;
    } cases[] = {
        {"string as integer", Bytes().raw({0x06}).ss("1"), [](ObjectReader &r) { r.readInteger(); }},
        {"integer as string", Bytes().int8(1), [](ObjectReader &r) { r.readString(); }},
        {"string as identifier", Bytes().raw({0x06}).ss("a"), [](ObjectReader &r) { r.readIdent(); }},
        {"nil as boolean", Bytes().raw({0x0D}), [](ObjectReader &r) { r.readBool(); }},
        {"integer as set", Bytes().int8(1), [](ObjectReader &r) { r.readSet(); }},
        {"set as byte block", Bytes().raw({0x0B, 0x00}), [](ObjectReader &r) { r.readBinary(); }},
        {"64-bit beyond 32", Bytes().raw({0x13}).i32(0).i32(1), [](ObjectReader &r) { r.readInteger32(); }},
    };
    for (const Case &c : cases) {
        ObjectReader r(c.value);
        EXPECT_EQ(failureKind([&] { c.read(r); }), StreamError::InvalidFormat) << c.label;
        // A value of the wrong kind is not consumed, so the position stays 0 and the error offset
        // points at that value.
        EXPECT_EQ(r.position(), 0) << c.label << ": the offset names the bad value";
    }
}

TEST(ObjectReader, BadSignatureIsInvalidFormatAndNamesTheSource)
{
    const QByteArray data = Bytes().raw("TPF1").ss("TThing").ss("").raw({0, 0});
    // The name passed to the constructor is the source named in error messages.
    ObjectReader r(data, QStringLiteral("gridfont.settings"));
    try {
        r.readSignature();
        FAIL() << "accepted a wrong signature";
    } catch (const StreamError &e) {
        EXPECT_EQ(e.kind(), StreamError::InvalidFormat);
        EXPECT_TRUE(e.message().contains(QStringLiteral("gridfont.settings"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("offset 0"))) << e.what();
    }
}

TEST(ObjectReader, DeepNestingIsSkippedWithoutRecursion)
{
    constexpr int depth = 200000;
    // 200000 list starts followed by as many list ends.
    const QByteArray lists = QByteArray(depth, '\x01') + QByteArray(depth, '\x00');
    EXPECT_NO_THROW(walk(streamWithUnused(lists)));

    // Child objects nested as deep: each opens its own child list.
    QByteArray children;
    for (int i = 0; i < depth; ++i)
        children += Bytes().ss("T").ss("").raw({0x00}).data();
    children += QByteArray(depth + 1, '\x00');
    const QByteArray data = Bytes().raw("TPF0").ss("TThing").ss("").raw({0x00}).raw(children);
    EXPECT_NO_THROW(walk(data));
}

TEST(ResourceWrapper, WritesTheHeaderAndFillsInTheLength)
{
    // begin returns the offset of the length field, and end fills it with the bytes written since
    // the header: 11 for "TPF0-stream".
    QByteArray out = "prefix";
    const qsizetype field = ResourceWrapper::begin(out, QStringLiteral("tFontDialog"));
    out.append("TPF0-stream");
    ResourceWrapper::end(out, field);
    const QByteArray expected = Bytes()
                                    .raw("prefix")
                                    .raw({0xFF, 0x0A, 0x00})
                                    .raw("TFONTDIALOG")
                                    .raw({0x00, 0x30, 0x10})
                                    .i32(11)
                                    .raw("TPF0-stream");
    EXPECT_EQ(out.toHex(' '), expected.toHex(' '));

    const QByteArray longName = ResourceWrapper::wrap(QString(70, QLatin1Char('n')), "");
    // A name longer than 63 characters is cut to 63 and followed by its zero byte at offset 3.
    EXPECT_EQ(longName.mid(3, 64), QByteArray(63, 'N') + '\0');
}

TEST(ResourceWrapper, ReadsAndChecksTheHeader)
{
    const QByteArray good = ResourceWrapper::wrap(QStringLiteral("TTREEVIEW"), "TPF0");
    const ResourceWrapper::Header h = ResourceWrapper::read(good);
    EXPECT_EQ(h.name, "TTREEVIEW");
    // The 3 header bytes, the 9-byte name, its zero byte, 2 more bytes and the 4-byte length add
    // up to 19.
    EXPECT_EQ(h.streamOffset, 19);
    EXPECT_EQ(good.mid(h.streamOffset), "TPF0");

    // The length field is not trusted: a wrong one does not matter.
    QByteArray wrongLength = good;
    // Offset 15 is the first byte of the length field, which runs from 15 to 18.
    wrongLength[15] = char(0x7F);
    EXPECT_EQ(ResourceWrapper::read(wrongLength).streamOffset, 19);

    struct Case
    {
        const char *label;
        QByteArray data;
        StreamError::Kind kind;
    } cases[] = {
        {"empty", QByteArray(), StreamError::InvalidFormat},
        {"bare stream", "TPF0\x06TThing", StreamError::InvalidFormat},
        {"wrong first byte", Bytes().raw({0xFE, 0x0A, 0x00}).raw("N").raw({0, 0x30, 0x10}).i32(0),
         StreamError::InvalidFormat},
        {"wrong type", Bytes().raw({0xFF, 0x0B, 0x00}).raw("N").raw({0, 0x30, 0x10}).i32(0),
         StreamError::InvalidFormat},
        {"wrong type high byte", Bytes().raw({0xFF, 0x0A, 0x01}).raw("N").raw({0, 0x30, 0x10}).i32(0),
         StreamError::InvalidFormat},
        {"name without end in 79 bytes", Bytes().raw({0xFF, 0x0A, 0x00}).raw(QByteArray(90, 'N')),
         StreamError::InvalidFormat},
        {"ends inside the name", Bytes().raw({0xFF, 0x0A, 0x00}).raw("NAM"), StreamError::ReadError},
        {"ends inside the length", Bytes().raw({0xFF, 0x0A, 0x00}).raw("N").raw({0, 0x30, 0x10, 0x00}),
         StreamError::ReadError},
        {"two bytes", Bytes().raw({0xFF, 0x0A}), StreamError::ReadError},
    };
    // Bytes that cannot be a header are a bad format; a header cut short is a read error.
    for (const Case &c : cases)
        EXPECT_EQ(failureKind([&] { ResourceWrapper::read(c.data); }), c.kind) << c.label;
}
