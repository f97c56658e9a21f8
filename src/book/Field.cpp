/*
 * Converts values between what callers pass or read and what the Query keeps for each column of
 * its current row. Writes go through setValue and toCell, which coerce by the field's FieldType
 * and throw QvError when a value does not fit; date-times are kept as text built by toIso. Reads
 * go through value and fromCell, which turn that text back into a QDateTime, and the as* accessors
 * and displayText shape the result from there. typeFromDeclaration and sizeFromDeclaration map an
 * SQL declared type to a FieldType and a text length.
 */
#include "book/Field.h"

#include "book/Query.h"
#include "platform/Error.h"

#include <QLocale>

namespace {

// Dates are stored as "yyyy-MM-dd HH:mm:ss" (".zzz" when there are milliseconds): text
// that sorts in time order and that any SQLite tool reads.
QString toIso(const QDateTime &dt)
{
    // Milliseconds are written only when nonzero, so a time of 09:05:00.000 gives "09:05:00" and
    // 09:05:00.250 gives "09:05:00.250"; fromIso reads both forms back.
    const QTime t = dt.time();
    return dt.date().toString(QStringLiteral("yyyy-MM-dd")) + u' '
           + t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
}

// Reads count digits from position at and returns their value, e.g. "12" gives 12. A position past
// the end or a non-digit clears ok and returns 0. ok is only ever cleared here, so several calls
// can share one flag and the caller checks it once.
int digits(QStringView s, qsizetype at, qsizetype count, bool &ok)
{
    int v = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        if (i >= s.size() || !s[i].isDigit()) {
            ok = false;
            return 0;
        }
        // QChar::isDigit and digitValue accept any Unicode decimal digit, not only ASCII ones.
        v = v * 10 + s[i].digitValue();
    }
    return v;
}

// "yyyy-MM-dd", optionally followed by " HH:mm[:ss[.zzz]]" or "T..."; invalid otherwise.
QDateTime fromIso(QStringView s)
{
    // A short string or one without dashes at positions 4 and 7 starts with ok false. The digits
    // calls below still run without harm because each checks its bounds, and the result is
    // rejected.
    bool ok = s.size() >= 10 && s[4] == u'-' && s[7] == u'-';
    // QDate rejects a month 13 or a day 31 in a 30-day month, which digits alone cannot catch.
    const QDate date(digits(s, 0, 4, ok), digits(s, 5, 2, ok), digits(s, 8, 2, ok));
    if (!ok || !date.isValid())
        return {};
    if (s.size() == 10)
        return QDateTime(date, QTime(0, 0));
    // ok is reset for the time part: "HH:mm" must fill positions 11 to 15 after a space or 'T', so
    // a date with a time is at least 16 characters long.
    ok = s.size() >= 16 && (s[10] == u' ' || s[10] == u'T') && s[13] == u':';
    const int h = digits(s, 11, 2, ok), m = digits(s, 14, 2, ok);
    int sec = 0, ms = 0;
    // Seconds are read only when characters follow the minutes, and milliseconds only when
    // characters follow the seconds. The total length must then be exactly 19 or 23, so any other
    // trailing text, such as a time-zone suffix, makes the whole value invalid.
    if (ok && s.size() > 16) {
        ok = s[16] == u':' && s.size() >= 19;
        sec = digits(s, 17, 2, ok);
        if (ok && s.size() > 19) {
            ok = s[19] == u'.' && s.size() == 23;
            ms = digits(s, 20, 3, ok);
        }
    }
    // QTime rejects an hour of 24 or a minute of 60 that passed the digit checks.
    const QTime time(h, m, sec, ms);
    return ok && time.isValid() ? QDateTime(date, time) : QDateTime();
}

// Trims, then compares case-insensitively with True/Yes/1 and False/No/0. " yes " gives true with
// ok set; "Y" gives false with ok cleared, so the caller can tell an unrecognised word from a real
// false.
bool parseBool(const QString &text, bool &ok)
{
    const QString t = text.trimmed();
    ok = true;
    for (const char *yes : {"True", "Yes", "1"})
        if (t.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
            return true;
    for (const char *no : {"False", "No", "0"})
        if (t.compare(QLatin1String(no), Qt::CaseInsensitive) == 0)
            return false;
    ok = false;
    return false;
}

// Seconds are always shown and milliseconds dropped; a value at exactly midnight shows only the
// date.
QString defaultDateTimeText(const QDateTime &dt)
{
    const QLocale locale;
    QString s = locale.toString(dt.date(), QLocale::ShortFormat);
    if (dt.time() != QTime(0, 0))
        s += u' ' + dt.time().toString(QStringLiteral("HH:mm:ss"));
    return s;
}

} // namespace

