/*
 * Tests BookArchive's ZIP handling. Create packs one member, Extract reads it back with or without
 * a leading header, and ArchiveStart finds where the archive begins after that header. The archive
 * is also checked with the external unzip tool. A table of empty, truncated, altered and
 * mismatched inputs must each throw QvError with a matching reason.
 */
#include "book/BookArchive.h"
#include "platform/Error.h"
#include "support/TempDir.h"

#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// Every third byte comes from a generator seeded with 42, and the rest cycle through the alphabet.
// The content therefore compresses without being trivial, and every call returns the same 200000
// bytes.
QByteArray sampleContent()
{
    QByteArray content;
    QRandomGenerator rng(42);
    for (int i = 0; i < 200000; ++i)
        content.append(char(i % 3 == 0 ? rng.bounded(256) : 'a' + i % 26));
    return content;
}

// A 40-byte header (36 bytes plus 4 zero bytes). ArchiveStart must report exactly this length.
const QByteArray kPrefix = QByteArray("\x05\0\0\0!Quorvel Software Phonebook Book", 36) + QByteArray(4, '\0');

// Sets a member's checksum in both the local header and the central directory, so the
// data inflate fine and only the checksum is wrong.
QByteArray withWrongChecksum(QByteArray archive)
{
    // In the ZIP format, offset 14 of a local file header and offset 16 of a central directory
    // header hold the CRC-32. The argument must therefore start directly with the local header,
    // with no prefix.
    archive[14] = char(archive[14] ^ 0x5A);
    const qsizetype central = archive.indexOf(QByteArray("PK\x01\x02", 4));
    archive[central + 16] = char(archive[central + 16] ^ 0x5A);
    return archive;
}

TEST(BookArchive, RoundTripBehindAHeader)
{
    const QByteArray content = sampleContent();
    const QByteArray archive = BookArchive::Create("data", content);
    EXPECT_LT(archive.size(), content.size()); // deflated
    EXPECT_EQ(BookArchive::ArchiveStart(kPrefix + archive), kPrefix.size());
    EXPECT_EQ(BookArchive::Extract(kPrefix + archive, "data"), content);
    EXPECT_EQ(BookArchive::Extract(archive, "data"), content);
    // An empty member must round-trip to an empty array rather than fail.
    EXPECT_EQ(BookArchive::Extract(kPrefix + BookArchive::Create("data", {}), "data"), QByteArray());
}

TEST(BookArchive, StandardToolsReadIt)
{
    TestDir dir;
    const QByteArray content = sampleContent();
    const QString path = dir.write("a.zip", BookArchive::Create("data", content));
    QProcess unzip;
    // Requires an unzip program on the PATH. A missing or slow tool fails the waitForFinished
    // assertion.
    unzip.start("unzip", {"-t", path});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAll().toStdString();

    unzip.start("unzip", {"-Z", "-v", path});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    const QByteArray info = unzip.readAll();
    EXPECT_TRUE(info.contains("compression method:                             deflated")) << info.toStdString();
    EXPECT_TRUE(info.contains("fast")) << "deflated at the fastest level";
}

TEST(BookArchive, DamagedArchivesAreRefusedWithAReason)
{
    const QByteArray good = kPrefix + BookArchive::Create("data", sampleContent());
    QByteArray flipped = good;
    // One byte well past the header is inverted. The structure stays intact, so only the data
    // check can catch it.
    flipped[kPrefix.size() + 200] = char(flipped[kPrefix.size() + 200] ^ 0xFF);

    const struct
    {
        const char *what;
        QByteArray bytes;
        const char *member;
        const char *reason;
    } cases[] = {
        {"empty", QByteArray(), "data", "no ZIP archive"},
        {"not an archive", QByteArray(5000, 'x'), "data", "no ZIP archive"},
        {"truncated", good.left(good.size() / 2), "data", "no ZIP archive"},
        {"cut end record", good.left(good.size() - 3), "data", "no ZIP archive"},
        {"missing member", good, "other", "no member \"other\""},
        {"wrong checksum", kPrefix + withWrongChecksum(BookArchive::Create("data", sampleContent())), "data",
         "damaged"},
        {"flipped byte in the data", flipped, "data", "damaged"},
    };
    for (const auto &c : cases) {
        try {
            BookArchive::Extract(c.bytes, c.member);
            ADD_FAILURE() << "accepted: " << c.what;
        } catch (const QvError &e) {
            EXPECT_TRUE(e.message().contains(c.reason)) << c.what << ": " << e.what();
        }
    }
}

} // namespace
