#pragma once

#include <QList>
#include <QPair>
#include <QString>

// One SMS gateway worked out for one phone number.
struct TSMSGateData
{
    QString URL;
    bool CopyToClipboard = false;
    QString Prefix;
    QString ClipboardText;
    int DigitsFrom = 0;
    int DigitsTo = 0;
};

// The n-th (from 1) field of a text whose fields each end with the separator; a missing
// last separator is implied. Beyond the last field, or of an empty text: empty.
QString NthField(QChar separator, const QString &text, int n);

// Parses "address;copy;prefix;from;to;" for the given phone number. Throws QvError when
// "from" or "to" is not a decimal integer.
TSMSGateData ParseGateLine(const QString &gateValue, const QString &phone);

// Whether a first or last position field reads as a decimal integer, as ParseGateLine
// reads it.
bool IsGatePosition(const QString &field);

int CountDigits(const QString &text);

// Index of the first gateway, in table order, whose code starts the phone number; -1 when
// none does. An empty code never matches.
int IndexOfNamePrefix(const QList<QPair<QString, QString>> &gates, const QString &phone);