Field::Field(Query *query, int index, QString name, FieldType type, QString table, QString origin, bool key)
    : m_query(query), m_index(index), m_name(std::move(name)), m_type(type), m_table(std::move(table)),
      m_origin(std::move(origin)), m_key(key)
{}

// The order of the tests decides overlaps. LONGTEXT and LONGCHAR are tested before the LONG
// integer prefix, and DATE/TIME is tested before the INT and TEXT substrings. Examples: "BIGINT"
// contains INT and gives Integer; "VARCHAR(255)" contains CHAR and gives Text.
FieldType Field::typeFromDeclaration(const QString &declared)
{
    const QString d = declared.trimmed().toUpper();
    auto starts = [&](std::initializer_list<const char *> words) {
        for (const char *w : words)
            if (d.startsWith(QLatin1String(w)))
                return true;
        return false;
    };
    // A blank declaration, which SQLite allows for a column with no type, gives Unknown.
    if (d.isEmpty())
        return FieldType::Unknown;
    if (starts({"BIT", "BOOL", "YESNO", "LOGICAL"}))
        return FieldType::Boolean;
    if (starts({"LONGTEXT", "MEMO", "NOTE", "LONGCHAR", "NTEXT", "CLOB"}))
        return FieldType::LongText;
    if (starts({"DATE", "TIME"}))
        return FieldType::DateTime;
    if (starts({"DOUBLE", "FLOAT", "REAL", "CURRENCY", "MONEY", "NUMERIC", "DECIMAL", "SINGLE"}))
        return FieldType::Float;
    if (d.contains(QLatin1String("INT")) || starts({"COUNTER", "AUTOINCREMENT", "LONG", "BYTE"}))
        return FieldType::Integer;
    // Tested after Integer, so a declaration containing both INT and CHAR counts as Integer.
    if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("TEXT")) || starts({"STRING"}))
        return FieldType::Text;
    return FieldType::Unknown;
}

// Only a Text declaration has a length: the integer between the first '(' and the next ')'.
// "VARCHAR(255)" gives 255. "VARCHAR(MAX)" and "CHAR(10,2)" fail toInt and give 0, and
// "LONGTEXT(100)" gives 0 because it is LongText.
int Field::sizeFromDeclaration(const QString &declared)
{
    if (typeFromDeclaration(declared) != FieldType::Text)
        return 0;
    const qsizetype open = declared.indexOf(u'(');
    const qsizetype close = declared.indexOf(u')', open + 1);
    if (open < 0 || close < 0)
        return 0;
    bool ok = false;
    const int size = declared.mid(open + 1, close - open - 1).trimmed().toInt(&ok);
    return ok && size > 0 ? size : 0;
}

// A null stays null for every type. Text is trimmed before numeric parsing, so " 42 " becomes 42,
// and a bool becomes 0 or 1 in an Integer column. The throw comes before anything is stored, so
// setValue leaves the cell unchanged on bad input.
QVariant Field::toCell(const QVariant &value) const
{
    if (!value.isValid())
        return {};
    const int id = value.metaType().id();
    const bool isText = id == QMetaType::QString;
    bool ok = true;
    switch (m_type) {
    case FieldType::Integer: {
        const qint64 v = id == QMetaType::Bool ? qint64(value.toBool())
                         : isText              ? value.toString().trimmed().toLongLong(&ok)
                                               : value.toLongLong(&ok);
        if (!ok)
            throw QvError(QStringLiteral("'%1' is not a valid integer value").arg(value.toString()));
        return v;
    }
    case FieldType::Float: {
        const double v = isText ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
        if (!ok)
            throw QvError(QStringLiteral("'%1' is not a valid floating point value").arg(value.toString()));
        return v;
    }
    case FieldType::Boolean: {
        // For a non-text value ok stays true, so a Boolean column only throws on text that
        // parseBool does not know.
        const bool v = isText ? parseBool(value.toString(), ok) : value.toBool();
        if (!ok)
            throw QvError(QStringLiteral("'%1' is not a valid boolean value").arg(value.toString()));
        return v;
    }
    case FieldType::Text:
    case FieldType::LongText:
        return isText ? value : QVariant(value.toString());
    // Accepts a QDateTime, a QDate (taken as midnight, stored as "yyyy-MM-dd 00:00:00") or text in
    // the form fromIso reads. Any other type leaves dt invalid and throws.
    case FieldType::DateTime: {
        QDateTime dt;
        if (id == QMetaType::QDateTime)
            dt = value.toDateTime();
        else if (id == QMetaType::QDate)
            dt = QDateTime(value.toDate(), QTime(0, 0));
        else if (isText)
            dt = fromIso(value.toString().trimmed());
        if (!dt.isValid())
            throw QvError(QStringLiteral("'%1' is not a valid date and time").arg(value.toString()));
        return toIso(dt);
    }
    case FieldType::Unknown:
        break;
    }
    // An Unknown column keeps the value exactly as given.
    return value;
}

