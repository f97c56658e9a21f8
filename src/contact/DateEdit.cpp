/*
 * Builds the date field from a line edit and a tool button whose drop-down menu holds a calendar,
 * and turns typed text into a date. When the menu opens, the calendar shows the text's date. A
 * clicked day is written back in the display format and reported through edited, as typing is.
 * Parsing tries, in order, the four-digit display format, the locale's short form with its
 * two-digit year moved into a century window, ISO, and finally bare digits in the locale's order.
 * setDate records the clean text that isDirty compares against.
 */
#include "contact/DateEdit.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>

DateEdit::DateEdit(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("dbdteDateText"));
    m_edit->setToolTip(exampleText());
    layout->addWidget(m_edit, 1);

    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("dbdteDateButton"));
    m_button->setText(QStringLiteral("..."));
    m_button->setPopupMode(QToolButton::InstantPopup);
    // With no focus of its own, the button leaves the keyboard in the text, so Tab goes from the
    // date straight on.
    m_button->setFocusPolicy(Qt::NoFocus);
    auto *menu = new QMenu(m_button);
    m_calendar = new QCalendarWidget(menu);
    auto *action = new QWidgetAction(menu);
    action->setDefaultWidget(m_calendar);
    menu->addAction(action);
    m_button->setMenu(menu);
    layout->addWidget(m_button);
    setFocusProxy(m_edit);

    connect(menu, &QMenu::aboutToShow, this, [this] {
        QDate date;
        // An empty or unreadable text leaves the calendar on whatever it showed last.
        if (parse(&date) == Parsed::Date)
            m_calendar->setSelectedDate(date);
    });
    connect(m_calendar, &QCalendarWidget::clicked, this, [this, menu](QDate date) {
        m_edit->setText(QLocale().toString(date, displayFormat()));
        menu->close();
        m_edit->setFocus();
        emit edited();
    });
    connect(m_edit, &QLineEdit::textEdited, this, &DateEdit::edited);
}

QString DateEdit::displayFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // Two-digit years are ambiguous; the field shows and reads four.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QString DateEdit::exampleText()
{
    return QLocale().toString(QDate::currentDate(), displayFormat());
}

QDate DateEdit::parseText(const QString &input)
{
    const QString text = input.trimmed();
    const QLocale locale;
    QDate date = locale.toDate(text, displayFormat());
    if (!date.isValid()) {
        // The locale's own short form: a two-digit year falls within fifty years of today.
        date = locale.toDate(text, QLocale::ShortFormat);
        if (date.isValid() && !locale.dateFormat(QLocale::ShortFormat).contains(QLatin1String("yyyy"))) {
            const int thisYear = QDate::currentDate().year();
            // Example, with this year 2024: a year ending in 75 gives 2075, which is above 2073,
            // so it becomes 1975; a year ending in 30 gives 2030, which is kept. The window runs
            // from fifty years back to forty-nine ahead.
            int year = thisYear / 100 * 100 + date.year() % 100;
            if (year > thisYear + 49)
                year -= 100;
            else if (year < thisYear - 50)
                year += 100;
            // A 29 February moved into a year without one gives an invalid date, and the later
            // forms are tried.
            date = QDate(year, date.month(), date.day());
        }
    }
    if (!date.isValid())
        date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid())
        date = parseDigits(text, locale.dateFormat(QLocale::ShortFormat));
    return date;
}

// Day, month and year typed as digits in the order of the locale's short form, whatever
// that form writes the month as ("2/3/2021" where it is "d MMM yyyy", as in the C locale).
QDate DateEdit::parseDigits(const QString &text, const QString &localeFormat)
{
    struct Part
    {
        qsizetype at;
        QString field;
    };
    // A format lacking any of the three letters yields no date; the year is always read with four
    // digits, whatever the locale writes.
    QList<Part> parts = {{localeFormat.indexOf(u'd'), QStringLiteral("d")},
                         {localeFormat.indexOf(u'M'), QStringLiteral("M")},
                         {localeFormat.indexOf(u'y'), QStringLiteral("yyyy")}};
    for (const Part &p : parts)
        if (p.at < 0)
            return {};
    std::sort(parts.begin(), parts.end(), [](const Part &a, const Part &b) { return a.at < b.at; });
    // Example: for "d MMM yyyy" the parts sort to d, M, yyyy, and "2.3.2021" fails "d/M/yyyy" but
    // matches "d.M.yyyy".
    for (const QChar separator : {u'/', u'.', u'-'}) {
        const QString format = parts[0].field + separator + parts[1].field + separator + parts[2].field;
        const QDate date = QDate::fromString(text, format);
        if (date.isValid())
            return date;
    }
    return {};
}

void DateEdit::setDate(const QDate &date)
{
    // No date stores an empty clean text, so an empty field then counts as clean.
    m_clean = date.isValid() ? QLocale().toString(date, displayFormat()) : QString();
    m_edit->setText(m_clean);
}

QString DateEdit::text() const
{
    return m_edit->text();
}

void DateEdit::setText(const QString &text)
{
    m_edit->setText(text);
}

bool DateEdit::isDirty() const
{
    // Trimmed, so surrounding blanks alone never make the field dirty.
    return m_edit->text().trimmed() != m_clean;
}

DateEdit::Parsed DateEdit::parse(QDate *date) const
{
    if (m_edit->text().trimmed().isEmpty())
        return Parsed::Empty;
    const QDate d = parseText(m_edit->text());
    if (!d.isValid())
        return Parsed::Invalid;
    // *date is written only for a Date result and is left untouched otherwise.
    if (date)
        *date = d;
    return Parsed::Date;
}
