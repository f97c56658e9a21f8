#pragma once

// The rows of a dataset as they are kept in memory. A book's contact query holds hundreds
// of thousands of rows of twenty-odd cells; one QVariant per cell (and one QString with
// its own allocation per text) made reading them cost more than SQLite producing them.
// Here each cell is one 32-bit word and one kind byte: small integers and flags in place,
// texts in a shared arena by chunk and place (one byte a character where they allow it,
// see CellText), wider numbers and anything else in side lists. A whole book's rows take tens of
// megabytes even so, and every megabyte touched the first time costs.
#include "book/CellText.h"

#include <QStringView>
#include <QVariant>

#include <cstring>
#include <memory>
#include <span>
#include <vector>

enum class CellKind : quint8 { Null, Integer, Boolean, Float, Text, Other };

// A cell read where it is kept, without a copy. A text view lasts as long as the rows it
// came from (until the dataset reads its rows again or closes).
struct CellView
{
    CellKind kind = CellKind::Null;
    union
    {
        qint64 integer = 0;    // Integer; Boolean as stored (not 0 is true)
        double real;           // Float
        const QVariant *other; // Other: a value of any other type (a blob)
    };
    CellText text; // Text

    bool isNull() const { return kind == CellKind::Null; }
    // The value as the dataset gives it out: qint64, bool, double, QString or the other value.
    QVariant toVariant() const;
    // A view of a value (for comparing it with cells); it points into the value, which must
    // outlive the view.
    static CellView of(const QVariant &value);
};

class CellStore
{
public:
    explicit CellStore(int columns = 0);
    ~CellStore();
    CellStore(CellStore &&) noexcept;
    CellStore &operator=(CellStore &&) noexcept;
    CellStore(const CellStore &) = delete;
    CellStore &operator=(const CellStore &) = delete;

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    // No rows; the given number of columns.
    void clear(int columns);

    // A row of Nulls after the last one; returns its number.
    int addRow();
    // The same with its cells unset, for a reader that sets every one of them next.
    int addUnsetRow();
    // The rows after it move up one place.
    void removeRow(int row);
    // Drops the rows from the given one on.
    void truncate(int rows);
    // Puts the rows in a new order: row i becomes the row that was order[i] (a permutation
    // of all rows). Done in place, so the rows are never held twice.
    void permute(std::span<const int> order);

    CellView view(int row, int column) const
    {
        const Block &b = block(row);
        const size_t i = at(row, column);
        return view(b.kinds[i], b.words[i]);
    }
    QVariant value(int row, int column) const { return view(row, column).toVariant(); }
    bool isNull(int row, int column) const { return kindAt(row, column) == Kept::Null; }

    void setValue(int row, int column, const QVariant &value);
    void setNull(int row, int column) { put(row, column, Kept::Null, 0); }
    void setInteger(int row, int column, qint64 value)
    {
        if (value == qint32(value))
            put(row, column, Kept::Integer, quint32(value));
        else
            put(row, column, Kept::WideInteger, keepWide(quint64(value)));
    }
    void setBoolean(int row, int column, bool value) { put(row, column, Kept::Boolean, value ? 1 : 0); }
    // A flag as the database keeps it: any integer, true when not 0. The number itself
    // is kept, since the database orders flags by it.
    void setFlag(int row, int column, qint64 stored)
    {
        if (stored == qint32(stored))
            put(row, column, Kept::Boolean, quint32(stored));
        else
            put(row, column, Kept::WideBoolean, keepWide(quint64(stored)));
    }
    void setFloat(int row, int column, double value);
    void setText(int row, int column, CellText text);
    // A text as SQLite gives it (UTF-8; malformed bytes become replacement characters, as
    // QString::fromUtf8 makes them). A text equal to the one in the row above in the same
    // column is kept once: a joined query repeats a contact's columns on each of its rows.
    void setUtf8(int row, int column, const char *data, qsizetype size);

    // A row's cells as kept, to put back unchanged (an edit that is cancelled). Texts and
    // side values stay where they are until the rows are cleared, so the copy stays valid.
    struct Slot
    {
        quint32 word = 0;
        quint8 kind = 0;
        // The same cell as kept: the same value.
        bool operator==(const Slot &) const = default;
    };
    std::vector<Slot> rowSlots(int row) const;
    // One cell as kept, to put in other rows of the same store (a value many rows share).
    Slot slot(int row, int column) const { return Slot{wordAt(row, column), quint8(kindAt(row, column))}; }
    void setSlot(int row, int column, Slot slot) { put(row, column, Kept(slot.kind), slot.word); }
    CellView view(const Slot &slot) const { return view(Kept(slot.kind), slot.word); }
    void setRowSlots(int row, const std::vector<Slot> &kept);

private:
    static constexpr int kBlockShift = 11; // rows per block: 2048
    static constexpr int kBlockRows = 1 << kBlockShift;

