/*
 * Pasting into a grid is driven here through the text and interchange readers, each fed a byte
 * block through a read-only QBuffer, with the stored table read back by a separate query after
 * every paste. The Paste fixture loads the English language texts, opens the grid with chosen
 * columns and selection, and answers the reader's questions from a scripted prompt whose recorded
 * questions the tests inspect. The cases cover where pasted records land for each selection kind
 * and how lines and cells are split. They also cover how failed values and damaged input are
 * handled, and that the grid's position and control updates come back afterwards. The interchange
 * tests build their expected streams with the local byte helpers and round-trip an export through
 * the importer.
 */
#include "GridFixture.h"
#include "export/GridClipboard.h"
#include "export/GridExportAsInterchange.h"
#include "export/GridImport.h"
#include "platform/Error.h"
#include "settings/Language.h"

#include <QtEndian>

namespace {

// Converts to little-endian before copying the four bytes, so the expected streams match on any
// host byte order.
QByteArray le32(qint32 v)
{
    const qint32 x = qToLittleEndian(v);
    return QByteArray(reinterpret_cast<const char *>(&x), 4);
}

// Builds the stream prefix: the seven-byte magic, one byte 1, the column count, then two bytes per
// column. For one column that is 7 + 1 + 4 + 2 = 14 bytes, which the damaged-stream cases cut
// short with left().
QByteArray header(int columns)
{
    QByteArray h = "VCLDBIF";
    h += char(1);
    h += le32(columns);
    for (int i = 0; i < columns; ++i)
        h += QByteArray("\x01\x00", 2);
    return h;
}

// A string cell is tag byte 5, a 32-bit little-endian byte count and the bytes themselves, with no
// terminator, so str("abc") is 1 + 4 + 3 = 8 bytes.
QByteArray str(const QByteArray &s)
{
    return char(5) + le32(qint32(s.size())) + s;
}

} // namespace

class Paste : public GridFixture
{
protected:
    void SetUp() override
    {
        GridFixture::SetUp();
        // The expected messages below are built from these texts, so the load must succeed before
        // any case runs; the assertion stops the test if the InvalidTextFormat text came back
        // empty.
        language.Load(QStringLiteral(QV_DATA_SOURCE_DIR "/"), QStringLiteral("english"));
        ASSERT_FALSE(language.Text("InvalidTextFormat").isEmpty());
    }

    void openWith(const QList<GridColumn> &columns)
    {
        open();
        // Column indexes used by selections and setCurrentColumn count every column in this list,
        // hidden ones included.
        grid->setColumns(columns);
    }

    void select(GridSelection s) { grid->setSelection(s); }

    template <class Reader>
    void paste(const QByteArray &bytes)
    {
        // The reader works on the fixture's grid, takes its messages from language and puts every
        // question to the scripted prompt.
        Reader r(*grid, language, prompt);
        // QBuffer needs a non-const QByteArray, so the bytes are copied into a local block that
        // lives until RunImport returns.
        QByteArray block = bytes;
        QBuffer buffer(&block);
        buffer.open(QIODevice::ReadOnly);
        r.RunImport(buffer);
    }
    // The clipboard gives a text block with its length and no terminating zero.
    void pasteText(const QByteArray &text) { paste<TGridImportAsText>(text); }

    // Column values of the table as stored, in id order.
    QStringList stored(const QString &field)
    {
        // A separate query on the same database shows what was posted, not what the grid's query
        // still holds in its buffer.
        Query q(&db);
        q.setSql(QStringLiteral("SELECT * FROM t ORDER BY id"));
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next()) {
            const QVariant v = q.fieldByName(field).value();
            // Null becomes the marker "<null>" so that a null value and an empty string stay apart
            // in the comparisons.
            out.append(v.isValid() ? v.toString() : QStringLiteral("<null>"));
        }
        return out;
    }

    TLanguage language;
    // The tests queue answers in it and read back the questions it was asked.
    ScriptedPrompt prompt;
};

TEST_F(Paste, TextOverRowsThenAppendsTheRest)
{
    addRow("a", 1);
    addRow("b", 2);
    openWith({column("name", "Name"), column("n", "N")});
    // With two rows, last() leaves record 2 current, so the paste starts on the row holding "b".
    query.last();
    // No selection over the last row: the first record overwrites it, the second is new.
    pasteText("x\t10\r\ny\t20");
    EXPECT_EQ(stored("name"), QStringList({"a", "x", "y"}));
    EXPECT_EQ(stored("n"), QStringList({"1", "10", "20"}));
    EXPECT_EQ(query.recNo(), 2); // back where it stood
    // Updates on the query's controls are turned back on after the paste.
    EXPECT_FALSE(query.controlsDisabled());
}

