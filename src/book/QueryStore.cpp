#include "book/QueryStore.h"

#include "platform/Ascii.h"
#include "platform/Error.h"
#include "platform/LargeMemory.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>
#include <utility>

// --- Memory regions ---------------------------------------------------------------------------
//
// The rows take memory in regions that grow as the rows do (see LargeMemory for how the
// large ones are mapped). Nothing is freed before the store is cleared.

class CellStore::Regions
{
public:
    Regions() = default;
    Regions(const Regions &) = delete;
    Regions &operator=(const Regions &) = delete;
    ~Regions()
    {
        for (const Region &r : m_regions)
            LargeMemory::give(r.base, r.size);
    }

    // Room for bytes, aligned for any cell.
    void *take(size_t bytes)
    {
        bytes = (bytes + kAlign - 1) & ~(kAlign - 1);
        if (m_regions.empty() || m_regions.back().size - m_regions.back().used < bytes) {
            const size_t size = std::max(bytes, m_next);
            m_next = std::min(m_next * 2, kLargest);
            m_regions.push_back(Region{static_cast<char *>(LargeMemory::take(size)), size});
        }
        Region &r = m_regions.back();
        void *at = r.base + r.used;
        r.used += bytes;
        return at;
    }

private:
    static constexpr size_t kAlign = 16;
    // Regions stop doubling at this size; the rows take one after another of it beyond.
    static constexpr size_t kLargest = size_t(32) << 20;

    struct Region
    {
        char *base = nullptr;
        size_t size = 0;
        size_t used = 0;
    };

    std::vector<Region> m_regions;
    size_t m_next = size_t(64) << 10;
};

// --- The text arena ---------------------------------------------------------------------------
//
// Texts are written one after another into large chunks, each behind its head (see
// CellStore::textAt); a cell keeps the place of the head. Chunks never move, so the places
// stay valid until the store is cleared. Nothing is freed one by one: a text replaced by
// an edit stays until the rows are read again.

class CellStore::Arena
{
public:
    Arena() : m_decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless) {}

    // Room for a head and bytes of characters; nothing is kept until commit. Returns
    // where the head may go.
    uchar *reserve(qsizetype bytes)
    {
        if (bytes > qsizetype(std::numeric_limits<qint32>::max()))
            throw QvError(QStringLiteral("A text of %1 bytes is too long to keep.").arg(bytes));
        const qsizetype need = bytes + kLongHead + 1; // 1: aligning UTF-16
        if (m_open >= 0 && m_chunks[size_t(m_open)].size - m_chunks[size_t(m_open)].used >= need) {
            m_reserved = m_open;
        } else if (need > kChunk / 8) {
            m_reserved = fresh(need); // a long text gets a chunk of its own
        } else {
            m_open = m_reserved = fresh(kChunk);
        }
        Chunk &c = m_chunks[size_t(m_reserved)];
        return c.data + c.used;
    }

    // Writes the head of a text of length characters at the reserved place; returns the
    // head and where the characters go.
    static std::pair<uchar *, uchar *> head(uchar *at, qsizetype length, bool wide)
    {
        const quint32 number = quint32(length) << 1 | (wide ? 1 : 0);
        const qsizetype size = number < 0x80 ? 1 : kLongHead;
        if (wide && (reinterpret_cast<quintptr>(at) + size) % 2)
            ++at;
        if (size == 1) {
            at[0] = uchar(number);
        } else {
            at[0] = 0x80;
            std::memcpy(at + 1, &number, sizeof number);
        }
        return {at, at + size};
    }

    // Keeps what was written at the reserved place, up to end.
    Placed commit(const uchar *head, const uchar *end)
    {
        Chunk &c = m_chunks[size_t(m_reserved)];
        c.used = end - c.data;
        return {head, size_t(m_reserved), c.data};
    }

    // Writes a text at a reserved place: one byte a character when it allows. Returns
    // the head and the end.
    std::pair<uchar *, uchar *> write(CellText text)
    {
        if (!text.isWide() || fitsLatin1(text.utf16())) {
            uchar *at = reserve(text.size());
            const auto [h, chars] = head(at, text.size(), false);
            if (text.isWide())
                std::transform(text.utf16().utf16(), text.utf16().utf16() + text.size(), chars,
                               [](char16_t c) { return uchar(c); });
            else if (text.size())
                std::memcpy(chars, text.data(), size_t(text.size()));
            return {h, chars + text.size()};
        }
        uchar *at = reserve(2 * text.size());
        const auto [h, chars] = head(at, text.size(), true);
        std::memcpy(chars, text.data(), 2 * size_t(text.size()));
        return {h, chars + 2 * text.size()};
    }

    // The same for UTF-8 as SQLite gives it. Most of a book is ASCII, which is copied as
    // it stands; anything else goes through the decoder, and is narrowed again when every
    // character fits in a byte.
    std::pair<uchar *, uchar *> writeUtf8(const char *data, qsizetype size)
    {
        uchar *at = reserve(size);
        const auto [h, chars] = head(at, size, false);
        // Copied as if ASCII, then checked, eight bytes at a time: the usual case.
        if (size)
            std::memcpy(chars, data, size_t(size));
        if (isAscii(QByteArrayView(data, size)))
            return {h, chars + size};
        // Accented Latin letters are the next most usual: two bytes, C2 or C3 and one
        // continuation byte, each a character up to U+00FF. They are decoded here straight
        // to one byte a character, as the decoder would decode them.
        const uchar *bytes = reinterpret_cast<const uchar *>(data);
        qsizetype narrow = 0;
        qsizetype i = 0;
        while (i < size) {
            const uchar b = bytes[i];
            if (b < 0x80) {
                chars[narrow++] = b;
                ++i;
            } else if ((b == 0xc2 || b == 0xc3) && i + 1 < size && (bytes[i + 1] & 0xc0) == 0x80) {
                chars[narrow++] = uchar(((b & 0x03) << 6) | (bytes[i + 1] & 0x3f));
                i += 2;
            } else {
                break;
            }
        }
        if (i == size) {
            // Fewer characters than bytes: the head is written again for the length, in
            // the same place or fewer bytes, and the characters moved up behind it.
            const auto [h2, chars2] = head(at, narrow, false);
            if (chars2 != chars)
                std::memmove(chars2, chars, size_t(narrow));
            return {h2, chars2 + narrow};
        }
        // A UTF-8 byte never gives more than one UTF-16 unit, also when malformed.
        m_decoded.resize(size_t(size));
        QChar *end = m_decoder.appendToBuffer(reinterpret_cast<QChar *>(m_decoded.data()), QByteArrayView(data, size));
        const qsizetype length = reinterpret_cast<char16_t *>(end) - m_decoded.data();
        return write(QStringView(m_decoded.data(), length));
    }

    static bool fitsLatin1(QStringView text)
    {
        char16_t high = 0;
        for (const char16_t c : std::span(text.utf16(), size_t(text.size())))
            high |= c;
        return high < 0x100;
    }

