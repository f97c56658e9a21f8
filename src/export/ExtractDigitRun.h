#pragma once

#include <QString>

// The run of digits in a pasted text that looks like a number, cut to the digit positions
// of an edit mask ("!\(999\)000-0000;0;" has ten): "+1 (888) 123-4567" gives
// "8881234567". A text with five digits or fewer gives the empty text, and so does a mask
// without ";" (it has no pattern part).
QString ExtractDigitRun(const QString &editMask, const QString &text);