TEST_F(Paste, TextStartsAtTheCurrentColumnAndDropsExtraCells)
{
    addRow("a", 1);
    openWith({column("name", "Name"), column("n", "N")});
    // Column 1 is "n", so the first cell goes there; cells past the last column are dropped rather
    // than wrapping to the next row.
    grid->setCurrentColumn(1);
    pasteText("7\tdropped\tdropped");
    EXPECT_EQ(stored("name"), QStringList({"a"}));
    EXPECT_EQ(stored("n"), QStringList({"7"}));
}

TEST_F(Paste, TextLineWithFewerCellsLeavesTheOtherColumns)
{
    addRow("a", 1);
    addRow("b", 2);
    openWith({column("name", "Name"), column("n", "N")});
    select({GridSelectionKind::All, {}, -1, -1, -1, -1, {}});
    // Two lines, "x" and a lone tab, the final line end adding none. "x" fills only Name, leaving
    // N at 1; the tab gives two empty cells, and the empty cell in the integer field comes back as
    // null while Name gets an empty string.
    pasteText("x\r\n\t\r\n");
    EXPECT_EQ(stored("name"), QStringList({"x", ""}));
    EXPECT_EQ(stored("n"), QStringList({"1", "<null>"}));
}

TEST_F(Paste, SelectionKindsChooseRowsAndColumns)
{
    for (int i = 0; i < 4; ++i)
        addRow(QStringLiteral("r%1").arg(i), i);
    GridColumn hidden = column("f", "F");
    hidden.visible = false;
    openWith({column("name", "Name"), hidden, column("n", "N")});

    // Selected rows 3 and 1 are filled in ascending order: row 1 gets p, row 3 gets q, and the
    // third line has no row left and is dropped. The hidden F column is skipped, so the second
    // cell goes to N.
    select({GridSelectionKind::Rows, {3, 1}, -1, -1, -1, -1, {}});
    pasteText("p\t11\r\nq\t13\r\nextra\t0");
    EXPECT_EQ(stored("name"), QStringList({"r0", "p", "r2", "q"}));

    // Rows 2 to 5 of column 2, which is N when the hidden column is counted: only rows 2 and 3
    // exist, so "22" and "23" land there and "24" is dropped.
    select({GridSelectionKind::Rectangle, {}, 2, 5, 2, 2, {}});
    pasteText("22\r\n23\r\n24");
    EXPECT_EQ(stored("n"), QStringList({"0", "11", "22", "23"}));

    // Column 2 alone, from the top row down: two lines overwrite N in rows 0 and 1 and leave rows
    // 2 and 3 as they were.
    select({GridSelectionKind::Columns, {}, -1, -1, -1, -1, {2}});
    pasteText("30\r\n31");
    EXPECT_EQ(stored("n"), QStringList({"30", "31", "22", "23"}));
}

TEST_F(Paste, InsertModeInsertsEveryRecordInOrder)
{
    addRow("a", 1);
    addRow("b", 2);
    openWith({column("name", "Name")});
    query.setRecNo(2);
    query.insert(); // a new row open before "b"
    // Both records become new rows: x fills the open insert row and y is inserted after it, ahead
    // of "b".
    pasteText("x\r\ny");
    QStringList order;
    for (int r = 0; r < query.recordCount(); ++r)
        order.append(query.value(r, query.fieldByName("name").index()).toString());
    EXPECT_EQ(order, QStringList({"a", "x", "y", "b"}));
    EXPECT_EQ(stored("name").size(), 4);

    // With an appended row open, the pasted record lands at the end.
    query.append();
    pasteText("z");
    EXPECT_EQ(query.value(query.recordCount() - 1, query.fieldByName("name").index()).toString(), "z");
}

TEST_F(Paste, MaskedFieldGetsTheDigitRun)
{
    addRow("a", 1);
    open();
    query.fieldByName("phone").setEditMask(QStringLiteral("!\\(999\\)000-0000;0;"));
    grid->setColumns({column("phone", "Phone")});
    // The first line's digits fill the mask's ten positions and are stored as the bare digit run;
    // the second line, with only five digits, leaves the field empty.
    pasteText("+1 (888) 123-4567\r\n12345");
    EXPECT_EQ(stored("phone"), QStringList({"8881234567", ""}));
}

