/*
 * Format walks the format text once, copying plain characters, turning "%%" into one percent sign
 * and expanding every other "%" into one argument. Each directive is read as an optional index, a
 * "-" flag, a width, a precision and a type letter; the argument is then converted and padded to
 * the width. One counter, next, picks the argument: an index sets it, and each "*" or conversion
 * takes one argument and moves it on. Any error throws QvError through invalid or missing, so no
 * partial text is returned.
 */
#include "platform/Format.h"

#include "platform/Error.h"

#include <QLocale>

namespace {

// The largest width, precision or index a format may give.
constexpr qint64 kMaxNumber = 1000000;

[[noreturn]] void invalid(const QString &format)
{
    throw QvError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
}

[[noreturn]] void missing(const QString &format)
{
    throw QvError(QStringLiteral("No argument for format '%1'").arg(format));
}

} // namespace

QString Format(const QString &format, const QList<FormatArg> &args)
{
    QString out;
    out.reserve(format.size() + 16);
    qsizetype next = 0; // argument taken by the next plain reference
    const qsizetype n = format.size();
    qsizetype i = 0;

    // A "*" takes the next argument, which must be an integer within ±kMaxNumber. Otherwise ASCII
    // digits are read, throwing once the value passes kMaxNumber. The result says whether anything
    // was read; value is 0 when nothing was.
    auto readNumber = [&](qsizetype &pos, int &value) -> bool {
        if (pos < n && format[pos] == QLatin1Char('*')) {
            if (next < 0 || next >= args.size())
                missing(format);
            const auto *v = std::get_if<qint64>(&args[next]);
            if (!v)
                invalid(format);
            // A width taken from the arguments has the same bound as a written one: a
            // language file could otherwise ask for gigabytes of padding.
            if (*v > kMaxNumber || *v < -kMaxNumber)
                invalid(format);
            ++next;
            ++pos;
            value = int(*v);
            return true;
        }
        bool any = false;
        qint64 acc = 0;
        // Digits from other scripts also pass isDigit, but subtracting '0' from them would not
        // give their value.
        while (pos < n && format[pos].isDigit() && format[pos].unicode() < 128) {
            acc = acc * 10 + (format[pos].unicode() - '0');
            if (acc > kMaxNumber)
                invalid(format);
            ++pos;
            any = true;
        }
        value = int(acc);
        return any;
    };

    while (i < n) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        ++i;
        // A lone "%" at the end of the text is invalid.
        if (i >= n)
            invalid(format);
        if (format[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }

        // [index ":"] ["-"] [width] ["." precision] type
        qsizetype pos = i;
        // A "*" read as a possible index has already moved next on. Restoring it lets the width be
        // read again from the same argument: with "%*d" and (5, 42), 5 is read, no ":" follows,
        // next goes back to 0, the width takes 5 and "d" takes 42.
        const qsizetype nextBefore = next;
        int number = 0;
        const bool hadNumber = readNumber(pos, number);
        if (hadNumber && pos < n && format[pos] == QLatin1Char(':')) {
            // The plain directives after an index go on from it: "%1:s %s" takes arguments 1 and
            // then 2.
            next = number;
            ++pos;
            i = pos;
        } else {
            pos = i; // not an index: read it again as the width
            next = nextBefore;
        }
        bool left = false;
        if (pos < n && format[pos] == QLatin1Char('-')) {
            left = true;
            ++pos;
        }
        int width = 0;
        readNumber(pos, width);
        int precision = -1;
        if (pos < n && format[pos] == QLatin1Char('.')) {
            ++pos;
            // A "." without digits means precision 0.
            if (!readNumber(pos, precision))
                precision = 0;
        }
        if (pos >= n)
            invalid(format);
        // Type letters are case-insensitive, so "%D" works like "%d".
        const QChar type = format[pos].toLower();
        i = pos + 1;

        // An index taken through "*" may be negative, so both bounds are checked.
        if (next < 0 || next >= args.size())
            missing(format);
        const FormatArg &arg = args[next++];

        QString piece;
        switch (type.unicode()) {
        case 'd':
        case 'u': {
            const auto *v = std::get_if<qint64>(&arg);
            if (!v)
                invalid(format);
            qint64 value = *v;
            // A negative value under "u" is read as 32-bit unsigned: -1 prints as 4294967295.
            if (type == QLatin1Char('u') && value < 0)
                value = qint64(quint32(value));
            // The digits are zero-padded to the precision before the sign goes in front, so -7
            // under "%.4d" gives "-0007".
            piece = QString::number(value < 0 ? -value : value);
            if (precision > piece.size())
                piece = QString(precision - piece.size(), QLatin1Char('0')) + piece;
            if (value < 0)
                piece.prepend(QLatin1Char('-'));
            break;
        }
        case 'x': {
            const auto *v = std::get_if<qint64>(&arg);
            if (!v)
                invalid(format);
            // Only the low 32 bits are shown, in upper case: -1 gives "FFFFFFFF".
            piece = QString::number(quint64(*v) & 0xFFFFFFFFu, 16).toUpper();
            if (precision > piece.size())
                piece = QString(precision - piece.size(), QLatin1Char('0')) + piece;
            break;
        }
        case 'f':
        case 'e':
        case 'g':
        case 'n':
        case 'm': {
            double value = 0;
            if (const auto *d = std::get_if<double>(&arg))
                value = *d;
            else
                invalid(format);
            // Without a precision, "g" shows 15 significant digits and the others 2 decimals. "n"
            // and "m" use the locale's separators.
            const int prec = precision < 0 ? (type == QLatin1Char('g') ? 15 : 2) : precision;
            if (type == QLatin1Char('n') || type == QLatin1Char('m'))
                piece = QLocale().toString(value, 'f', prec);
            else
                piece = QString::number(value, char(type.unicode()), prec);
            break;
        }
        case 's': {
            const auto *s = std::get_if<QString>(&arg);
            if (!s)
                invalid(format);
            // A precision cuts a text to that many characters.
            piece = precision >= 0 ? s->left(precision) : *s;
            break;
        }
        default:
            invalid(format);
        }

        // Padding uses spaces on the left, or on the right with "-". A piece longer than the width
        // is never cut.
        if (piece.size() < width) {
            const QString pad(width - piece.size(), QLatin1Char(' '));
            piece = left ? piece + pad : pad + piece;
        }
        out += piece;
    }
    return out;
}
