#pragma once

#include <QString>
#include <QStringView>

// A text to collate in place of the given one so that runs of digits compare as numbers:
// "Contact 7" before "Contact 13", "flat 2b" before "flat 10a". Each digit run loses its
// leading zeros and gets its length in front (two digits), so a shorter number sorts first
// and numbers of one length compare digit by digit; letters and other characters stay as
// they are, so the collator's language rules still apply to them.
QString naturalSortText(QStringView text);