TEST_F(Paste, FailedValueAsksYesNoAll)
{
    addRow("a", 1);
    addRow("b", 2);
    addRow("c", 3);
    openWith({column("n", "N"), column("name", "Name")});
    select({GridSelectionKind::All, {}, -1, -1, -1, -1, {}});

    // Answers are used in question order: Yes for "bad", All for "worse", after which "worst"
    // fails without a question.
    prompt.answers = {IPrompt::Answer::Yes, IPrompt::Answer::All};
    pasteText("bad\tx\r\nworse\ty\r\nworst\tz");
    // Yes goes on, All goes on and asks no more.
    ASSERT_EQ(prompt.questions.size(), 2);
    // The question is the language's insert-error text, the conversion error on its own line, a
    // blank line and the ignore-error text.
    EXPECT_EQ(prompt.questions[0], language.Text("ErrorDuringInsertValue") + "\n'bad' is not a valid integer value\n\n"
                                       + language.Text("IgnoreError"));
    EXPECT_EQ(stored("name"), QStringList({"x", "y", "z"}));
    // Each failed N keeps its old value while Name in the same line is still written.
    EXPECT_EQ(stored("n"), QStringList({"1", "2", "3"}));

    // No ends the paste silently; the rows already written stay.
    prompt.questions.clear();
    prompt.answers = {IPrompt::Answer::No};
    // Row 0 is written in full; on row 1 the abort comes at N, the first column, so its Name stays
    // "y" and row 2 is untouched.
    EXPECT_THROW(pasteText("4\tp\r\nbad\tq\r\n6\tr"), QvSilentAbort);
    EXPECT_EQ(prompt.questions.size(), 1);
    EXPECT_EQ(stored("n"), QStringList({"4", "2", "3"}));
    EXPECT_EQ(stored("name"), QStringList({"p", "y", "z"}));
    EXPECT_FALSE(query.controlsDisabled());
}

TEST_F(Paste, ReadOnlyColumnIsLeftAlone)
{
    addRow("a", 1);
    GridColumn n = column("n", "N");
    n.readOnly = true;
    openWith({column("name", "Name"), n});
    // The read-only N column keeps 1 while Name on the same line takes the pasted text.
    pasteText("x\t9");
    EXPECT_EQ(stored("name"), QStringList({"x"}));
    EXPECT_EQ(stored("n"), QStringList({"1"}));
}

TEST_F(Paste, LinesEndWithCrLfOrLfAndTheLastByteIsText)
{
    for (int i = 0; i < 5; ++i)
        addRow(QStringLiteral("r%1").arg(i), i);
    openWith({column("name", "Name"), column("n", "N")});
    select({GridSelectionKind::All, {}, -1, -1, -1, -1, {}});
    // Other programs end lines with LF alone; the last character is never lost, and a line
    // end after the last line adds no record.
    struct Case
    {
        const char *label;
        QByteArray text;
        QStringList names;
    };
    const Case cases[] = {
        {"CR LF", "ab\t1\r\ncd\t2", {"ab", "cd", "r2", "r3", "r4"}},
        {"LF", "ef\t1\ngh\t2\n", {"ef", "gh", "r2", "r3", "r4"}},
        {"mixed", "m\nn\r\no\r\np", {"m", "n", "o", "p", "r4"}},
        {"empty line inside", "q\n\nr", {"q", "", "r", "p", "r4"}},
        {"one character", "z", {"z", "", "r", "p", "r4"}},
    };
    // The cases run in order on the same five rows, so each keeps what earlier ones wrote beyond
    // its own lines, such as "p" and "r" in the last two.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        pasteText(c.text);
        EXPECT_EQ(stored("name"), c.names);
    }
    // CheckText counts records: four lines with mixed line ends give 4, a trailing CR LF adds
    // none, and empty text has none.
    EXPECT_EQ(TGridImportAsText::CheckText("a\nb\r\nc\r\nd", language), 4);
    EXPECT_EQ(TGridImportAsText::CheckText("a\r\n", language), 1);
    EXPECT_EQ(TGridImportAsText::CheckText("", language), 0);
}

