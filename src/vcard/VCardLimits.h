#pragma once

#include <QString>
#include <QtGlobal>

// How much of a vCard file one card may take. Real cards stay far below: a card of a
// phone is a few kilobytes and a few dozen lines, its photo some hundred kilobytes, a
// contact has a handful of numbers. A file past these bounds is damaged or made to hurt;
// the card is skipped with a problem naming it and the line, the file's other cards are
// read, and memory stays bounded whatever the file holds. Tests set smaller bounds.
struct VCardLimits
{
    // One line as it is read, its folds put together. A photo, a sound or a key (which
    // are dropped unread) may be longer: only this much of it is ever held.
    static constexpr qsizetype kLineBytes = qsizetype(8) << 20;
    // The lines of one card together, and their number.
    static constexpr qsizetype kCardBytes = qsizetype(64) << 20;
    static constexpr int kCardLines = 250'000;
    // The data rows one card may give its contact.
    static constexpr int kContactRows = 100'000;

    qsizetype lineBytes = kLineBytes;
    qsizetype cardBytes = kCardBytes;
    int cardLines = kCardLines;
    int contactRows = kContactRows;

    // "8 MiB", "64 KiB", "100 bytes": a size as the messages name it.
    static QString sizeText(qsizetype bytes);
};
