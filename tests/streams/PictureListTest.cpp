/*
 * Checks the picture list reader and writer against stream bytes built by hand, makes sure
 * malformed or mismatched input is refused with QvError, and checks the graphics the build and the
 * sources provide. The round-trip test writes a list with toBytes, strips the resource wrapper
 * through ResourceWrapper::read, compares the stream after streamOffset with Bytes output byte for
 * byte, then reads it back with fromBytes. The refusal tests feed hand-wrapped streams that each
 * break one rule. The two InstalledGraphics tests only read files, from QV_BUILD_DIR and
 * QV_DATA_SOURCE_DIR.
 */
#include "streams/PictureList.h"
#include "StreamBytes.h"
#include "streams/ObjectStream.h"
#include "streams/ResourceWrapper.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// The smallest thing the size check accepts: signature and IHDR with the size.
QByteArray pngHeader(quint32 width, quint32 height)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The IHDR chunk starts with its 4-byte big-endian data length, 13, followed by its type.
    png += QByteArray("\x00\x00\x00\x0dIHDR", 8);
    char b[4];
    // Width and height are stored big-endian, as PNG stores them.
    qToBigEndian(width, b);
    png.append(b, 4);
    qToBigEndian(height, b);
    png.append(b, 4);
    // These 5 bytes plus the 8 of width and height make the 13 data bytes, so the whole header is
    // 8 + 8 + 8 + 5 = 29 bytes, the length the stream test expects for a bare header.
    png += QByteArray("\x08\x06\x00\x00\x00", 5);
    return png;
}

} // namespace

TEST(PictureList, WritesAndReadsItsOwnPayload)
{
    PictureList list;
    list.name = "ilImages16";
    list.width = list.height = 16;
    // The second picture only gets a suffix, which shows that bytes after the header are carried
    // through unchanged: it is 29 + 4 = 33 bytes long.
    list.pictures = {pngHeader(16, 16), pngHeader(16, 16) + "more"};
    const QByteArray bytes = list.toBytes();

    // The wrapper has to name the TIMAGELIST class, and streamOffset is where the object stream
    // starts inside the written bytes.
    const ResourceWrapper::Header h = ResourceWrapper::read(bytes);
    EXPECT_EQ(h.name, "TIMAGELIST");
    // Expected layout: signature, class and object name as short strings, Width and Height as int8
    // values, then Pictures as a list in which each picture is a 0x0A-tagged value with a 32-bit
    // little-endian length. One zero closes the list, as in the refusal cases, and two more close
    // the object, as the stream lambda below does.
    const QByteArray expectedStream = Bytes()
                                          .raw("TPF0")
                                          .ss("TImageList")
                                          .ss("ilImages16")
                                          .prop("Width")
                                          .int8(16)
                                          .prop("Height")
                                          .int8(16)
                                          .prop("Pictures")
                                          .raw({0x01})
                                          .raw({0x0A})
                                          .i32(29)
                                          .raw(list.pictures[0])
                                          .raw({0x0A})
                                          .i32(33)
                                          .raw(list.pictures[1])
                                          .raw({0x00, 0x00, 0x00});
    // Hex strings with spaces are compared so that a failure shows the differing bytes readably,
    // not as raw text.
    EXPECT_EQ(bytes.mid(h.streamOffset).toHex(' '), expectedStream.toHex(' '));

    // Reading back must give every field that was written, with the pictures equal byte for byte.
    const PictureList read = PictureList::fromBytes(bytes);
    EXPECT_EQ(read.name, list.name);
    EXPECT_EQ(read.width, 16);
    EXPECT_EQ(read.height, 16);
    EXPECT_EQ(read.pictures, list.pictures);
}

