/*
 * Turns a device into vCard lines with bounded memory. ByteSource reads 64 KiB chunks, passes over
 * a UTF-8 mark and converts a UTF-16 file to UTF-8. Lines cuts the chunks into physical lines,
 * keeping at most cap + 1 bytes of each while measuring all of it. It keeps one line of lookahead
 * in m_next, filled by front(), shown by peek() and handed out by take(), and counts runs of empty
 * lines instead of storing them. Joined builds a logical line from its folds under the same cap.
 */
#include "vcard/VCardLines.h"

#include <QIODevice>

#include <algorithm>
#include <climits>

namespace vcardlines {

namespace {
constexpr qsizetype kChunk = qsizetype(64) * 1024;
} // namespace

bool ByteSource::next(QByteArray &out)
{
    while (!m_atEnd) {
        out.resize(kChunk);
        qsizetype got = readSome(out.data(), kChunk);
        // The mark is looked for only in the first chunk, after reading until at least three bytes
        // or the end.
        if (!m_begun) {
            m_begun = true;
            // The marks need their first bytes together, however the device hands them out.
            while (got > 0 && got < 3) {
                const qsizetype more = readSome(out.data() + got, kChunk - got);
                if (more <= 0)
                    break;
                got += more;
            }
            const QByteArrayView head(out.constData(), std::max<qsizetype>(got, 0));
            qsizetype mark = 0;
            if (head.startsWith("\xEF\xBB\xBF")) {
                mark = 3;
            } else if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
                m_utf16.emplace(head.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
                mark = 2;
            }
            if (mark > 0) {
                out.remove(0, mark);
                got -= mark;
                // The chunk held only the mark, so another one is read.
                if (got == 0)
                    continue;
            }
        }
        if (got <= 0) {
            m_atEnd = true;
            break;
        }
        out.resize(got);
        // The decoder keeps state between chunks, so half a UTF-16 unit at a chunk's end is
        // finished by the next one.
        if (m_utf16)
            out = QString(m_utf16->decode(out)).toUtf8();
        if (!out.isEmpty()) // half a UTF-16 unit gives nothing yet
            return true;
    }
    out.clear();
    return false;
}

qsizetype ByteSource::readSome(char *to, qsizetype max)
{
    const qint64 got = m_device.read(to, max);
    // A read error ends the stream like the end of the file; failed() tells the two apart.
    if (got < 0) {
        m_failed = true;
        return -1;
    }
    m_read += got;
    return qsizetype(got);
}

int Lines::lineNumber() const
{
    // Counted empty lines can push the number past an int.
    return int(std::min<qint64>(m_line, INT_MAX));
}

const Physical &Lines::take()
{
    front();
    ++m_line;
    // Empty lines before the held line come out one per take as m_none. Then the line itself comes
    // out, and the empty lines its end made are queued.
    if (m_empty > 0) {
        --m_empty;
        return m_none;
    }
    if (!m_hasLine)
        return m_none;
    // Swapping reuses both buffers instead of copying the line.
    std::swap(m_taken, m_next);
    m_hasLine = false;
    m_empty = m_emptyAfter;
    return m_taken;
}

bool Lines::foldAfterEmptyLines()
{
    while (!m_hasLine) {
        qint64 extra = 0;
        if (!readPhysical(m_next, extra))
            return false;
        if (m_next.size == 0) {
            m_empty += 1 + extra;
        } else {
            m_hasLine = true;
            m_emptyAfter = extra;
        }
    }
    return m_next.text[0] == ' ' || m_next.text[0] == '\t';
}

void Lines::front()
{
    if (m_empty > 0 || m_hasLine)
        return;
    qint64 extra = 0;
    if (!readPhysical(m_next, extra))
        return;
    if (m_next.size == 0) {
        m_empty = 1 + extra;
    } else {
        m_hasLine = true;
        m_emptyAfter = extra;
    }
}

// A last line without an end still counts; false comes only when no bytes are left.
bool Lines::readPhysical(Physical &line, qint64 &extraEmpty)
{
    line.clear();
    extraEmpty = 0;
    bool any = false;
    for (;;) {
        if (m_at == m_chunk.size() && !more())
            return any;
        any = true;
        const char *p = m_chunk.constData();
        const qsizetype n = m_chunk.size();
        qsizetype i = m_at;
        while (i < n && p[i] != '\n' && p[i] != '\r')
            ++i;
        const QByteArrayView piece(p + m_at, i - m_at);
        if (!piece.isEmpty()) {
            // At most cap + 1 bytes are kept, while size counts every byte.
            const qsizetype room = m_cap + 1 - line.text.size();
            if (room > 0)
                line.text.append(piece.first(std::min(room, piece.size())));
            line.size += piece.size();
            qsizetype eq = 0;
            while (eq < piece.size() && piece[piece.size() - 1 - eq] == '=')
                ++eq;
            // A piece of only "=" continues the run of the piece before it: "A=" then "=" across
            // chunks gives 2.
            line.equals = eq == piece.size() ? line.equals + eq : eq;
            line.colon = line.colon || piece.contains(':');
        }
        m_at = i;
        if (i < n)
            break;
    }
    if (m_chunk[m_at++] == '\n')
        return true;
    // Not LF, so a CR: its run is counted, across chunks if needed.
    qint64 crs = 1;
    for (;;) {
        while (m_at < m_chunk.size() && m_chunk[m_at] == '\r') {
            ++crs;
            ++m_at;
        }
        if (m_at < m_chunk.size() || !more())
            break;
    }
    // "a\r\r\n" ends one line with no empty one, while "a\r\rb" gives extraEmpty 1.
    if (m_at < m_chunk.size() && m_chunk[m_at] == '\n')
        ++m_at;
    else
        extraEmpty = crs - 1;
    return true;
}

void Joined::append(const Physical &line, qsizetype from)
{
    const qint64 size = line.size - from;
    if (size <= 0)
        return;
    const qsizetype room = m_cap + 1 - m_text.size();
    // Text is added only while none has been dropped, so what is held stays a prefix of the joined
    // line.
    if (room > 0 && m_text.size() == m_size)
        m_text.append(QByteArrayView(line.text)
                          .sliced(std::min<qsizetype>(from, line.text.size()))
                          .first(std::min<qsizetype>(room, std::max<qsizetype>(line.text.size() - from, 0))));
    m_size += size;
    const qint64 equals = std::min(line.equals, size);
    // As in readPhysical, a part made only of "=" adds to the previous count.
    m_equals = equals == size ? m_equals + size : equals;
}

} // namespace vcardlines
