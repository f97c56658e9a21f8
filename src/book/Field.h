#pragma once

#include "book/EditMask.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

class Query;

enum class FieldType { Unknown, Integer, Float, Boolean, Text, LongText, DateTime };

// One column of an open dataset, read and written on the dataset's current row. Null is
// an invalid QVariant and stays distinct from the empty text. Values are typed by the
// column's declared type: Integer qint64, Float double, Boolean bool, Text and LongText
// QString, DateTime QDateTime (local, as stored: no time zone is applied). Fields live
// from the dataset's open to its close; a re-run (requery) keeps them.
class Field
{
public:
    // The name the dataset gives it: the column name, or "alias.column" when two columns
    // share a name ("s.subscriber_id", "d.subscriber_id").
    const QString &name() const { return m_name; }
    int index() const { return m_index; }
    FieldType type() const { return m_type; }
    // The base table and column it comes from; empty for an expression.
    const QString &tableName() const { return m_table; }
    const QString &originName() const { return m_origin; }
    bool isKey() const { return m_key; }
    // An expression column cannot be written.
    bool isReadOnly() const { return m_origin.isEmpty(); }

    QVariant value() const;
    bool isNull() const;
    // Null reads as 0, false, the empty text and an invalid date-time.
    qint64 asInteger() const;
    double asFloat() const;
    bool asBoolean() const;
    QString asString() const;
    QDateTime asDateTime() const;

    // Need the dataset in edit or insert state. A value that does not fit the type throws
    // QvError ("'x' is not a valid integer value") and leaves the field as it was.
    void setValue(const QVariant &value);
    void setNull() { setValue(QVariant()); }
    // Text as typed: the empty text is Null for every type but text, where it stays the
    // empty text; booleans take True/False/Yes/No/1/0; dates the display format or
    // "yyyy-MM-dd[ HH:mm:ss]".
    void setText(const QString &text);

    // What a grid cell shows for the current row or for a given value of this field:
    // Null shows as empty; text through the edit mask; booleans "True"/"False"; date-times
    // by the display format, by default the locale's short date and, when the time is not
    // midnight, the time "HH:mm:ss".
    QString displayText() const;
    QString displayText(const QVariant &value) const;

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    const EditMask &editMask() const { return m_mask; }
    void setEditMask(const QString &mask) { m_mask = EditMask(mask); }
    // QDateTime::toString format for date-times; empty means the default above.
    const QString &displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format) { m_displayFormat = format; }

    // The declared-type rule: "VARCHAR(255)" Text, "LONGTEXT" LongText, "BIT" Boolean...
    static FieldType typeFromDeclaration(const QString &declared);
    // The declared length of a text column ("VARCHAR(255)" 255); 0 when none is declared.
    static int sizeFromDeclaration(const QString &declared);
    // The most characters the column holds (0: no limit). SQLite keeps any length, so the
    // dataset checks this itself before a row is written.
    int size() const { return m_size; }
    // A value converted to what this field keeps in memory (dates as their stored text).
    QVariant toCell(const QVariant &value) const;
    // A cell as the field gives it out (dates parsed).
    QVariant fromCell(const QVariant &cell) const;

private:
    friend class Query;
    Field(Query *query, int index, QString name, FieldType type, QString table, QString origin, bool key);

    Query *m_query;
    int m_index;
    QString m_name;
    FieldType m_type;
    QString m_table;
    QString m_origin;
    bool m_key;
    int m_size = 0;
    bool m_visible = true;
    EditMask m_mask;
    QString m_displayFormat;
};
