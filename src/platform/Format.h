#pragma once

#include <QList>
#include <QString>
#include <variant>

// One argument of Format: an integer, a floating-point number or a text.
using FormatArg = std::variant<qint64, double, QString>;

// Formats a text the way the program's message texts are written: "%s" texts, "%d"
// integers, "%x" hex, "%f"/"%e"/"%g"/"%n" numbers, "%%" a percent sign; an index
// ("%0:d") picks the argument and the plain ones after it go on from there; "-", width
// and ".precision" as usual, "*" taking them from the arguments.
//
// A format text that is malformed or does not fit its arguments (a hand-edited language
// file) throws QvError naming the format; it never reads past the arguments.
QString Format(const QString &format, const QList<FormatArg> &args);
