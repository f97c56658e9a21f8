#pragma once

#include "export/DataGrid.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

class IPrompt;
class QIODevice;
class TLanguage;

// The paste engine: reads records from a stream into the selected part of the grid (or,
// in insert mode, into new rows). A reader serves one paste.
class TGridImport
{
public:
    TGridImport(IDataGrid &grid, const TLanguage &language, IPrompt &prompt);
    virtual ~TGridImport();
    TGridImport(const TGridImport &) = delete;
    TGridImport &operator=(const TGridImport &) = delete;

    // Errors of the format throw QvError; the user's No to a failed value throws
    // QvSilentAbort. Rows already changed stay changed, the row being read is dropped; the
    // grid returns to its position (unless a new row was open when the paste began) and
    // its updates are resumed.
    void RunImport(QIODevice &stream);

protected:
    // Reads the header and the first value or character.
    virtual void ReadPrefix() = 0;
    // Reads one record into the current row; nothing once the data has ended.
    virtual void ReadRecord() = 0;

    // Assigns to the import column at a position (a position beyond them is dropped).
    // Texts from plain text go through the field's text; typed values through its value.
    void assignText(int position, const QString &text);
    void assignValue(int position, const QVariant &value);

    const TLanguage &language() const { return m_language; }
    int importColumnCount() const { return int(m_columns.size()); }

    QByteArray m_data; // the whole block
    qsizetype m_pos = 0;
    bool m_eof = false;

private:
    void assign(int position, const QVariant &value, bool asText);
    void readInto(const GridSelection &selection, bool inserting, bool atEnd);
    void insertRows(bool atEnd);
    void finishRow();

    IDataGrid &m_grid;
    const TLanguage &m_language;
    IPrompt &m_prompt;
    QList<int> m_columns;
    bool m_ignoreAll = false;
};

// Plain text: lines separated by CR LF or LF alone (as other programs put text on the
// clipboard), cells by TAB, UTF-8. A CR without its LF is no line end: the text is refused
// before the first row changes. The block carries its length, so every byte is text; a
// last line end adds no empty record.
class TGridImportAsText : public TGridImport
{
public:
    using TGridImport::TGridImport;

    // Checks the line ends and returns the number of records (lines) the text holds; a CR
    // not followed by LF throws QvError with the reader's text.
    static qsizetype CheckText(const QByteArray &text, const TLanguage &language);

protected:
    void ReadPrefix() override;
    void ReadRecord() override;

private:
    enum class CharClass { Data, EndOfCell, EndOfLine, EndOfData };
    void readChar();

    char m_char = 0;
    CharClass m_class = CharClass::EndOfData;
    QByteArray m_cell;
};

// The interchange stream that TGridExportAsInterchange writes. The whole stream is checked
// before the first value is assigned, so a damaged one changes nothing.
class TGridImportAsInterchange : public TGridImport
{
public:
    using TGridImport::TGridImport;

    // Checks header, column records and every value up to the end byte (bytes after it
    // are ignored); returns the number of records. Damage throws QvError with the
    // reader's texts.
    static qsizetype CheckStream(const QByteArray &data, const TLanguage &language);

protected:
    void ReadPrefix() override;
    void ReadRecord() override;

private:
    [[noreturn]] void headerError() const;
    [[noreturn]] void valueError() const;
    QByteArray take(qsizetype count, bool header);
    void readValue();

    qint32 m_columnCount = 0;
    bool m_unassigned = false;
    QVariant m_value;
};