// A CR is a line end only with the LF after it; anywhere else the whole text is refused
// before the first row changes, by the paste and by the count the window makes first.
TEST_F(Paste, TextWithACrThatEndsNoLineIsRejected)
{
    addRow("a", 1);
    addRow("b", 2);
    openWith({column("name", "Name"), column("n", "N")});
    select({GridSelectionKind::All, {}, -1, -1, -1, -1, {}});
    // The error text carries the throwing method's name as a prefix.
    const QString message = "TGridImportAsText.CheckState: " + language.Text("InvalidTextFormat");
    struct Case
    {
        const char *label;
        QByteArray text;
    };
    const Case cases[] = {
        {"CR line ends", "ij\t1\rkl\t2\r"},
        {"after a good line", "good\t1\r\nbad\rline\t2"},
        {"at the very end", "x\t9\r"},
        {"before CR LF", "x\r\r\ny"},
        {"alone", "\r"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        try {
            pasteText(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const QvError &e) {
            EXPECT_EQ(e.message(), message);
        }
        // Nothing changed, and the query is left in browse state with no edit open.
        EXPECT_EQ(stored("name"), QStringList({"a", "b"}));
        EXPECT_EQ(stored("n"), QStringList({"1", "2"}));
        EXPECT_FALSE(query.controlsDisabled());
        EXPECT_EQ(query.state(), DataSetState::Browse);

        // The same text as a clipboard payload must also fail when its records are counted.
        GridPasteData data;
        data.kind = GridPasteData::Kind::Text;
        data.bytes = c.text;
        try {
            GridPasteRecords(data, language);
            ADD_FAILURE() << "counted";
        } catch (const QvError &e) {
            EXPECT_EQ(e.message(), message);
        }
    }
}

TEST_F(Paste, TextBlockBytesAfterAZeroAreRead)
{
    addRow("a", 1);
    openWith({column("name", "Name")});
    // The embedded zero byte is an ordinary character: the block's length, not a terminator, ends
    // the text.
    pasteText(QByteArray("x\0y", 3));
    EXPECT_EQ(stored("name").first(), QString::fromLatin1("x\0y", 3));
}

// A grid whose "blob" column carries a binary field the dataset does not have.
class BinaryGrid : public TDataSetGrid
{
public:
    using TDataSetGrid::TDataSetGrid;
    // Supplies a fixed three-byte value, one of them zero, as a read-only binary field; writes to
    // it are ignored.
    class Blob : public IGridField
    {
    public:
        Kind kind() const override { return Kind::Binary; }
        QVariant value() const override { return QByteArray("\0\x01\xFF", 3); }
        QString displayText(const QString &) const override { return {}; }
        QString editMask() const override { return {}; }
        bool readOnly() const override { return true; }
        void setText(const QString &) override {}
        void setValue(const QVariant &) override {}
    } blob;
    // Only the column named "blob" is redirected; every other column gets the dataset's field from
    // the base grid.
    IGridField *columnField(int index) override
    {
        return column(index).fieldName == "blob" ? &blob : TDataSetGrid::columnField(index);
    }
};

TEST_F(Paste, InterchangeRoundTripsEveryTag)
{
    // The first row fills every field, with quotes and non-ASCII in the name and a line break in
    // the note; the second has an empty name, a null number and no float or note.
    addRow(QStringLiteral("Jürgen \"J\""), 5, 2.5, true, "line\r\nnext");
    addRow("", kNull, {}, false, {});
    addRow("target1", 0);
    addRow("target2", 0);
    open();
    {
        // The date is set through a second query and posted, then requery() makes the grid's query
        // read it.
        Query q(&db);
        q.setSql("SELECT * FROM t WHERE id = 1");
        q.open();
        q.edit();
        q.fieldByName("d").setValue(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30)));
        q.post();
    }
    query.requery();
    const QList<GridColumn> columns = {column("name", "Name"),   column("n", "N"),       column("f", "F"),
                                       column("flag", "Active"), column("note", "Note"), column("d", "Date"),
                                       column({}, "No field")};
    // The source grid gets an eighth column, the blob, so the header declares 8 columns; only rows
    // 0 and 1 are exported.
    BinaryGrid source(query);
    source.setColumns(columns + QList<GridColumn>{column("blob", "Blob")});
    source.setSelection({GridSelectionKind::Rows, {0, 1}, -1, -1, -1, -1, {}});
    TGridExportAsInterchange writer(source);
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    writer.RunExport(out);
    const QByteArray stream = out.data();

    // The header, then the first row's values, then the second's, then the end byte.
    QByteArray date(8, 0);
    const double days = TGridExportAsInterchange::toDayCount(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30)));
    memcpy(date.data(), &days, 8);
    QByteArray f25(8, 0);
    const double two5 = 2.5;
    memcpy(f25.data(), &two5, 8);
    // In the first row the name is a UTF-8 string, the integer tag 3 with four bytes, the float
    // tag 4 with its double, the flag the text "True", the date tag 4, the field-less column a
    // lone byte 1 and the blob tag 6 with its length. The second row's nulls are single bytes 2
    // with no payload, and a final byte 0 ends the stream.
    const QByteArray expected = header(8) + str(QStringLiteral("Jürgen \"J\"").toUtf8()) + char(3) + le32(5) + char(4)
                                + f25 + str("True") + str("line\r\nnext") + char(4) + date + char(1) + char(6) + le32(3)
                                + QByteArray("\0\x01\xFF", 3) + str("") + char(2) + char(2) + str("False") + char(2)
                                + char(2) + char(1) + char(6) + le32(3) + QByteArray("\0\x01\xFF", 3) + char(0);
    // Comparing hex with spaces makes a mismatch readable byte by byte.
    EXPECT_EQ(stream.toHex(' '), expected.toHex(' '));
    EXPECT_NEAR(days, 45351.573263888889, 1e-9);

    // Read back into rows 3 and 4 of the same columns (the blob and the field-less
    // column assign nothing).
    grid->setColumns(columns);
    select({GridSelectionKind::Rows, {2, 3}, -1, -1, -1, -1, {}});
    paste<TGridImportAsInterchange>(stream);
    for (const char *f : {"name", "n", "f", "flag", "note", "d"}) {
        const QStringList values = stored(f);
        EXPECT_EQ(values[2], values[0]) << f;
        EXPECT_EQ(values[3], values[1]) << f;
    }
    // No value failed, so no question was asked.
    EXPECT_TRUE(prompt.questions.isEmpty());
}

