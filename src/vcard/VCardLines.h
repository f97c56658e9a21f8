#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringDecoder>

#include <optional>

class QIODevice;

// The line layer under the vCard reader: bytes in chunks, physical lines, and logical lines
// joined from their folds, each held only up to a cap so nothing a file holds makes the
// reader hold more than a chunk and a line or two.
namespace vcardlines {

// The file's bytes in chunks, as UTF-8: a UTF-8 byte-order mark is passed over, a file
// that begins with a UTF-16 one is converted as it is read.
class ByteSource
{
public:
    explicit ByteSource(QIODevice &device) : m_device(device) {}

    // Replaces `out` by the next bytes, never none; false at the end of the file (or a
    // read error).
    bool next(QByteArray &out);

    qint64 bytesRead() const { return m_read; }
    bool converted() const { return m_utf16.has_value(); }
    bool failed() const { return m_failed; }

private:
    qsizetype readSome(char *to, qsizetype max);

    QIODevice &m_device;
    std::optional<QStringDecoder> m_utf16;
    qint64 m_read = 0;
    bool m_begun = false;
    bool m_atEnd = false;
    bool m_failed = false;
};

// One physical line: its bytes up to the cap, and what the reader asks of all of them.
struct Physical
{
    QByteArray text;   // the first cap + 1 bytes at most
    qint64 size = 0;   // all of them
    qint64 equals = 0; // the "=" it ends with (a quoted-printable soft break)
    bool colon = false;

    bool cut() const { return size > text.size(); }
    void clear()
    {
        text.resize(0);
        size = equals = 0;
        colon = false;
    }
};

// The physical lines of the file, read as a stream: CR LF, LF and a lone CR all end a
// line; so does a run of CRs before an LF (a phone's CR LF put through a text-mode
// conversion once more), which must not leave an empty line between a line and its fold.
// A line longer than the cap is held only up to it, however long it is; a run of empty
// lines is only counted.
class Lines
{
public:
    Lines(ByteSource &source, qsizetype cap) : m_source(source), m_cap(cap) {}

    bool atEnd()
    {
        front();
        return m_empty == 0 && !m_hasLine;
    }
    int lineNumber() const; // of the line take() returned last

    // The next line (empty for an empty line), valid until the next peek or take.
    const Physical &peek()
    {
        front();
        return m_empty > 0 || !m_hasLine ? m_none : m_next;
    }
    // The next line, valid until the next take.
    const Physical &take();
    // Bytes of the file read so far, for progress.
    qint64 position() const
    {
        return m_source.converted() ? m_source.bytesRead() : m_source.bytesRead() - (m_chunk.size() - m_at);
    }
    // Whether a folded line comes after the next line, which is empty, and the empty
    // lines after it.
    bool foldAfterEmptyLines();
    void skipEmptyLines()
    {
        front();
        m_line += m_empty;
        m_empty = 0;
    }

private:
    // Makes the next line known: an empty one counted, or one read.
    void front();
    bool more()
    {
        m_at = 0;
        return m_source.next(m_chunk);
    }
    // Reads one line and its end into `line`; `extraEmpty`: the empty lines its end makes
    // (a run of CRs without LF ends one line for each). False at the end of the file.
    bool readPhysical(Physical &line, qint64 &extraEmpty);

    ByteSource &m_source;
    const qsizetype m_cap;
    QByteArray m_chunk;
    qsizetype m_at = 0;
    qint64 m_line = 0;
    qint64 m_empty = 0;     // empty lines that come next
    bool m_hasLine = false; // m_next is the line after them
    Physical m_next;
    qint64 m_emptyAfter = 0; // the empty lines m_next's end makes
    Physical m_taken;
    const Physical m_none;
};

// The logical line being put together from its physical lines: held up to the cap, and
// beyond it only measured (with the "=" it ends with, for the soft breaks).
class Joined
{
public:
    explicit Joined(qsizetype cap) : m_cap(cap) {}

    void start(const Physical &first)
    {
        m_text.resize(0);
        m_size = 0;
        m_equals = 0;
        append(first, 0);
    }
    // The line from `from` on (1 after a fold's blank).
    void append(const Physical &line, qsizetype from);
    // A soft break: the "=" the line ends with goes.
    void chopEquals()
    {
        --m_size;
        --m_equals;
        if (m_text.size() > m_size)
            m_text.truncate(m_size);
    }
    bool endsWithEquals() const { return m_equals > 0; }
    bool tooLong() const { return m_size > m_cap; }
    const QByteArray &text() const { return m_text; }

private:
    const qsizetype m_cap;
    QByteArray m_text;
    qint64 m_size = 0;
    qint64 m_equals = 0;
};

} // namespace vcardlines
