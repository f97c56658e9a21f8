#pragma once

#include <QByteArrayView>

#include <cstring>

// Whether every byte is ASCII. Looked at eight bytes at a time and without stopping at the
// first other byte: the texts this sees (a book's cells, a card's values) are short and
// nearly always ASCII, where a branch per byte costs more than it saves.
inline bool isAscii(QByteArrayView bytes)
{
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    quint64 high = 0;
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, sizeof word);
        high |= word;
    }
    for (; i < size; ++i)
        high |= uchar(data[i]);
    return !(high & 0x8080808080808080ULL);
}