// Only a text cell in a DateTime column is parsed. Text that does not parse comes back as text,
// not as null.
QVariant Field::fromCell(const QVariant &cell) const
{
    if (m_type == FieldType::DateTime && cell.metaType().id() == QMetaType::QString) {
        const QDateTime dt = fromIso(cell.toString());
        if (dt.isValid())
            return dt;
    }
    return cell;
}

QVariant Field::value() const
{
    return fromCell(m_query->currentValue(m_index));
}

// Reads the raw cell without fromCell; fromCell never turns a valid cell into an invalid one, so
// the result is the same.
bool Field::isNull() const
{
    return !m_query->currentValue(m_index).isValid();
}

qint64 Field::asInteger() const
{
    return value().toLongLong();
}

double Field::asFloat() const
{
    return value().toDouble();
}

// A text cell, for instance in an Unknown column, is read with parseBool; text it does not
// recognise reads as false.
bool Field::asBoolean() const
{
    const QVariant v = value();
    if (v.metaType().id() == QMetaType::QString) {
        bool ok = false;
        return parseBool(v.toString(), ok);
    }
    return v.toBool();
}

// Booleans and date-times use the same forms a grid shows. Other values use QVariant::toString, so
// a null reads as the empty text.
QString Field::asString() const
{
    const QVariant v = value();
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.metaType().id() == QMetaType::QDateTime)
        return displayText(v);
    return v.toString();
}

QDateTime Field::asDateTime() const
{
    return value().toDateTime();
}

void Field::setValue(const QVariant &value)
{
    m_query->setCurrentValue(m_index, toCell(value));
}

// For Integer, Float and Boolean the trimmed text is parsed by toCell, which throws on bad input.
// For DateTime, the display format is tried first, then the locale's short date, then the short
// date plus " HH:mm:ss". If none matches, the raw text goes to toCell, which accepts the
// "yyyy-MM-dd[ HH:mm:ss]" form.
void Field::setText(const QString &text)
{
    if (m_type == FieldType::Text || m_type == FieldType::LongText || m_type == FieldType::Unknown) {
        setValue(text);
        return;
    }
    if (text.trimmed().isEmpty()) {
        setNull();
        return;
    }
    if (m_type == FieldType::DateTime) {
        QDateTime dt;
        if (!m_displayFormat.isEmpty())
            dt = QDateTime::fromString(text.trimmed(), m_displayFormat);
        if (!dt.isValid()) {
            const QLocale locale;
            const QString date = locale.dateFormat(QLocale::ShortFormat);
            // The short-date format alone gives midnight for date-only text. The second try
            // accepts what defaultDateTimeText shows for a time that is not midnight, so displayed
            // text can be typed back.
            dt = locale.toDateTime(text.trimmed(), date);
            if (!dt.isValid())
                dt = locale.toDateTime(text.trimmed(), date + QStringLiteral(" HH:mm:ss"));
        }
        if (dt.isValid()) {
            setValue(dt);
            return;
        }
    }
    setValue(text);
}

QString Field::displayText() const
{
    return displayText(value());
}

// Doubles use up to 15 significant digits, so 0.1 shows as "0.1" and very large or small values
// switch to exponent form. The edit mask applies only to string values, so numbers and dates never
// pass through it.
QString Field::displayText(const QVariant &value) const
{
    if (!value.isValid())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return m_displayFormat.isEmpty() ? defaultDateTimeText(dt) : dt.toString(m_displayFormat);
    }
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QString:
        return m_mask.isEmpty() ? value.toString() : m_mask.format(value.toString());
    default:
        return value.toString();
    }
}
