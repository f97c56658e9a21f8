/*
 * Keeps a program-wide cache of version blocks copied from files, looked up by name without regard
 * to case. LoadVersionInfo reads a file (mapped when possible), and FindVersionBlock scans it for
 * the UTF-16 key and checks the header and signature around each hit. The cache then stores a
 * copy. FormatFileVersion takes the four version numbers from a cached copy and fills
 * VersionFormat. GetProgramVersionText loads the running program's entry only when it is not
 * cached, and the read counter shows how often a file was really read.
 */
#include "platform/VersionInfo.h"

#include "platform/Error.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/VersionBlock.h"

#include <QFile>
#include <vector>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

QString VersionFormat = QString::fromLatin1(kDefaultVersionFormat);

namespace {

struct CacheEntry
{
    QString fileName;
    std::unique_ptr<TVerData> data;
};

std::vector<CacheEntry> &cache()
{
    static std::vector<CacheEntry> entries;
    return entries;
}

int g_fileReads = 0;

qsizetype findEntry(const QString &fileName)
{
    const auto &entries = cache();
    // A linear scan; the first entry that matches without regard to case wins, and LoadVersionInfo
    // keeps names unique that way.
    for (qsizetype i = 0; i < qsizetype(entries.size()); ++i)
        if (entries[i].fileName.compare(fileName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The key as UTF-16LE, built at run time so the pattern itself is not a second copy of
// the block's key inside the program file.
QByteArray keyPattern()
{
    QByteArray pattern;
    for (const char c : std::string_view("VS_VERSION_INFO")) {
        pattern.append(c);
        pattern.append('\0');
    }
    // The two zero bytes are the UTF-16 terminator, so the pattern is 32 bytes, the size of
    // VersionBlock::key, and a longer key that merely begins the same does not match.
    pattern.append('\0');
    pattern.append('\0');
    return pattern;
}

uint16_t readU16(const char *p)
{
    // Little-endian whatever the host's byte order, as the block is stored.
    return uint16_t(uint8_t(p[0]) | uint8_t(p[1]) << 8);
}

uint32_t readU32(const char *p)
{
    return uint32_t(readU16(p)) | uint32_t(readU16(p + 2)) << 16;
}

} // namespace

QByteArray FindVersionBlock(const QByteArray &bytes)
{
    const QByteArray pattern = keyPattern();
    const std::boyer_moore_horspool_searcher searcher(pattern.begin(), pattern.end());
    auto from = bytes.begin();
    while (true) {
        const auto hit = std::search(from, bytes.end(), searcher);
        if (hit == bytes.end())
            return {};
        const qsizetype keyAt = hit - bytes.begin();
        // The key sits 6 bytes after the block's start: a hit at byte 100 puts the block at 94,
        // which needs 94 + 92 bytes in the file before its header is even read.
        const qsizetype start = keyAt - kVersionKeyOffset;
        if (start >= 0 && start + qsizetype(sizeof(VersionBlock)) <= bytes.size()) {
            const char *p = bytes.constData() + start;
            const uint16_t length = readU16(p);
            const uint16_t valueLength = readU16(p + 2);
            // All of these must hold: a length of at least 92 that stays inside the file, a value
            // length of 52 and the signature 40 bytes in. Otherwise the hit is only a copy of the
            // key's text.
            if (length >= sizeof(VersionBlock) && start + length <= bytes.size() && valueLength == sizeof(FixedFileInfo)
                && readU32(p + kVersionValueOffset) == kFixedFileInfoSignature)
                return bytes.mid(start, length);
        }
        // The search goes on one byte past the rejected hit, so a stray copy of the key before the
        // real block does not hide it.
        from = hit + 1;
    }
}

void LoadVersionInfo(const QString &fileName)
{
    UnloadVersionInfo(fileName);
    QByteArray block;
    QFile file(fileName);
    // Counted even when the file cannot be opened: an unreadable file still caches an empty block
    // and is not read again until reloaded.
    ++g_fileReads;
    if (file.open(QIODevice::ReadOnly)) {
        if (uchar *mapped = file.map(0, file.size())) {
            // The bytes wrap the mapping without copying; the result of mid() may still share
            // them.
            block = FindVersionBlock(QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), file.size()));
            block.detach(); // the mapping goes away with the file
        } else {
            block = FindVersionBlock(file.readAll());
        }
    }
    cache().push_back(CacheEntry{fileName, std::make_unique<TVerData>(block)});
}

QString FormatFileVersion(const QString &fileName)
{
    const qsizetype i = findEntry(fileName);
    if (i < 0)
        return {};
    const QByteArray &block = cache()[i].data->data();
    if (block.size() < qsizetype(sizeof(VersionBlock)))
        return {};
    const char *value = block.constData() + kVersionValueOffset;
    // For fileVersionMS 0x00020003 and fileVersionLS 0x00040005 the numbers passed are 2, 3, 4 and
    // 5.
    const uint32_t ms = readU32(value + offsetof(FixedFileInfo, fileVersionMS));
    const uint32_t ls = readU32(value + offsetof(FixedFileInfo, fileVersionLS));
    try {
        return Format(VersionFormat, {qint64(ms >> 16), qint64(ms & 0xFFFF), qint64(ls >> 16), qint64(ls & 0xFFFF)});
    } catch (const QvError &e) {
        return e.message();
    }
}

QString GetProgramVersionText()
{
    const QString program = Paths::programFilePath();
    if (findEntry(program) < 0)
        LoadVersionInfo(program);
    return FormatFileVersion(program);
}

void UnloadVersionInfo(const QString &fileName)
{
    const qsizetype i = findEntry(fileName);
    if (i >= 0)
        cache().erase(cache().begin() + i);
}

void UnloadAllVersionInfo()
{
    // Each pass removes the front entry, since its own name is the first match findEntry finds.
    while (!cache().empty())
        UnloadVersionInfo(cache().front().fileName);
}

int VersionInfoFileReads()
{
    return g_fileReads;
}