private:
    static constexpr qsizetype kLongHead = CellStore::kLongHead;
    static constexpr qsizetype kChunk = qsizetype(1) << kPlaceBits; // bytes: 256 KiB

    struct Chunk
    {
        uchar *data;
        qsizetype size;
        qsizetype used = 0;
    };

    // A chunk of at least size bytes at the end of the list. A chunk that was reserved
    // and not kept (a long text equal to the one above it) is used again.
    qsizetype fresh(qsizetype size)
    {
        const qsizetype last = qsizetype(m_chunks.size()) - 1;
        if (last >= 0 && last != m_open && m_chunks.back().used == 0) {
            if (m_chunks.back().size < size)
                m_chunks.back() = Chunk{allocate(size), size};
        } else {
            m_chunks.push_back(Chunk{allocate(size), size});
        }
        return qsizetype(m_chunks.size()) - 1;
    }

    uchar *allocate(qsizetype bytes) { return static_cast<uchar *>(m_regions.take(size_t(bytes))); }

public:
    // Memory for the cells of the store's blocks too, so they share its regions.
    Regions &regions() { return m_regions; }

private:
    Regions m_regions;
    // Chunks are only added, and their data never moves when the list grows.
    std::vector<Chunk> m_chunks;
    qsizetype m_open = -1;     // where short texts go
    qsizetype m_reserved = -1; // the chunk of the last reserve
    QStringDecoder m_decoder;
    std::vector<char16_t> m_decoded;
};

// --- Cells -------------------------------------------------------------------------------------

QVariant CellView::toVariant() const
{
    switch (kind) {
    case CellKind::Null:
        return {};
    case CellKind::Integer:
        return integer;
    case CellKind::Boolean:
        return integer != 0;
    case CellKind::Float:
        return real;
    case CellKind::Text:
        return text.toString();
    case CellKind::Other:
        return *other;
    }
    return {};
}

CellView CellView::of(const QVariant &value)
{
    CellView v;
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
        break;
    case QMetaType::LongLong:
        v.kind = CellKind::Integer;
        v.integer = value.toLongLong();
        break;
    case QMetaType::Bool:
        v.kind = CellKind::Boolean;
        v.integer = value.toBool() ? 1 : 0;
        break;
    case QMetaType::Double:
        v.kind = CellKind::Float;
        v.real = value.toDouble();
        break;
    case QMetaType::QString:
        v.kind = CellKind::Text;
        v.text = *static_cast<const QString *>(value.constData());
        break;
    default:
        v.kind = CellKind::Other;
        v.other = &value;
        break;
    }
    return v;
}

// --- The store ---------------------------------------------------------------------------------

CellStore::CellStore(int columns) : m_columns(columns), m_arena(std::make_unique<Arena>())
{}

CellStore::~CellStore() = default;
CellStore::CellStore(CellStore &&) noexcept = default;
CellStore &CellStore::operator=(CellStore &&) noexcept = default;

void CellStore::clear(int columns)
{
    m_columns = columns;
    m_rows = 0;
    m_blocks.clear();
    m_arena = std::make_unique<Arena>();
    m_textChunks.clear();
    m_farTexts.clear();
    m_wide.clear();
    m_others.clear();
}

