/*
 * Looks up a parsed property's parameters and turns its still-escaped value into text, components
 * or list values, and formats the messages for cards that fail. The value stays escaped until
 * asked for: components() and listValues() first split with splitEscaped and only then unescape
 * each part, so an escaped separator survives inside its part. escape() and unescape() are the
 * writing and reading sides of the same backslash rules.
 */
#include "vcard/VCard.h"

QStringList VCardProperty::param(const QString &paramName) const
{
    QStringList out;
    for (const VCardParam &p : params)
        if (p.name == paramName)
            out += p.values;
    return out;
}

bool VCardProperty::hasParam(const QString &paramName) const
{
    for (const VCardParam &p : params)
        if (p.name == paramName)
            return true;
    return false;
}

QString VCardProperty::firstParam(const QString &paramName) const
{
    for (const VCardParam &p : params)
        if (p.name == paramName)
            return p.values.isEmpty() ? QStringLiteral("") : p.values.first();
    return {};
}

QString VCardProperty::text() const
{
    // Text without a backslash has nothing to undo, so it is returned without scanning it again.
    return value.contains(u'\\') ? VCardText::unescape(value) : value;
}

QStringList VCardProperty::components() const
{
    QStringList out;
    // Splitting before unescaping keeps an escaped separator in its component: "Lee;Ann\;B" gives
    // "Lee" and "Ann;B".
    for (QStringView part : VCardText::splitEscaped(value, u';'))
        out.append(VCardText::unescape(part));
    return out;
}

QStringList VCardProperty::listValues() const
{
    QStringList out;
    for (QStringView part : VCardText::splitEscaped(value, u','))
        out.append(VCardText::unescape(part));
    return out;
}

const VCardProperty *VCard::find(const QString &name) const
{
    for (const VCardProperty &p : properties)
        if (p.name == name)
            return &p;
    return nullptr;
}

QString VCard::displayName() const
{
    const VCardProperty *fn = find(QStringLiteral("FN"));
    return fn ? fn->text().trimmed() : QString();
}

QString VCardProblem::text() const
{
    QString where;
    // Card 0 marks a line outside every card, which gets only "line N: reason".
    if (card > 0) {
        where = QStringLiteral("card %1").arg(card);
        if (!name.isEmpty())
            where += QStringLiteral(" (\"%1\")").arg(name);
        where += QStringLiteral(", ");
    }
    return where + QStringLiteral("line %1: %2").arg(line).arg(reason);
}

QString VCardProblem::shortName(const QString &name)
{
    constexpr qsizetype kShown = 80;
    // A name of exactly 80 characters is kept whole; one of 81 becomes its first 80 followed by
    // "...".
    return name.size() <= kShown ? name : name.left(kShown) + QStringLiteral("...");
}

namespace VCardText {

QString escape(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u',':
            out += QLatin1String("\\,");
            break;
        case u';':
            out += QLatin1String("\\;");
            break;
        case u'\r':
            // A CR directly followed by LF is one break: the LF is skipped so it does not add a
            // second "\n".
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += QLatin1String("\\n");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString unescape(QStringView text)
{
    if (!text.contains(u'\\'))
        return text.toString();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash that ends the text has nothing to escape and is copied as it stands.
        if (c != u'\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar n = text[i + 1];
        switch (n.unicode()) {
        case u'n':
        case u'N':
            out += u'\n';
            ++i;
            break;
        case u'\\':
        case u',':
        case u';':
        case u':':
            out += n;
            ++i;
            break;
        default: // not an escape (a 2.1 writer's backslash in a path): kept
            out += c;
        }
    }
    return out;
}

QList<QStringView> splitEscaped(QStringView text, QChar separator)
{
    QList<QStringView> parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\') {
            // The character after a backslash is skipped, so an escaped separator never splits:
            // "a\,b,c" split at "," gives "a\,b" and "c".
            ++i;
        } else if (text[i] == separator) {
            parts.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    // The last part is always added, so empty text gives one empty part and "a," gives "a" and "".
    parts.append(text.sliced(start));
    return parts;
}

} // namespace VCardText
