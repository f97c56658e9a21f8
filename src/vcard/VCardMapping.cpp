#include "vcard/VCardMapping.h"

#include "vcard/LocalDates.h"
#include "vcard/VCardWriter.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <utility>

namespace VCardMapping {

namespace {

const QString kRow = QStringLiteral("X-QVPB-ROW");
const QString kNote = QStringLiteral("X-QVPB-NOTE");
const QString kActive = QStringLiteral("X-QVPB-ACTIVE");
const QString kNull = QStringLiteral("X-QVPB-NULL");
const QString kDate = QStringLiteral("X-QVPB-DATE");
const QString kGroup = QStringLiteral("X-QVPB-GROUP");
const QString kExpand = QStringLiteral("X-QVPB-EXPAND");
const QString kOwnPrefix = QStringLiteral("X-QVPB-");

const char *const kItemProperty[kItemKinds] = {"TEL", "ADR", "EMAIL", "URL"};
// The same as views with their lengths, compared with every property of every card.
constexpr QLatin1StringView kItemName[kItemKinds] = {QLatin1StringView("TEL"), QLatin1StringView("ADR"),
                                                     QLatin1StringView("EMAIL"), QLatin1StringView("URL")};

using VCardText::escape;

// "Lee, Ann" and "Ann Lee" both give family "Lee" and given "Ann"; one word is a given
// name. N only helps other programs: our own reading takes the name from FN.
QString nameComponents(const QString &name)
{
    QString family, given;
    const QString trimmed = name.trimmed();
    if (const qsizetype comma = trimmed.indexOf(u','); comma > 0) {
        family = trimmed.left(comma).trimmed();
        given = trimmed.mid(comma + 1).trimmed();
    } else {
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        QStringList words = trimmed.split(blanks, Qt::SkipEmptyParts);
        if (words.size() > 1)
            family = words.takeLast();
        given = words.join(u' ');
    }
    return escape(family) + u';' + escape(given) + QStringLiteral(";;;");
}

QChar flagChar(const QVariant &flag)
{
    return !flag.isValid() ? u'-' : flag.toBool() ? u'1' : u'0';
}

QVariant flagFrom(QChar c)
{
    if (c == u'1')
        return true;
    if (c == u'0')
        return false;
    return {};
}

QString boolText(const QVariant &v)
{
    return !v.isValid() ? QString() : v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
}

// TYPE values as a note: "work, cell". The ones every card repeats say nothing.
QVariant typeNote(const VCardProperty &p)
{
    static const QStringList noise = {QStringLiteral("pref"), QStringLiteral("internet"), QStringLiteral("voice"),
                                      QStringLiteral("x400")};
    QStringList words;
    // A line may carry thousands of types: past a few, a set says which were seen.
    constexpr qsizetype kLookedThrough = 16;
    QSet<QString> seen;
    for (const QString &value : p.param(QStringLiteral("TYPE")))
        for (const QString &part : value.split(u',', Qt::SkipEmptyParts)) {
            const QString w = part.trimmed().toLower();
            if (w.isEmpty() || noise.contains(w) || (seen.isEmpty() ? words.contains(w) : seen.contains(w)))
                continue;
            words.append(w);
            if (!seen.isEmpty())
                seen.insert(w);
            else if (words.size() > kLookedThrough)
                seen = QSet<QString>(words.cbegin(), words.cend());
        }
    return words.isEmpty() ? QVariant() : QVariant(words.join(QStringLiteral(", ")));
}

// Apple's custom labels ("_$!<Mobile>!$_" for its own, plain text for the user's).
QString labelText(const QString &label)
{
    QString t = label.trimmed();
    if (t.startsWith(QLatin1String("_$!<")) && t.endsWith(QLatin1String(">!$_")))
        t = t.mid(4, t.size() - 8);
    return t;
}

// The components (still escaped, as VCardText::splitEscaped gives them) unescaped,
// trimmed and joined, the empty ones left out.
QString joinedComponents(const QList<QStringView> &parts, const QString &separator, const QList<int> &order = {})
{
    QStringList out;
    const int count = order.isEmpty() ? int(parts.size()) : int(order.size());
    for (int i = 0; i < count; ++i) {
        const int at = order.isEmpty() ? i : order[i];
        if (at >= parts.size())
            continue;
        const QString part = VCardText::unescape(parts[at]).trimmed();
        if (!part.isEmpty())
            out.append(part);
    }
    return out.join(separator);
}

QString joinedComponents(const VCardProperty &p, const QString &separator, const QList<int> &order = {})
{
    return joinedComponents(VCardText::splitEscaped(p.value, u';'), separator, order);
}

QString itemValue(const VCardProperty &p, ItemKind kind, bool own)
{
    if (kind == ItemKind::Address) {
        // Still escaped: a component is empty exactly when its unescaped text is.
        const QList<QStringView> parts = VCardText::splitEscaped(p.value, u';');
        bool onlyStreet = parts.size() >= 3;
        for (int i = 0; i < parts.size() && onlyStreet; ++i)
            onlyStreet = i == 2 || parts[i].isEmpty();
        if (own && onlyStreet)
            return VCardText::unescape(parts[2]);
        // post office box, extended address, street, locality, region, code, country
        return joinedComponents(parts, QStringLiteral(", "));
    }
    QString v = p.text();
    if (!own)
        v = v.trimmed();
    if (kind == ItemKind::Phone && v.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
        v = v.mid(4);
    return v;
}

// A note that is a word other programs know ("cell", "work") goes out as TYPE as well,
// so they show it; our own reading takes the note from X-QVPB-NOTE.
QString standardType(ItemKind kind, const QVariant &note)
{
    static const QStringList phoneTypes = {QStringLiteral("home"),  QStringLiteral("work"),     QStringLiteral("cell"),
                                           QStringLiteral("fax"),   QStringLiteral("pager"),    QStringLiteral("text"),
                                           QStringLiteral("video"), QStringLiteral("textphone")};
    QString word = note.toString().trimmed().toLower();
    if (word.isEmpty())
        return {};
    if (kind == ItemKind::Phone ? phoneTypes.contains(word)
                                : (word == QLatin1String("home") || word == QLatin1String("work")))
        return word;
    return {};
}

struct Extra
{
    QLatin1StringView property;
    QLatin1StringView label;
};
constexpr Extra kExtras[] = {{QLatin1StringView("ORG"), QLatin1StringView("Organization")},
                             {QLatin1StringView("TITLE"), QLatin1StringView("Title")},
                             {QLatin1StringView("ROLE"), QLatin1StringView("Role")},
                             {QLatin1StringView("NICKNAME"), QLatin1StringView("Nickname")},
                             {QLatin1StringView("BDAY"), QLatin1StringView("Birthday")},
                             {QLatin1StringView("ANNIVERSARY"), QLatin1StringView("Anniversary")}};

// The property groups of our own rows, in the order the card names them. A card names
// a row's properties one after another, so the row found last is tried first. The few
// rows of a card are looked through; a card of many rows gets an index, so that finding
// a row never grows with their number.
class OwnRows
{
public:
    bool contains(const QString &group) const { return find(group) >= 0; }
    void insert(const QString &group, qsizetype row)
    {
        m_groups.append({group, row});
        if (!m_index.isEmpty()) {
            m_index.insert(group, m_groups.size() - 1);
        } else if (m_groups.size() > kLookedThrough) {
            for (qsizetype i = 0; i < m_groups.size(); ++i)
                m_index.insert(m_groups[i].first, i);
        }
    }
    qsizetype value(const QString &group) const
    {
        const qsizetype at = find(group);
        return at < 0 ? -1 : m_groups[at].second;
    }

private:
    static constexpr qsizetype kLookedThrough = 16;

    qsizetype find(const QString &group) const
    {
        if (m_last < m_groups.size() && m_groups[m_last].first == group)
            return m_last;
        if (!m_index.isEmpty()) {
            const auto it = m_index.constFind(group);
            return it == m_index.cend() ? -1 : m_last = *it;
        }
        for (qsizetype i = 0; i < m_groups.size(); ++i)
            if (m_groups[i].first == group)
                return m_last = i;
        return -1;
    }

    QVarLengthArray<std::pair<QString, qsizetype>, 8> m_groups;
    QHash<QString, qsizetype> m_index; // group -> its place in m_groups, once there are many
    mutable qsizetype m_last = 0;
};

// A stored date from an ISO date and time: with `dates`, the text LocalDates gives, else
// a QDateTime; Null when the text is no date.
QVariant dateValue(const QString &text, const LocalDates *dates)
{
    if (dates) {
        if (LocalDates::Result r = dates->stored(text); r.plain)
            return r.stored.isNull() ? QVariant() : QVariant(r.stored);
    }
    const QDateTime date = QDateTime::fromString(text, text.contains(u'.') ? Qt::ISODateWithMs : Qt::ISODate);
    return date.isValid() ? QVariant(date) : QVariant();
}

// "yyyy-MM-dd" or "yyyyMMdd"; read by hand, as every card of ours carries one.
QDate isoDay(QStringView day)
{
    const bool extended = day.size() == 10;
    if (!extended && day.size() != 8)
        return {};
    if (extended && (day[4] != u'-' || day[7] != u'-'))
        return {};
    auto number = [day](qsizetype at, int count) {
        int value = 0;
        for (qsizetype i = at; i < at + count; ++i) {
            if (day[i] < u'0' || day[i] > u'9')
                return -1;
            value = value * 10 + (day[i].unicode() - u'0');
        }
        return value;
    };
    const int y = number(0, 4), m = number(extended ? 5 : 4, 2), d = number(extended ? 8 : 6, 2);
    return QDate::isValid(y, m, d) ? QDate(y, m, d) : QDate();
}

// The day of a BDAY ("1980-02-03", "19800203", either with a time after it: the day as
// written, as the contact form keeps a date). A day without a year or a free text gives
// no date.
QDate birthday(const QString &text)
{
    const QStringView t = QStringView(text).trimmed();
    const qsizetype time = t.indexOf(u'T');
    return isoDay(time < 0 ? t : t.first(time));
}

// The day of a stored date (a QString "yyyy-MM-dd ..." or a QDateTime).
QDate dayOf(const QVariant &date)
{
    if (date.typeId() == QMetaType::QString)
        return isoDay(QStringView(*static_cast<const QString *>(date.constData())).left(10));
    return date.toDateTime().date();
}

} // namespace

void write(VCardWriter &w, const ContactRecord &c)
{
    w.beginCard();
    const QString name = c.name.toString();
    w.property(QStringLiteral("FN"), escape(name));
    w.property(QStringLiteral("N"), nameComponents(name));
    if (c.note.isValid())
        w.property(QStringLiteral("NOTE"), escape(c.note.toString()));
    if (const QDateTime date = c.date.toDateTime(); c.date.isValid() && date.isValid()) {
        w.property(kDate, date.toString(date.time().msec() ? Qt::ISODateWithMs : Qt::ISODate));
        // Other programs show the day as a birthday; our own reading takes X-QVPB-DATE.
        w.property(QStringLiteral("BDAY"),
                   date.date().toString(w.version() == VCardVersion::V4_0 ? QStringLiteral("yyyyMMdd")
                                                                          : QStringLiteral("yyyy-MM-dd")));
    }
    if (!c.groupPath.isEmpty()) {
        w.property(QStringLiteral("CATEGORIES"), escape(c.groupPath.join(kCategorySeparator)));
        QStringList parts;
        for (const QString &g : c.groupPath)
            parts.append(escape(g));
        w.property(kGroup, parts.join(u';'));
    }
    if (c.expand.isValid())
        w.property(kExpand, QString::number(c.expand.toLongLong()));

    for (qsizetype r = 0; r < c.rows.size(); ++r) {
        const ContactRow &row = c.rows[r];
        const QString group = QStringLiteral("row%1").arg(r + 1);
        QString flags;
        for (const ContactItem &item : row.items)
            flags += flagChar(item.active);
        w.property(group, kRow, {{kActive, {flags}}}, boolText(row.isMain));
        for (int k = 0; k < kItemKinds; ++k) {
            const ContactItem &item = row.items[size_t(k)];
            if (!item.text.isValid() && !item.note.isValid())
                continue;
            QList<VCardParam> params;
            if (const QString type = standardType(ItemKind(k), item.note); !type.isEmpty())
                params.append({QStringLiteral("TYPE"), {type}});
            if (item.note.isValid())
                params.append({kNote, {item.note.toString()}});
            if (!item.text.isValid())
                params.append({kNull, {QStringLiteral("1")}});
            QString text = escape(item.text.toString());
            // Reading takes a number out of its "tel:" URI; a number typed with one keeps it.
            if (ItemKind(k) == ItemKind::Phone && text.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
                text.prepend(QLatin1String("tel:"));
            w.property(group, QLatin1String(kItemProperty[k]), params,
                       ItemKind(k) == ItemKind::Address ? QStringLiteral(";;") + text + QStringLiteral(";;;;") : text);
        }
        if (row.icq.isValid())
            w.property(group, QStringLiteral("IMPP"), {}, QStringLiteral("icq:") + escape(row.icq.toString()));
    }
    w.endCard();
}

Imported read(const VCard &card, const LocalDates *dates, int maxRows)
{
    Imported out;
    ContactRecord &c = out.contact;
    bool ours = false;
    OwnRows ownRow; // property group (upper-case) -> row
    QList<ContactRow> rows;
    QList<int> rowLines; // where each row begins: its marker, or the first value of a foreign row
    QVarLengthArray<std::array<bool, kItemKinds + 1>, 8> filled; // which values of an own row are taken
    QHash<QString, QString> labels;
    {
        qsizetype markers = 0;
        for (const VCardProperty &p : card.properties)
            markers += p.name == kRow ? 1 : 0;
        rows.reserve(markers);
    }
    for (const VCardProperty &p : card.properties) {
        if (p.name.startsWith(kOwnPrefix))
            ours = true;
        if (p.name == kRow && !p.group.isEmpty() && !ownRow.contains(p.group)) {
            ContactRow row;
            const QString value = p.text().trimmed();
            row.isMain = value.isEmpty() ? QVariant() : QVariant(value == QLatin1String("1"));
            const QString flags = p.firstParam(kActive);
            for (int k = 0; k < kItemKinds; ++k)
                row.items[size_t(k)].active =
                    flags.isNull() ? QVariant(false) : flagFrom(k < flags.size() ? flags[k] : QChar(u'-'));
            ownRow.insert(p.group, rows.size());
            rows.append(std::move(row));
            rowLines.append(p.line);
            filled.append(std::array<bool, kItemKinds + 1>{});
            if (flags.isNull()) // a marker without flags: the program's rule, set once the values are known
                filled.last()[kItemKinds] = true;
        } else if (p.name == QLatin1String("X-ABLABEL") && !p.group.isEmpty()) {
            labels.insert(p.group, labelText(p.text()));
        }
    }

    std::array<QList<ContactItem>, kItemKinds> foreign;
    QStringList foreignIcq;
    QList<int> foreignLines; // where each foreign row begins
    QStringList extras;
    QStringList notes;
    const VCardProperty *bday = nullptr;
    for (const VCardProperty &p : card.properties) {
        int kind = -1;
        for (int k = 0; k < kItemKinds; ++k)
            if (p.name == kItemName[k])
                kind = k;
        const qsizetype own = p.group.isEmpty() ? -1 : ownRow.value(p.group);
        if (kind >= 0) {
            if (own >= 0 && !filled[own][size_t(kind)]) {
                filled[own][size_t(kind)] = true;
                ContactItem &item = rows[own].items[size_t(kind)];
                item.text = p.hasParam(kNull) ? QVariant() : QVariant(itemValue(p, ItemKind(kind), true));
                item.note = p.hasParam(kNote) ? QVariant(p.firstParam(kNote)) : QVariant();
                continue;
            }
            const QString value = itemValue(p, ItemKind(kind), false);
            if (value.isEmpty())
                continue;
            QVariant note = typeNote(p);
            if (const QString label = labels.value(p.group); !p.group.isEmpty() && !label.isEmpty())
                note = label;
            foreign[size_t(kind)].append({value, note, true});
            if (foreign[size_t(kind)].size() > foreignLines.size())
                foreignLines.append(p.line);
        } else if (p.name == QLatin1String("IMPP") || p.name == QLatin1String("X-ICQ")) {
            QString value = p.text().trimmed();
            const bool icq =
                p.name == QLatin1String("X-ICQ") || value.startsWith(QLatin1String("icq:"), Qt::CaseInsensitive);
            if (p.name == QLatin1String("IMPP") && icq)
                value = own >= 0 ? p.text().mid(4) : value.mid(4);
            if (!icq) {
                if (!value.isEmpty())
                    extras.append(QStringLiteral("Messenger: ") + value);
            } else if (own >= 0 && !rows[own].icq.isValid()) {
                rows[own].icq = value;
            } else if (!value.isEmpty()) {
                foreignIcq.append(value);
                if (foreignIcq.size() > foreignLines.size())
                    foreignLines.append(p.line);
            }
        } else if (p.name == QLatin1String("NOTE")) {
            notes.append(p.text());
        } else if (p.name == kDate) {
            if (QVariant date = dateValue(p.text().trimmed(), dates); date.isValid())
                c.date = std::move(date);
        } else if (p.name == QLatin1String("BDAY") && !bday) {
            bday = &p;
        } else if (p.name == kGroup) {
            QStringList path = p.components();
            path.removeAll(QString());
            out.groupPath = path;
        } else if (p.name == kExpand) {
            bool ok = false;
            const qint64 v = p.text().trimmed().toLongLong(&ok);
            if (ok)
                c.expand = v;
        } else if (p.name == QLatin1String("CATEGORIES") && out.category.isEmpty()) {
            for (const QString &value : p.listValues())
                if (!value.trimmed().isEmpty()) {
                    out.category = value.trimmed();
                    break;
                }
        }
    }

    // The birthday is the contact's date when the card gives none of our own. On our own
    // card BDAY repeats X-QVPB-DATE's day, which then needs no line in the note.
    const bool ownDate = ours && c.date.isValid();
    if (!c.date.isValid() && bday)
        if (const QDate day = birthday(bday->text()); day.isValid())
            c.date = dateValue(day.toString(Qt::ISODate) + QStringLiteral("T00:00:00"), dates);

    // Own rows whose marker carried no flags get the program's rule.
    for (qsizetype r = 0; r < rows.size(); ++r)
        if (filled[r][kItemKinds])
            for (ContactItem &item : rows[r].items)
                item.active = item.text.isValid();

    // The k-th value of each kind goes into the k-th foreign row.
    const qsizetype foreignRows = foreignLines.size();
    if (rows.size() + foreignRows > maxRows) {
        // The row that is one too many, in the order of the file.
        QList<int> lines = rowLines + foreignLines;
        std::nth_element(lines.begin(), lines.begin() + maxRows, lines.end());
        out.error = QStringLiteral("the card gives its contact more than %1 rows").arg(maxRows);
        out.errorLine = lines[maxRows];
        return out;
    }
    const bool firstIsMain = rows.isEmpty();
    rows.reserve(rows.size() + std::max(foreignRows, qsizetype(1)));
    for (qsizetype r = 0; r < foreignRows; ++r) {
        ContactRow row;
        for (int k = 0; k < kItemKinds; ++k)
            row.items[size_t(k)] = r < foreign[size_t(k)].size() ? foreign[size_t(k)][r] : ContactItem{{}, {}, false};
        if (r < foreignIcq.size())
            row.icq = foreignIcq[r];
        row.isMain = firstIsMain && r == 0;
        rows.append(std::move(row));
    }
    if (rows.isEmpty()) { // every contact has a data row
        ContactRow row;
        for (ContactItem &item : row.items)
            item.active = false;
        row.isMain = true;
        rows.append(std::move(row));
    }
    // The list shows a contact by its main row: without one it would show nowhere, with
    // two twice. Whatever the card marks, the first marked row stays, else the first row.
    {
        qsizetype main = -1;
        for (qsizetype r = 0; r < rows.size(); ++r)
            if (rows[r].isMain.toBool()) {
                if (main < 0)
                    main = r;
                else
                    rows[r].isMain = false;
            }
        if (main < 0)
            rows[0].isMain = true;
    }

    // The name: FN, N, ORG, the first e-mail address, the first phone number.
    bool nameFromOrg = false;
    QString name;
    if (const VCardProperty *fn = card.find(QStringLiteral("FN")))
        name = ours ? fn->text() : fn->text().trimmed();
    if (name.isEmpty())
        if (const VCardProperty *n = card.find(QStringLiteral("N"))) {
            // prefix, given, additional, family, suffix; lists inside are joined by blanks
            name = joinedComponents(*n, QStringLiteral(" "), {3, 1, 2, 0, 4}).replace(u',', u' ').simplified();
        }
    if (name.isEmpty())
        if (const VCardProperty *org = card.find(QStringLiteral("ORG"))) {
            name = joinedComponents(*org, QStringLiteral(", "));
            nameFromOrg = !name.isEmpty();
        }
    for (const ItemKind kind : {ItemKind::EMail, ItemKind::Phone})
        for (qsizetype r = 0; r < rows.size() && name.isEmpty(); ++r)
            if (const QString t = rows[r].item(kind).text.toString().trimmed(); !t.isEmpty())
                name = t;
    if (name.isEmpty()) {
        out.error = QStringLiteral("the card has no name, e-mail address or phone number");
        return out;
    }
    c.name = name;

    // What has no column of its own goes into the note, so nothing is lost.
    for (const VCardProperty &p : card.properties)
        for (const Extra &e : kExtras)
            if (p.name == e.property && !(nameFromOrg && p.name == QLatin1String("ORG"))
                && !(ownDate && p.name == QLatin1String("BDAY") && birthday(p.text()) == dayOf(c.date))) {
                const QString value = p.name == QLatin1String("ORG")
                                          ? joinedComponents(p, QStringLiteral(", "))
                                          : p.listValues().join(QStringLiteral(", ")).trimmed();
                if (!value.isEmpty())
                    extras.append(e.label + QStringLiteral(": ") + value);
            }
    if (!notes.isEmpty() || !extras.isEmpty()) {
        QStringList parts = notes;
        parts += extras;
        c.note = ours && extras.isEmpty() ? notes.first() : parts.join(u'\n');
    }

    if (rows.size() == 1)
        c.expand = qint64(0);
    else if (!c.expand.isValid() || (c.expand.toLongLong() != -1 && c.expand.toLongLong() <= 1))
        c.expand = qint64(-1);
    c.rows = std::move(rows);
    return out;
}

} // namespace VCardMapping