int CellStore::addRow()
{
    const int row = addUnsetRow();
    Block &b = block(row);
    std::fill_n(b.kinds + at(row, 0), m_columns, Kept::Null);
    std::fill_n(b.words + at(row, 0), m_columns, quint32(0));
    return row;
}

int CellStore::addUnsetRow()
{
    const int row = m_rows;
    if (size_t(row >> kBlockShift) == m_blocks.size()) {
        const size_t cells = size_t(kBlockRows) * size_t(std::max(m_columns, 1));
        Regions &memory = m_arena->regions();
        m_blocks.push_back(Block{static_cast<quint32 *>(memory.take(cells * sizeof(quint32))),
                                 static_cast<Kept *>(memory.take(cells * sizeof(Kept)))});
    }
    ++m_rows;
    return row;
}

void CellStore::moveRow(int from, int to)
{
    const Block &f = block(from);
    Block &t = block(to);
    std::copy_n(f.words + at(from, 0), m_columns, t.words + at(to, 0));
    std::copy_n(f.kinds + at(from, 0), m_columns, t.kinds + at(to, 0));
}

void CellStore::removeRow(int row)
{
    for (int r = row + 1; r < m_rows; ++r)
        moveRow(r, r - 1);
    truncate(m_rows - 1);
}

void CellStore::truncate(int rows)
{
    // The blocks stay for the rows added next: their memory is the regions', which give
    // nothing back before the store is cleared.
    m_rows = std::clamp(rows, 0, m_rows);
}

void CellStore::permute(std::span<const int> order)
{
    // Follows each cycle of the permutation once, holding one row aside.
    std::vector<bool> done(size_t(m_rows), false);
    std::vector<Slot> held;
    for (int start = 0; start < m_rows; ++start) {
        if (done[size_t(start)] || order[size_t(start)] == start) {
            done[size_t(start)] = true;
            continue;
        }
        held = rowSlots(start);
        int to = start;
        for (;;) {
            done[size_t(to)] = true;
            const int from = order[size_t(to)];
            if (from == start)
                break;
            moveRow(from, to);
            to = from;
        }
        setRowSlots(to, held);
    }
}

quint32 CellStore::keepWide(quint64 value)
{
    if (m_wide.size() >= std::numeric_limits<quint32>::max())
        throw QvError(QStringLiteral("Too many values to keep."));
    m_wide.push_back(value);
    return quint32(m_wide.size() - 1);
}

void CellStore::setFloat(int row, int column, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    put(row, column, Kept::Float, keepWide(bits));
}

void CellStore::putText(int row, int column, const Placed &placed)
{
    if (placed.chunk < kNearChunks) {
        if (m_textChunks.size() <= placed.chunk)
            m_textChunks.resize(placed.chunk + 1, nullptr);
        m_textChunks[placed.chunk] = placed.chunkData;
        put(row, column, Kept::Text, quint32(placed.chunk << kPlaceBits) | quint32(placed.head - placed.chunkData));
    } else {
        m_farTexts.push_back(placed.head);
        put(row, column, Kept::FarText, quint32(m_farTexts.size() - 1));
    }
}

void CellStore::setText(int row, int column, CellText text)
{
    const auto [head, end] = m_arena->write(text);
    putText(row, column, m_arena->commit(head, end));
}

void CellStore::setUtf8(int row, int column, const char *data, qsizetype size)
{
    const auto [head, end] = m_arena->writeUtf8(data, size);
    if (row > 0 && isText(kindAt(row - 1, column))) {
        const Kept kind = kindAt(row - 1, column);
        const quint32 word = wordAt(row - 1, column);
        if (textAt(headOf(kind, word)) == textAt(head)) {
            put(row, column, kind, word); // the reserved place is reused
            return;
        }
    }
    putText(row, column, m_arena->commit(head, end));
}

void CellStore::setValue(int row, int column, const QVariant &value)
{
    const CellView v = CellView::of(value);
    switch (v.kind) {
    case CellKind::Null:
        setNull(row, column);
        break;
    case CellKind::Integer:
        setInteger(row, column, v.integer);
        break;
    case CellKind::Boolean:
        setBoolean(row, column, v.integer != 0);
        break;
    case CellKind::Float:
        setFloat(row, column, v.real);
        break;
    case CellKind::Text:
        setText(row, column, v.text);
        break;
    case CellKind::Other:
        m_others.push_back(value);
        put(row, column, Kept::Other, quint32(m_others.size() - 1));
        break;
    }
}

std::vector<CellStore::Slot> CellStore::rowSlots(int row) const
{
    std::vector<Slot> kept(static_cast<size_t>(m_columns));
    for (int c = 0; c < m_columns; ++c)
        kept[size_t(c)] = Slot{wordAt(row, c), quint8(kindAt(row, c))};
    return kept;
}

void CellStore::setRowSlots(int row, const std::vector<Slot> &kept)
{
    for (int c = 0; c < m_columns && size_t(c) < kept.size(); ++c)
        put(row, c, Kept(kept[size_t(c)].kind), kept[size_t(c)].word);
}
