#pragma once

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QLineEdit;
class QToolButton;

// The contact form's date field: a date only, typed in the locale's short format (with a
// four-digit year) or picked from a calendar, and allowed to stay empty. A text that is
// no date is kept as typed, so the form can say what is wrong without losing it.
class DateEdit : public QWidget
{
    Q_OBJECT

public:
    enum class Parsed { Empty, Date, Invalid };

    explicit DateEdit(QWidget *parent = nullptr);

    // Shows a date (none: empty) as the field's stored value; the edit is then clean.
    void setDate(const QDate &date);
    QString text() const;
    void setText(const QString &text);
    // The text differs from the value last set.
    bool isDirty() const;
    // What the text says; *date gets the date when there is one.
    Parsed parse(QDate *date = nullptr) const;

    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *calendarButton() const { return m_button; }
    QCalendarWidget *calendar() const { return m_calendar; }

    // The format dates are shown in: the locale's short date with a four-digit year.
    static QString displayFormat();
    // A date written that way (today's), to show how to type one.
    static QString exampleText();
    static QDate parseText(const QString &text);
    // Digits in the order of localeFormat's day, month and year, separated by "/", "." or "-".
    static QDate parseDigits(const QString &text, const QString &localeFormat);

signals:
    // The user changed the text (typed, or picked a date).
    void edited();

private:
    QLineEdit *m_edit;
    QToolButton *m_button;
    QCalendarWidget *m_calendar;
    QString m_clean;
};