    // How a cell is kept: the kinds a view gives, kept in the word, and the same kept aside
    // when the word cannot hold them (an integer beyond 32 bits; a text in a chunk whose
    // number does not fit, found through a list of their own).
    enum class Kept : quint8 { Null, Integer, Boolean, Float, Text, Other, WideInteger, WideBoolean, FarText };
    // A text's word: its chunk's number and the place of its head in the chunk (bytes).
    static constexpr int kPlaceBits = 18;
    static constexpr quint32 kPlaceMask = (quint32(1) << kPlaceBits) - 1;
    static constexpr size_t kNearChunks = size_t(1) << (32 - kPlaceBits);

    // A block's cells live in the arena's memory, which outlives the block.
    struct Block
    {
        quint32 *words = nullptr;
        Kept *kinds = nullptr;
    };
    class Regions;
    class Arena;
    // Where the arena put a text: its head (see textAt).
    struct Placed
    {
        const uchar *head;
        size_t chunk;
        const uchar *chunkData;
    };

    size_t at(int row, int column) const { return size_t(row & (kBlockRows - 1)) * size_t(m_columns) + size_t(column); }
    const Block &block(int row) const { return m_blocks[size_t(row >> kBlockShift)]; }
    Block &block(int row) { return m_blocks[size_t(row >> kBlockShift)]; }
    Kept kindAt(int row, int column) const { return block(row).kinds[at(row, column)]; }
    quint32 wordAt(int row, int column) const { return block(row).words[at(row, column)]; }
    void put(int row, int column, Kept kind, quint32 word)
    {
        Block &b = block(row);
        b.words[at(row, column)] = word;
        b.kinds[at(row, column)] = kind;
    }
    void putText(int row, int column, const Placed &placed);
    quint32 keepWide(quint64 value);
    void moveRow(int from, int to);
    // A kept text starts with a head: its length and whether it is UTF-16, as one number
    // (length * 2 + wide) in one byte when below 0x80, else a 0x80 byte and four bytes.
    // The characters follow; UTF-16 ones on an even address.
    static constexpr qsizetype kLongHead = 5;
    static CellText textAt(const uchar *head)
    {
        quint32 number = head[0];
        const uchar *text = head + 1;
        if (number & 0x80) {
            std::memcpy(&number, head + 1, sizeof number);
            text = head + kLongHead;
        }
        const qsizetype length = qsizetype(number >> 1);
        if (number & 1)
            return CellText(QStringView(reinterpret_cast<const char16_t *>(text), length));
        return CellText(QLatin1StringView(reinterpret_cast<const char *>(text), length));
    }
    const uchar *headOf(Kept kind, quint32 word) const
    {
        return kind == Kept::Text ? m_textChunks[word >> kPlaceBits] + (word & kPlaceMask) : m_farTexts[word];
    }
    CellView view(Kept kind, quint32 word) const
    {
        CellView v;
        switch (kind) {
        case Kept::Null:
            break;
        case Kept::Integer:
        case Kept::Boolean:
            v.kind = kind == Kept::Integer ? CellKind::Integer : CellKind::Boolean;
            v.integer = qint32(word);
            break;
        case Kept::WideInteger:
        case Kept::WideBoolean:
            v.kind = kind == Kept::WideInteger ? CellKind::Integer : CellKind::Boolean;
            v.integer = qint64(m_wide[word]);
            break;
        case Kept::Float:
            v.kind = CellKind::Float;
            std::memcpy(&v.real, &m_wide[word], sizeof v.real);
            break;
        case Kept::Text:
        case Kept::FarText: {
            v.kind = CellKind::Text;
            v.text = textAt(headOf(kind, word));
            break;
        }
        case Kept::Other:
            v.kind = CellKind::Other;
            v.other = &m_others[word];
            break;
        }
        return v;
    }
    static bool isText(Kept kind) { return kind == Kept::Text || kind == Kept::FarText; }

    int m_columns = 0;
    int m_rows = 0;
    std::vector<Block> m_blocks;
    std::unique_ptr<Arena> m_arena;
    std::vector<const uchar *> m_textChunks; // the arena's chunks by number, as texts were put there
    std::vector<const uchar *> m_farTexts;   // heads of texts in chunks numbered beyond the word's reach
    std::vector<quint64> m_wide;             // wide integers and flags, reals (their bits)
    std::vector<QVariant> m_others;
};