// toBytes refuses a picture whose header size differs from the list size, and data that is no PNG
// at all. fromBytes refuses streams with the wrong class, missing properties, mismatched pictures,
// truncation or no wrapper.
TEST(PictureList, RefusesWhatIsNoPictureListOfItsSize)
{
    PictureList wrongSize;
    wrongSize.name = "ilImages24";
    wrongSize.width = wrongSize.height = 24;
    // The first picture fits but the second is 16×16 in a 24 list, so a single mismatch is enough
    // to refuse.
    wrongSize.pictures = {pngHeader(24, 24), pngHeader(16, 16)};
    EXPECT_THROW(wrongSize.toBytes(), QvError);
    wrongSize.pictures = {QByteArray("GIF89a")};
    EXPECT_THROW(wrongSize.toBytes(), QvError);

    // Wraps a hand-made stream under the given class, with object name "il", closing it with the
    // two zero bytes.
    auto stream = [](const QByteArray &cls, const QByteArray &properties) {
        return ResourceWrapper::wrap(
            QStringLiteral("TIMAGELIST"),
            Bytes().raw("TPF0").ss(cls.constData()).ss("il").raw(properties).raw({0x00, 0x00}).data());
    };
    // One well-formed 8×8 picture entry: tag, length 29 and the header, for reuse in the cases.
    const QByteArray one = Bytes().raw({0x0A}).i32(29).raw(pngHeader(8, 8));
    struct Case
    {
        const char *label;
        QByteArray data;
    } cases[] = {
        {"another class",
         stream(
             "TFontDialog",
             Bytes().prop("Width").int8(8).prop("Height").int8(8).prop("Pictures").raw({0x01}).raw(one).raw({0x00}))},
        {"no size", stream("TImageList", Bytes().prop("Pictures").raw({0x01}).raw(one).raw({0x00}))},
        {"no pictures", stream("TImageList", Bytes().prop("Width").int8(8).prop("Height").int8(8))},
        {"picture of another size",
         stream(
             "TImageList",
             Bytes().prop("Width").int8(9).prop("Height").int8(9).prop("Pictures").raw({0x01}).raw(one).raw({0x00}))},
        {"truncated", stream("TImageList", Bytes().prop("Width").int8(8)).left(30)},
        {"no wrapper", QByteArray("TPF0")},
    };
    // The label goes on the failure message, so the case that was not refused can be told apart.
    for (const Case &c : cases)
        EXPECT_THROW(PictureList::fromBytes(c.data), QvError) << c.label;
}

// Every picture list the build writes into its graphics folder has to read back with its name,
// square size and picture count.
TEST(InstalledGraphics, TheBuildMakesEveryPictureList)
{
    struct Expected
    {
        const char *name;
        int size;
        int count;
    } lists[] = {
        {"ilImages16", 16, 6},                       // 0 group, 1 selected group, 2..5 phone, address, e-mail, web
        {"ilImages24", 24, 33},                      // command pictures up to SearchReplace's 32
        {"ilImages32", 32, 6},  {"ilPhones", 32, 2}, // active, inactive
        {"ilAddress", 32, 2},   {"ilE_mail", 32, 2}, {"ilWeb", 32, 2}, {"ilImages20", 20, 4}, // contact form titles
    };
    const QDir graphics(QStringLiteral(QV_BUILD_DIR "/graphics"));
    // Each list sits in "<name>.res"; a read error is caught and reported so the remaining lists
    // are still checked.
    for (const Expected &e : lists) {
        const QString path = graphics.filePath(QString::fromLatin1(e.name) + QStringLiteral(".res"));
        try {
            const PictureList list = PictureList::readFile(path);
            EXPECT_EQ(list.name, QByteArray(e.name));
            EXPECT_EQ(list.width, e.size) << e.name;
            EXPECT_EQ(list.height, e.size) << e.name;
            EXPECT_EQ(list.pictures.size(), e.count) << e.name;
        } catch (const QvError &err) {
            ADD_FAILURE() << err.what();
        }
    }
}

// Each GIF shipped in the source graphics folder has to start with the GIF89a signature and be
// square with the expected size.
TEST(InstalledGraphics, TheGifPicturesShip)
{
    struct Expected
    {
        const char *file;
        int size;
    } gifs[] = {
        {"phonebookpro.gif", 64},  {"imgLogo100.gif", 48},      {"imgSubscriber100.gif", 48}, {"imgPhone100.gif", 32},
        {"imgAddress100.gif", 32}, {"imgEmail100.gif", 32},     {"imgWeb100.gif", 32},        {"imgICQ100.gif", 32},
        {"imgLogo80.gif", 38},     {"imgSubscriber80.gif", 38}, {"imgPhone80.gif", 25},       {"imgICQ80.gif", 25},
    };
    for (const Expected &g : gifs) {
        QFile f(QStringLiteral(QV_DATA_SOURCE_DIR "/graphics/") + QLatin1String(g.file));
        // ASSERT ends the whole test at the first file that cannot be opened or is shorter than 10
        // bytes.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << g.file;
        const QByteArray head = f.read(10);
        ASSERT_EQ(head.size(), 10) << g.file;
        EXPECT_EQ(head.left(6), "GIF89a") << g.file;
        // Width and height are 16-bit little-endian values at offsets 6 and 8, right after the
        // 6-byte signature.
        EXPECT_EQ(qFromLittleEndian<quint16>(head.constData() + 6), g.size) << g.file;
        EXPECT_EQ(qFromLittleEndian<quint16>(head.constData() + 8), g.size) << g.file;
    }
}
