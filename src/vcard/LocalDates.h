#pragma once

#include <QString>
#include <QStringView>

// The contact dates of an import as the book stores them ("yyyy-MM-dd HH:mm:ss", ".zzz"
// added when there are milliseconds), the same as reading the card's text with
// QDateTime::fromString in local time and storing that when it is valid.
//
// QDateTime checks each local time against the system's zone through the C library's
// mktime, which looks at the zone file again on every call: for ten thousand cards that
// is a good part of the whole import. A plain local date and time ("2024-02-29T00:00:00",
// ".125" allowed) is checked here against the zone the C library has loaded instead: it
// is valid when it exists there, that is, when it does not fall in a gap where the
// clocks go forward. Any other text (an offset, a week date, hour 24, a year far from
// now) takes the QDateTime way.
class LocalDates
{
public:
    // Has the C library load the system's zone as it stands now, as QDateTime would.
    LocalDates();

    struct Result
    {
        bool plain = false; // false: not a text this class reads; use QDateTime
        QString stored;     // the stored text; null when the date is not valid
    };
    Result stored(QStringView text) const;
};
