#pragma once

#include "vcard/ContactRecord.h"
#include "vcard/VCard.h"
#include "vcard/VCardLimits.h"

class LocalDates;
class VCardWriter;

// How a contact becomes a card and a card a contact.
//
// Our own cards keep everything: the name in FN (and, split as well as a single text
// allows, in N), the note in NOTE, the date in X-QVPB-DATE (its day also in BDAY, for
// other programs), the group path in CATEGORIES (names joined by "/") and exactly in
// X-QVPB-GROUP, and each data row as a property group "rowN" marked by X-QVPB-ROW (its
// value: 1 for the main row) holding TEL, ADR, EMAIL, URL and IMPP ("icq:"), with the
// notes and active flags in the parameters X-QVPB-NOTE and X-QVPB-ACTIVE (and X-QVPB-NULL
// where a note or flag stands beside a value that was never given), so reading the card
// back gives the same rows.
//
// Cards of other programs: the name from FN, else N, else ORG, else the first e-mail
// address, else the first phone number; TYPE parameters (or an X-ABLabel of the same
// property group) become the notes; the k-th phone, address, e-mail and web address go
// into the k-th data row, the first being the main row; phone numbers stay as written;
// what has no column (ORG when it is not the name, TITLE, ROLE, NICKNAME, BDAY,
// ANNIVERSARY, messengers other than ICQ) is added to the contact's note; BDAY also gives
// the contact's date when the card has no X-QVPB-DATE.
//
// Either way a contact has exactly one main row: the first row marked main, else the first.
namespace VCardMapping {

inline const QString kCategorySeparator = QStringLiteral("/");

void write(VCardWriter &writer, const ContactRecord &contact);

struct Imported
{
    ContactRecord contact; // group not yet decided (groupId 0)
    QStringList groupPath; // X-QVPB-GROUP: the exact path of one of our cards
    QString category;      // the first CATEGORIES value (trimmed); empty when none
    QString error;         // not empty: the card cannot become a contact
    int errorLine = 0;     // the line the error is about; 0: the card as a whole
};

// With `dates`, a date LocalDates reads is given as its stored text (a QString) rather
// than as a QDateTime; the import stores either alike. A card that would give more than
// `maxRows` data rows is refused at the line that makes the first row too many.
Imported read(const VCard &card, const LocalDates *dates = nullptr, int maxRows = VCardLimits::kContactRows);

} // namespace VCardMapping
