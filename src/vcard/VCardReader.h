#pragma once

#include "vcard/VCard.h"
#include "vcard/VCardLimits.h"

#include <QByteArrayView>
#include <QList>

#include <functional>

class IVCardProgress;
class QIODevice;

struct VCardReadResult
{
    QList<VCard> cards;           // the cards read whole, in file order
    QList<int> cardNumbers;       // each card's place in the file, from 1
    QList<VCardProblem> problems; // cards skipped whole, lines outside every card
    int cardCount = 0;            // every card the file began, read or skipped
    bool cancelled = false;
    bool readFailed = false; // the device failed: the file was read only up to there
};

// Reads the cards of a ".vcf" file as phones, mail programs and web contact services
// write them: versions 2.1, 3.0 and 4.0; lines ending in CR LF, LF, CR or CR CR LF; folded
// lines (also where the fold splits a UTF-8 sequence, or comes after an empty line); 2.1
// quoted-printable with soft line breaks, CHARSET and bare parameters; 2.1 base64 blocks
// that run on without indent; RFC 6868 parameter escapes; property groups; an AGENT's
// card inside a card. Binary values (photos, keys, sounds) are dropped unread. A card with
// a line that cannot be read, or past the limits (VCardLimits), is skipped whole with a
// problem naming it and the line; the other cards are read. The file is read as a stream:
// it is never held whole, nor is a line longer than the limit. Progress is told every 256
// cards and every 4,096 lines of a card.
class VCardReader
{
public:
    static VCardReadResult read(QByteArrayView data, IVCardProgress *progress = nullptr);

    // The same, handing each card that was read whole to the sink (with its place in the
    // file) as soon as it ends, so a large file never holds all its cards at once; the
    // result's cards stay empty.
    using CardSink = std::function<void(VCard &&card, int number)>;
    static VCardReadResult read(QByteArrayView data, IVCardProgress *progress, const CardSink &sink,
                                const VCardLimits &limits = {});
    // The same from where the device stands to its end, in chunks.
    static VCardReadResult read(QIODevice &device, IVCardProgress *progress, const CardSink &sink,
                                const VCardLimits &limits = {});
};
