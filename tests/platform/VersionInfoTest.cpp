/*
 * Tests for reading a file's version from a version block buried among other bytes, and for
 * formatting it through the VersionFormat pattern. Each test writes a file, loads it into a cache
 * with LoadVersionInfo, then reads the text back with FormatFileVersion. The text is empty for
 * files without a block, files never loaded and files unloaded again. TearDown empties the cache
 * and resets VersionFormat to its default so cases do not leak into each other. The running
 * program's own version is read from disk once and then served from memory.
 */
#include "platform/VersionInfo.h"
#include "platform/Paths.h"
#include "platform/VersionBlock.h"
#include "support/TempDir.h"

#include <QFile>
#include <QRegularExpression>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// A file of junk with a version block for 1.5.2.128 somewhere inside.
QByteArray fileWithVersion(uint16_t major, uint16_t minor, uint16_t release, uint16_t build)
{
    // Zero-initialised so every field not set below stays zero.
    VersionBlock block{};
    block.length = sizeof(VersionBlock);
    block.valueLength = sizeof(FixedFileInfo);
    const char16_t key[] = u"VS_VERSION_INFO";
    std::memcpy(block.key, key, sizeof(key));
    block.value.signature = kFixedFileInfoSignature;
    // The four parts are packed two per 32-bit word, high half first: 1, 5, 2, 128 gives
    // 0x00010005 and 0x00020080.
    block.value.fileVersionMS = uint32_t(major) << 16 | minor;
    block.value.fileVersionLS = uint32_t(release) << 16 | build;
    block.value.productVersionMS = 0x00090009; // never shown

    QByteArray bytes(1000, 'x');
    // A decoy: the key without a valid block after it must be passed over.
    bytes.append(reinterpret_cast<const char *>(key), sizeof(key));
    // Zeros after the lone key mean no valid block follows it, so only the block appended next can
    // be taken.
    bytes.append(QByteArray(100, '\0'));
    bytes.append(reinterpret_cast<const char *>(&block), sizeof(block));
    bytes.append(QByteArray(500, 'y'));
    return bytes;
}

class VersionInfo : public ::testing::Test
{
protected:
    void TearDown() override
    {
        UnloadAllVersionInfo();
        VersionFormat = QString::fromLatin1(kDefaultVersionFormat);
    }
};

TEST_F(VersionInfo, FileVersionFormattedFromTheBlock)
{
    TestDir dir;
    const QString path = dir.write("program", fileWithVersion(1, 5, 2, 128));
    LoadVersionInfo(path);
    EXPECT_EQ(FormatFileVersion(path), "1.5.2 build 128");
    // The %n:d fields take the four parts in order, the same way the default pattern yields 1.5.2
    // build 128.
    VersionFormat = "Version %0:d.%1:d.%2:d build %3:d";
    EXPECT_EQ(FormatFileVersion(path), "Version 1.5.2 build 128");
    // The cache ignores letter case in the name.
    EXPECT_EQ(FormatFileVersion(path.toUpper()), "Version 1.5.2 build 128");
}

TEST_F(VersionInfo, NoBlockOrNotCachedGivesEmptyText)
{
    TestDir dir;
    const QString plain = dir.write("plain", QByteArray(4096, 'z'));
    LoadVersionInfo(plain);
    EXPECT_EQ(FormatFileVersion(plain), "");
    EXPECT_EQ(FormatFileVersion(dir.file("never loaded")), "");
    // Loading a missing file must neither throw nor leave an entry that formats to text.
    LoadVersionInfo(dir.file("missing file"));
    EXPECT_EQ(FormatFileVersion(dir.file("missing file")), "");
}

TEST_F(VersionInfo, UnloadForgetsTheEntry)
{
    TestDir dir;
    const QString path = dir.write("program", fileWithVersion(2, 0, 0, 7));
    LoadVersionInfo(path);
    UnloadVersionInfo(path);
    EXPECT_EQ(FormatFileVersion(path), "");
}

TEST_F(VersionInfo, RunningProgramReadOnceAndCarriesTheProjectVersion)
{
    // Counts file reads so the second call can be shown to come from memory.
    const int before = VersionInfoFileReads();
    const QString first = GetProgramVersionText();
    const QString second = GetProgramVersionText();
    EXPECT_EQ(VersionInfoFileReads(), before + 1);
    EXPECT_EQ(first, second);
    // The text must fit the default major.minor.release build n form.
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+ build \\d+$").match(first).hasMatch()) << first.toStdString();
}

} // namespace
