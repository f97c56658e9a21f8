#include "vcard/LocalDates.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

namespace {

// What the import stored before LocalDates: the card's text read by QDateTime in local
// time, written as the book keeps dates when valid.
QString throughQDateTime(const QString &text)
{
    const QDateTime dt = QDateTime::fromString(text, text.contains(u'.') ? Qt::ISODateWithMs : Qt::ISODate);
    if (!dt.isValid())
        return {};
    return dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                        : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The process's zone for the test's length.
class ZoneScope
{
public:
    explicit ZoneScope(const QByteArray &zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneScope()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

// Around every change of a zone's offset (gaps where clocks go forward, a whole skipped
// day, half-hour changes, changes at midnight, summer time below standard time) and on
// ordinary days across the years, LocalDates gives what QDateTime gives.
TEST(VCardLocalDates, AgreeWithQDateTimeAroundEveryOffsetChange)
{
    const char *const zones[] = {
        "Europe/Berlin", "America/Sao_Paulo", "Australia/Lord_Howe", "Africa/Casablanca", "Pacific/Apia",
        "Europe/London", "America/St_Johns",  "Asia/Kolkata",        "America/New_York",  "UTC"};
    int zonesTried = 0;
    for (const char *zone : zones) {
        if (!QFileInfo::exists(QStringLiteral("/usr/share/zoneinfo/") + QLatin1String(zone)))
            continue;
        ++zonesTried;
        ZoneScope scope(zone);
        const LocalDates dates;
        QStringList texts;
        const QTimeZone tz(zone);
        const auto changes = tz.transitions(QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC),
                                            QDateTime(QDate(2041, 1, 1), QTime(0, 0), Qt::UTC));
        for (qsizetype i = 0; i < changes.size(); ++i) {
            const int before =
                i > 0 ? changes[i - 1].offsetFromUtc : tz.standardTimeOffset(changes[i].atUtc.addDays(-1));
            for (const int offset : {before, changes[i].offsetFromUtc})
                for (int minutes = -180; minutes <= 180; minutes += 15) {
                    const QDateTime wall = changes[i].atUtc.addSecs(qint64(offset) + minutes * 60);
                    texts.append(wall.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
                }
        }
        for (QDate day(1899, 12, 25); day.year() <= 2040; day = day.addDays(37)) {
            texts.append(day.toString(Qt::ISODate) + QStringLiteral("T02:30:00"));
            texts.append(day.toString(Qt::ISODate) + QStringLiteral("T23:59:59.125"));
        }
        texts << QStringLiteral("1969-12-31T23:59:59") << QStringLiteral("1970-01-01T00:00:00")
              << QStringLiteral("2037-12-31T23:59:59.999") << QStringLiteral("2024-02-30T10:00:00")
              << QStringLiteral("2024-02-29T24:00:00") << QStringLiteral("2024-02-29T10:00:00Z")
              << QStringLiteral("2024-02-29T10:00:00.5") << QStringLiteral("2024-02-29 10:00:00");
        int plain = 0;
        for (const QString &text : texts) {
            const LocalDates::Result r = dates.stored(text);
            if (!r.plain)
                continue;
            ++plain;
            const QString want = throughQDateTime(text);
            EXPECT_EQ(r.stored, want) << zone << " " << text.toStdString();
            EXPECT_EQ(r.stored.isNull(), want.isNull()) << zone << " " << text.toStdString();
        }
        // Most of them are plain local times; the rest went the QDateTime way.
        EXPECT_GT(plain, texts.size() * 3 / 4) << zone;
    }
    EXPECT_GT(zonesTried, 0) << "no zone files under /usr/share/zoneinfo";
}

} // namespace
