// Opens the joined contact query over a large book and sorts it by name in memory, the
// way the grid shows a whole book.
//
//   bench_engine_contacts create FILE   writes a book database: 100,000 contacts with
//                                       150,000 data rows in 10 groups
//   bench_engine_contacts open FILE     opens the contact query on all groups, sorts it
//                                       by name, prints the times
//   bench_engine_contacts sql           prints the same query ordered by name, for the
//                                       sqlite3 command-line tool
//
// Compare with: time sqlite3 FILE "$(bench_engine_contacts sql)" > /dev/null

#include "book/Connection.h"
#include "book/Query.h"
#include "book/Schema.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>

namespace {

// Number of contacts that create writes. Each odd id gets two data rows and each even id one, so
// 100,000 contacts give 50,000 × 2 + 50,000 × 1 = 150,000 data rows.
constexpr int kContacts = 100000;
// Contacts are spread over groups by id % kGroups. The query's in-list gets one placeholder per
// group, :p0 to :p9.
constexpr int kGroups = 10;
// Keeps a data row when its contact's expand_value is not -1, or, for -1, only the main row.
// create writes expand_value 0 or 2 and never -1, so every one of the 150,000 joined rows passes.
const QString kFilter = QStringLiteral("and ((expand_value <> -1) or ((expand_value = -1) and (isMain = True)))");

// Returns three lines: the join with its group in-list, the filter, and an empty line. open hands
// them to setSqlLines; sql mode joins them with spaces.
QStringList contactQuery()
{
    // Builds ":p0,:p1,...,:p9" so the in-list has one named parameter per group.
    QStringList marks;
    for (int i = 0; i < kGroups; ++i)
        marks.append(QStringLiteral(":p%1").arg(i));
    return {QStringLiteral("SELECT * FROM subscribers s, data d WHERE (s.subscriber_id = d.subscriber_id) and "
                           "( group_id in (")
                + marks.join(u',') + QStringLiteral("))"),
            kFilter, QString()};
}

// Deterministic names: surname and given name from syllables, some with accents.
QString nameOf(quint32 n)
{
    // Twenty syllables: each step takes x % 20 as an index, then divides x by 20 to move to the
    // next base-20 digit.
    static const char *const syllables[] = {"ka", "ro", "mi",  "del", "an", "to", "ber", "li", "sa", "no",
                                            "vi", "ch", "ell", "ma",  "ri", "go", "tin", "ne", "lu", "pa"};
    // Three capital prefixes, plus an empty string at index 3 for surnames with no prefix.
    static const QString accented[] = {QStringLiteral("É"), QStringLiteral("Ö"), QStringLiteral("Å"), QString()};
    // Unsigned 32-bit arithmetic wraps, so neighbouring ids scatter. For n = 0, x = 12345; 12345 %
    // 7 = 4 gives no prefix; digits 5, 17, 10 give "Tonevi", then (1+7) % 20 and (0+7) % 20 give
    // "Sali", so the name is "Tonevi Sali".
    quint32 x = n * 2654435761u + 12345u;
    // When x % 7 is 0, 1 or 2 (about 3 in 7 names), x % 3 picks one of the three capitals;
    // otherwise index 3 picks the empty prefix.
    QString surname = accented[x % 7 < 3 ? x % 3 : 3];
    for (int i = 0; i < 3; ++i, x /= 20)
        surname += QString::fromLatin1(syllables[x % 20]);
    QString given;
    for (int i = 0; i < 2; ++i, x /= 20)
        given += QString::fromLatin1(syllables[(x + 7) % 20]);
    // Capitalizes the first letter. An accented prefix is already upper case and stays as it is.
    surname[0] = surname[0].toUpper();
    given[0] = given[0].toUpper();
    return surname + u' ' + given;
}

int create(const QString &file)
{
    // Removes any earlier file so that Create starts from an empty database.
    QFile::remove(file);
    Connection c;
    c.open(ConnectionString::forFile(file, QStringLiteral("Q")), Connection::OpenMode::Create);
    Schema::create(c);
    // One transaction holds all 250,000 inserts.
    c.beginTransaction();
    // Two statements, each set once and then reused: every loop only rebinds parameters and
    // executes.
    Query contact(&c), data(&c);
    contact.setSql(QStringLiteral("insert into subscribers (subscriber_id, name, [note], datefield, group_id, "
                                  "expand_value) values (:id, :name, :note, :date, :group, :expand)"));
    data.setSql(QStringLiteral("insert into data (subscriber_id, phone, pNote, pActive, address, aActive, e_mail, "
                               "eActive, url, uActive, icq, isMain) values (:id, :phone, :pnote, :pa, :address, "
                               ":aa, :mail, :ea, :url, :ua, :icq, :main)"));
    int dataRows = 0;
    for (int id = 0; id < kContacts; ++id) {
        const QString name = nameOf(quint32(id));
        contact.setParameter(QStringLiteral("id"), id);
        contact.setParameter(QStringLiteral("name"), name);
        // Every third id (id % 3 == 0) gets a note; the rest get NULL.
        contact.setParameter(QStringLiteral("note"),
                             id % 3 ? QVariant() : QVariant(QStringLiteral("met at %1").arg(id % 97)));
        // Even ids get a zero-padded date with month id % 12 + 1 and day id % 28 + 1. For example,
        // id 14 gives "2010-03-15 00:00:00". Odd ids get NULL.
        contact.setParameter(QStringLiteral("date"), id % 2 ? QVariant()
                                                            : QVariant(QStringLiteral("2010-%1-%2 00:00:00")
                                                                           .arg(id % 12 + 1, 2, 10, QChar(u'0'))
                                                                           .arg(id % 28 + 1, 2, 10, QChar(u'0'))));
        contact.setParameter(QStringLiteral("group"), id % kGroups);
        const int rows = id % 2 ? 2 : 1; // 150,000 data rows in all
        // expand_value is 2 for contacts with two data rows and 0 otherwise.
        contact.setParameter(QStringLiteral("expand"), rows > 1 ? 2 : 0);
        contact.execute();
        // dataRows counts rows across all contacts and numbers their phones and addresses.
        for (int r = 0; r < rows; ++r, ++dataRows) {
            data.setParameter(QStringLiteral("id"), id);
            // * and % bind left to right, so this is (dataRows × 7919) % 9999999 added in 64-bit
            // arithmetic. For example, row 1 gives "8880007919".
            data.setParameter(QStringLiteral("phone"), QString::number(8880000000LL + dataRows * 7919LL % 9999999));
            data.setParameter(QStringLiteral("pnote"), r ? QStringLiteral("work") : QStringLiteral("home"));
            data.setParameter(QStringLiteral("pa"), true);
            data.setParameter(QStringLiteral("address"),
                              QStringLiteral("%1 Main Street, Springfield").arg(dataRows % 500));
            // A contact's first row (r == 0) is its main, active-address row with a url and an icq
            // number. A second row is marked "work".
            data.setParameter(QStringLiteral("aa"), r == 0);
            data.setParameter(QStringLiteral("mail"),
                              name.section(u' ', 0, 0).toLower() + QStringLiteral("@example.org"));
            data.setParameter(QStringLiteral("ea"), true);
            data.setParameter(QStringLiteral("url"), r ? QVariant() : QVariant(QStringLiteral("www.example.org")));
            data.setParameter(QStringLiteral("ua"), r == 0);
            data.setParameter(QStringLiteral("icq"), r ? QVariant() : QVariant(QString::number(100000000 + id)));
            data.setParameter(QStringLiteral("main"), r == 0);
            data.execute();
        }
    }
    c.commitTransaction();
    std::printf("%d contacts, %d data rows written to %s\n", kContacts, dataRows, qPrintable(file));
    return 0;
}

int open(const QString &file)
{
    // total also covers connecting and preparing, not only the three timed steps.
    QElapsedTimer total;
    total.start();
    Connection c;
    c.open(ConnectionString::forFile(file, QStringLiteral("Q")));
    Query q(&c);
    q.setSqlLines(contactQuery());
    // Binds :p0 to :p9 to groups 0 to 9, so every contact in the book is selected.
    for (int i = 0; i < kGroups; ++i)
        q.setParameter(QStringLiteral("p%1").arg(i), i);
    QElapsedTimer step;
    step.start();
    q.open();
    // restart returns the open time and starts timing the sort.
    const qint64 openMs = step.restart();
    // Sorts the loaded rows in memory by name, with no ORDER BY sent to the database.
    q.sort(QStringLiteral("name"));
    const qint64 sortMs = step.restart();
    // Touch the sorted rows the way the row map does.
    const int id = q.fieldByName(QStringLiteral("s.subscriber_id")).index();
    qint64 sum = 0;
    // Sums every row's id so the walk yields a printed check value.
    for (int r = 0; r < q.recordCount(); ++r)
        sum += q.value(r, id).toLongLong();
    const qint64 walkMs = step.elapsed();
    std::printf("rows %d  open %lld ms  sort %lld ms  walk %lld ms  total %lld ms  (check %lld)\n", q.recordCount(),
                openMs, sortMs, walkMs, total.elapsed(), sum);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // With no argument, mode is empty and main falls through to the usage message.
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    try {
        // create and open need a file argument; without it, main prints the usage and exits with
        // 2.
        if (mode == QLatin1String("create") && argc > 2)
            return create(QString::fromLocal8Bit(argv[2]));
        if (mode == QLatin1String("open") && argc > 2)
            return open(QString::fromLocal8Bit(argv[2]));
        if (mode == QLatin1String("sql")) {
            QStringList ids;
            for (int i = 0; i < kGroups; ++i)
                ids.append(QString::number(i));
            QStringList lines = contactQuery();
            // The sqlite3 tool receives no bound parameters, so the run ":p0,...,:p9" in the first
            // line becomes the literal "0,1,...,9".
            lines[0].replace(QRegularExpression(QStringLiteral(":p\\d+(,:p\\d+)*")), ids.join(u','));
            // Joining the three lines leaves a trailing space from the empty last line, which
            // trimmed removes. ORDER BY name matches the in-memory sort.
            std::printf("%s ORDER BY name\n", qPrintable(lines.join(u' ').trimmed()));
            return 0;
        }
    } catch (const std::exception &e) {
        // Any std::exception escaping create, open or sql mode is printed and ends with exit code
        // 1.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: %s create FILE | open FILE | sql\n", argv[0]);
    return 2;
}