TEST_F(Paste, InterchangeLargeIntegerTravelsAsText)
{
    // The value needs more than 32 bits and cannot go as a four-byte integer cell.
    addRow("a", 10000000000LL);
    addRow("b", 0);
    openWith({column("n", "N")});
    select({GridSelectionKind::Rows, {0}, -1, -1, -1, -1, {}});
    TGridExportAsInterchange writer(*grid);
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    writer.RunExport(out);
    // The number is written as a string cell instead, and the paste reads it back as the same
    // integer.
    EXPECT_EQ(out.data(), header(1) + str("10000000000") + char(0));
    select({GridSelectionKind::Rows, {1}, -1, -1, -1, -1, {}});
    paste<TGridImportAsInterchange>(out.data());
    EXPECT_EQ(stored("n"), QStringList({"10000000000", "10000000000"}));
}

TEST_F(Paste, DamagedInterchangeStreamsAreRejected)
{
    // Header faults use the language's text; value faults carry a fixed English message.
    const QString headerText = "TGridImportAsVCLDBIF.ReadPrefix: " + language.Text("InvalidVCLDBIFFormat");
    const QString valueText = "TGridImportAsVCLDBIF.ReadPrefix: Invalid VCLDBIF format";
    struct Case
    {
        const char *label;
        QByteArray bytes;
        QString message;
        QStringList rows; // the names afterwards
    };
    // "short header" keeps 11 of header(1)'s 14 bytes, cutting into the column count; "truncated
    // column record" keeps 14 of header(2)'s 16, ending after the first column's two bytes.
    const Case cases[] = {
        {"bad magic", "VCLDBIX" + header(1).mid(7) + str("x") + char(0), headerText, {"a", "b"}},
        {"short header", header(1).left(11), headerText, {"a", "b"}},
        {"empty", QByteArray(), headerText, {"a", "b"}},
        {"negative column count", "VCLDBIF\x01" + le32(-1) + char(0), headerText, {"a", "b"}},
        {"truncated column record", header(2).left(14), headerText, {"a", "b"}},
        {"no first value", header(1), valueText, {"a", "b"}},
        {"truncated string", header(1) + char(5) + le32(10) + "abc", valueText, {"a", "b"}},
        {"truncated integer", header(1) + char(3) + QByteArray(2, 0), valueText, {"a", "b"}},
        {"negative length", header(1) + char(5) + le32(-4), valueText, {"a", "b"}},
        {"unknown tag", header(1) + char(9), valueText, {"a", "b"}},
        {"values without columns", header(0) + char(2) + char(0), valueText, {"a", "b"}},
        // The whole stream is checked first: damage after good records changes nothing.
        {"damage in the second record", header(1) + str("x") + char(5) + le32(10) + "abc", valueText, {"a", "b"}},
        {"no end byte", header(1) + str("x") + str("y"), valueText, {"a", "b"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from the same two rows, and the query is closed so openWith reopens it
        // on the refilled table.
        db.execute("DELETE FROM t");
        addRow("a", 1);
        addRow("b", 2);
        query.close();
        openWith({column("name", "Name")});
        select({GridSelectionKind::All, {}, -1, -1, -1, -1, {}});
        try {
            paste<TGridImportAsInterchange>(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const QvError &e) {
            EXPECT_EQ(e.message(), c.message);
        }
        // Every case leaves both rows unchanged.
        EXPECT_EQ(stored("name"), c.rows);
        EXPECT_FALSE(query.controlsDisabled());
    }
}
