// GridCopy and GridPaste from the window: the clipboard's formats as another program
// reads them, pastes of text from other programs and of the grid's own rows between
// books, and the paste's refusals, questions, Cancel and enabling rule.
#include "ClipboardFixture.h"
#include "app/clipboard/GridPaste.h"
#include "export/GridClipboard.h"
#include "export/GridExportAsInterchange.h"

namespace WindowTests {

using Copy = ClipboardTest;
using Paste = ClipboardTest;

// A 3-row block from the name column to the phone column must be on the clipboard in each format
// that other programs look for.
TEST_F(Copy, SelectionGoesOnTheClipboardInEveryFormatOtherProgramsRead)
{
    grid()->selectBlock(0, col("name"), 2, col("phone"));
    ASSERT_TRUE(window->run(QStringLiteral("GridCopy")));
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const QStringList formats = data->formats();
    // These include the Windows name for rich text and the grid's own interchange type, which is
    // the one a paste reads first.
    for (const char *mime : {"text/plain", "text/csv", "text/rtf", "text/richtext",
                             "application/x-qt-windows-mime;value=\"Rich Text Format\"", "application/x-vcldbif"})
        EXPECT_TRUE(formats.contains(QLatin1String(mime))) << mime << " in " << formats.join(u' ').toStdString();

    // Each block is what its writer makes of the selection, to the byte, with no zero after it.
    EXPECT_EQ(data->data(QStringLiteral("text/plain")), writerOutput(1));
    // The numbers are indexes of the save filter's writers. Index 4 serves both rich-text types.
    EXPECT_EQ(data->data(QStringLiteral("text/csv")), writerOutput(2));
    EXPECT_EQ(data->data(QStringLiteral("text/rtf")), writerOutput(4));
    EXPECT_EQ(data->data(QStringLiteral("text/richtext")), writerOutput(4));
    {
        // The interchange writer is not one of the save filters, so it is built directly. Its walk
        // forgets the selection, which is why reselect follows.
        const GridSelection selection = grid()->gridSelection();
        TGridExportAsInterchange interchange(dataGrid());
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        interchange.RunExport(buffer);
        reselect(selection);
        EXPECT_EQ(data->data(QStringLiteral("application/x-vcldbif")), buffer.data());
    }
    // Four pieces means a header line plus the three rows, with no CR LF after the last row. A
    // trailing one would give a fifth, empty piece.
    const QStringList lines = data->text().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Ann\t")));
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("444"))) << lines[3].toStdString(); // the masked phone
    EXPECT_EQ(grid()->gridSelection().kind, GridSelectionKind::Rectangle) << "the selection stays";
}

// With no selection, only the current cell's text is put on the clipboard, without the interchange
// type.
TEST_F(Copy, WithoutASelectionTheCurrentCellsText)
{
    setCurrent(1, "phone");
    ASSERT_TRUE(window->run(QStringLiteral("GridCopy")));
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data->text(), QStringLiteral("222"));
    EXPECT_FALSE(data->hasFormat(QStringLiteral("application/x-vcldbif")));
    setCurrent(2, "name");
    ASSERT_TRUE(window->run(QStringLiteral("GridCopy")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Cid"));
}

// Group 3 holds only Dan, so the first line overwrites Dan's row and the other two are appended.
// The final LF starts no fourth record.
TEST_F(Paste, TextLinesOverTheLastRowOverwriteItAndAppendContactsInTheGroup)
{
    window->tree()->selectGroup(group(3)); // Work: Dan alone
    setCurrent(0, "name");
    // Taken before the paste, to show the contact list is read exactly once more.
    const quint64 runs = contactRuns();
    // As a text editor or spreadsheet puts it: LF line ends, a last line end, non-ASCII.
    putTextOnClipboard(QStringLiteral("Eve Åström\tfirst note\nFay\tsecond\nGil\tthird\n"));
    ASSERT_TRUE(window->run(QStringLiteral("GridPaste")));
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.shown().join(u'\n').toStdString();
    EXPECT_EQ(column(QStringLiteral("select name from subscribers where group_id = 3 order by subscriber_id")),
              QStringList({"Eve Åström", "Fay", "Gil"}));
    EXPECT_EQ(column(QStringLiteral("select note from subscribers where group_id = 3 order by subscriber_id")),
              QStringList({"first note", "second", "third"}));
    // Every new contact has its main data row, as one typed into the grid has.
    EXPECT_EQ(column(QStringLiteral("select count(*) from data d join subscribers s on s.subscriber_id = "
                                    "d.subscriber_id where s.group_id = 3 and d.isMain = True")),
              QStringList({"3"}));
    EXPECT_EQ(gridNames(), QStringList({"Eve Åström", "Fay", "Gil"}));
    EXPECT_EQ(contactRuns(), runs + 1) << "the list is read again once, at the end";
    EXPECT_EQ(window->book().State(), bsModified);
    EXPECT_FALSE(storage->connection().inTransaction());
    EXPECT_EQ(storage->editMode(), emIdle);
    // There is one progress run of 3 steps, one for each line. The trailing LF adds no step.
    EXPECT_EQ(progress->begun, (QList<std::pair<QString, qsizetype>>{{language("PasteProgress"), 3}}));

    // Into the masked phone column the digits of a number written any way.
    setCurrent(1, "phone");
    // Ten digits fill the mask's ten places, so only the digits are stored.
    putTextOnClipboard(QStringLiteral("Tel. (555) 123-4567"));
    ASSERT_TRUE(window->run(QStringLiteral("GridPaste")));
    EXPECT_EQ(column(QStringLiteral("select phone from data d join subscribers s on s.subscriber_id = "
                                    "d.subscriber_id where s.name = 'Fay'")),
              QStringList({"5551234567"}));
}

// A number pasted into the masked phone column is stored as its digits when the mask holds
// them whole; one that does not fit the mask (a "+", more digits than its places, too few
// for its required ones) is stored as given, and shown so.
TEST_F(Paste, IntoThePhoneColumnANumberThatDoesNotFitTheMaskIsKeptAsGiven)
{
    window->tree()->selectGroup(group(3)); // Dan alone
    struct Case
    {
        const char *pasted;
        const char *stored;
        const char *shown;
    };
    // The cases cover a number that fits, one with blanks left in the optional area code, one with
    // a "+", one with too many digits, one with letters, and one with too few digits. They show
    // whether the digits or the given text are stored, and how each is shown.
    const Case cases[] = {
        {"(040) 555-1234", "0405551234", "(040)555-1234"},
        {"Tel. 040 555 1234", "0405551234", "(040)555-1234"},
        {"Room 12, phone 0405551234", "0405551234", "(040)555-1234"},
        {"555-1234", "5551234", "(   )555-1234"},
        {"+49 (40) 555-1234", "+49 (40) 555-1234", "+49 (40) 555-1234"},
        {"Tel. +1 (555) 123-4567", "Tel. +1 (555) 123-4567", "Tel. +1 (555) 123-4567"},
        {"01719876543", "01719876543", "01719876543"},
        {" 0800 FLOWERS ", "0800 FLOWERS", "0800 FLOWERS"},
        {"12345", "12345", "12345"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pasted);
        // Each case pastes over the same cell of Dan's row, so the query below sees only the
        // latest value.
        setCurrent(0, "phone");
        putTextOnClipboard(QLatin1String(c.pasted));
        ASSERT_TRUE(window->run(QStringLiteral("GridPaste")));
        EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.shown().join(u'\n').toStdString();
        EXPECT_EQ(column(QStringLiteral("select phone from data where subscriber_id = 3")), QStringList({c.stored}));
        EXPECT_EQ(grid()->contactModel()->index(0, col("phone")).data().toString(), QLatin1String(c.shown));
    }
}

// The rule of the phone column, also for the grid's own format and for the ICQ mask.
TEST(PastedMaskedText, KeepsTheDigitsWhenTheMaskHoldsThemWholeElseTheText)
{
    struct Case
    {
        const char *mask;
        const char *pasted;
        const char *stored;
    };
    const char *phone = "!\\(999\\)000-0000;0;";
    // "888123456789" has more digits than the mask's places and "12345678" too few for the ICQ
    // mask, so both stay as pasted. Blanks alone become an empty text.
    const Case cases[] = {
        {phone, "8881234567", "8881234567"},
        {phone, "(888) 123-4567", "8881234567"},
        {phone, "888123456789", "888123456789"},
        {phone, "+7 495 1234567", "+7 495 1234567"},
        {phone, "", ""},
        {phone, "   ", ""},
        {phone, "no number", "no number"},
        {"000-000-000;0;", "123-456-789", "123456789"},
        {"000-000-000;0;", "ICQ 123456789", "123456789"},
        {"000-000-000;0;", "12345678", "12345678"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " " + c.pasted);
        EXPECT_EQ(PastedMaskedText(QLatin1String(c.mask), QLatin1String(c.pasted)), QLatin1String(c.stored));
    }
}

TEST_F(Paste, InterchangeRoundTripsATypedBlockIntoAnotherBook)
{
    storage->connection().execute(QStringLiteral(
        "update subscribers set [note] = 'two\r\nlines', datefield = '2024-02-29 13:45:30' where subscriber_id = 0"));
    storage->connection().execute(
        QStringLiteral("update data set phone = '5551234567', pActive = False, e_mail = 'ann@example.org' "
                       "where subscriber_id = 0"));
    storage->RefreshContacts();
    const QStringList fields = {"name", "note", "datefield", "phone", "pActive", "e_mail"};
    auto rowValues = [&](int row) {
        QVariantList values;
        for (const QString &f : fields)
            values.append(storage->contacts().value(row, storage->contacts().fieldByName(f).index()));
        return values;
    };
    const QVariantList ann = rowValues(0);
    // These checks make sure the copied row really holds false and a valid date, so the equality
    // checks after the paste prove something.
    ASSERT_EQ(ann[4], QVariant(false));
    ASSERT_TRUE(ann[2].toDateTime().isValid());
    grid()->selectBlock(0, col("name"), 0, col("e_mail"));
    ASSERT_TRUE(window->run(QStringLiteral("GridCopy")));

    // Another book: the rows arrive typed, the date and the flag as they were.
    window->book().MarkClean();
    const QString other = sampleBook(QStringLiteral("other.book"));
    ASSERT_TRUE(window->book().Open(other));
    window->tree()->selectGroup(group(3));
    setCurrent(0, "name");
    ASSERT_TRUE(window->run(QStringLiteral("GridPaste")));
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.shown().join(u'\n').toStdString();
    const QVariantList pasted = rowValues(0);
    for (int i = 0; i < fields.size(); ++i)
        EXPECT_EQ(pasted[i], ann[i]) << fields[i].toStdString();
    EXPECT_EQ(gridNames(), QStringList({"Ann"}));
    EXPECT_EQ(window->book().State(), bsModified);
}

TEST_F(Paste, JunkUnderTheInterchangeTypeGivesAMessageAndChangesNothing)
{
    window->tree()->selectGroup(group(3));
    setCurrent(0, "name");
    const TBookState state = window->book().State();
    const QByteArray good = [] {
        QByteArray h("VCLDBIF\x01\x01\x00\x00\x00\x01\x00", 14);
        h += char(5);
        h += QByteArray("\x03\x00\x00\x00Zed", 7);
        return h;
    }();
    struct Case
    {
        const char *label;
        QByteArray bytes;
        QString message;
    };
    const QString header = "TGridImportAsVCLDBIF.ReadPrefix: " + language("InvalidVCLDBIFFormat");
    const QString value = QStringLiteral("TGridImportAsVCLDBIF.ReadPrefix: Invalid VCLDBIF format");
    // The three cases are: bytes that do not begin with the format's header, a good first record
    // followed by damage, and a good record without its end byte. Only the header case has the
    // translated text in its detail.
    const Case cases[] = {
        {"binary junk", QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"), header},
        {"good first record, then damage", good + char(5) + QByteArray("\xff\xff\xff\x7f", 4), value},
        {"no end byte", good, value},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        prompt.errors.clear();
        prompt.details.clear();
        auto *data = new QMimeData;
        data->setData(QStringLiteral("application/x-vcldbif"), c.bytes);
        // Plain text is also offered, to show that a failed interchange read does not fall back to
        // the text.
        data->setText(QStringLiteral("never read: the grid's own format comes first"));
        putOnClipboard(data);
        window->run(QStringLiteral("GridPaste"));
        ASSERT_EQ(prompt.errors.size(), 1);
        EXPECT_EQ(prompt.errors[0], language("InvalidVCLDBIFFormat"));
        EXPECT_EQ(prompt.details[0], c.message);
        EXPECT_EQ(gridNames(), QStringList({"Dan"}));
        // The book still holds its 4 subscribers after each refused paste.
        EXPECT_EQ(column(QStringLiteral("select count(*) from subscribers")), QStringList({"4"}));
        EXPECT_EQ(window->book().State(), state);
        EXPECT_FALSE(storage->connection().inTransaction());
    }
}

// A CR is a line end only with its LF: a text with one elsewhere is refused with the text
// format's message before any row changes.
TEST_F(Paste, TextWithACrThatEndsNoLineGivesAMessageAndChangesNothing)
{
    window->tree()->selectGroup(group(3));
    setCurrent(0, "name");
    const TBookState state = window->book().State();
    // Both texts are refused: a CR inside a line, and a CR at the end after proper CR LF lines.
    for (const QString &text : {QStringLiteral("Zed\rYan"), QStringLiteral("Zed\r\nYan\r\nXia\r")}) {
        SCOPED_TRACE(text.toStdString());
        prompt.errors.clear();
        prompt.details.clear();
        putTextOnClipboard(text);
        window->run(QStringLiteral("GridPaste"));
        ASSERT_EQ(prompt.errors.size(), 1);
        EXPECT_EQ(prompt.errors[0], language("InvalidTextFormat"));
        EXPECT_EQ(prompt.details[0], "TGridImportAsText.CheckState: " + language("InvalidTextFormat"));
        EXPECT_EQ(gridNames(), QStringList({"Dan"}));
        EXPECT_EQ(column(QStringLiteral("select count(*) from subscribers")), QStringList({"4"}));
        EXPECT_EQ(window->book().State(), state);
        EXPECT_FALSE(storage->connection().inTransaction());
    }
    // No progress run began, so the text was checked before any row could change.
    EXPECT_TRUE(progress->begun.isEmpty());
}

TEST_F(Paste, CancelKeepsTheRowsPastedSoFarAndRefreshesOnce)
{
    window->tree()->selectGroup(group(3));
    setCurrent(0, "name");
    const quint64 runs = contactRuns();
    putTextOnClipboard(QStringLiteral("N1\r\nN2\r\nN3\r\nN4\r\nN5"));
    // Step 3 is answered with Cancel, so N1 (written over Dan's row) and N2 are kept, and N3 to N5
    // never arrive.
    progress->cancelAt = 3;
    window->run(QStringLiteral("GridPaste"));
    EXPECT_TRUE(prompt.shown().isEmpty()) << "a cancel says nothing";
    // All five lines were counted, though the last one has no line end.
    EXPECT_EQ(progress->begun.value(0).second, 5);
    EXPECT_EQ(progress->ended, 1);
    EXPECT_EQ(column(QStringLiteral("select name from subscribers where group_id = 3 order by subscriber_id")),
              QStringList({"N1", "N2"}));
    EXPECT_EQ(gridNames(), QStringList({"N1", "N2"}));
    EXPECT_EQ(contactRuns(), runs + 1);
    EXPECT_EQ(window->book().State(), bsModified);
    EXPECT_FALSE(storage->connection().inTransaction());
    EXPECT_EQ(storage->contacts().state(), DataSetState::Browse);
}

TEST_F(Paste, ARowWithoutANameIsRefusedWithAMessageAndTheRowsBeforeItStay)
{
    window->tree()->selectGroup(group(3));
    setCurrent(0, "name");
    // Hal overwrites Dan, and the second line has an empty name and stops the paste, so Ivy is
    // never written.
    putTextOnClipboard(QStringLiteral("Hal\n\tjust a note\nIvy\n"));
    window->run(QStringLiteral("GridPaste"));
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_EQ(prompt.messages[0],
              settings.Language.Format(QStringLiteral("PostErrorEmptyName"), {grid()->columnCaption(col("name"))}));
    EXPECT_EQ(column(QStringLiteral("select name from subscribers where group_id = 3 order by subscriber_id")),
              QStringList({"Hal"}));
    EXPECT_EQ(gridNames(), QStringList({"Hal"}));
    // The refused row is neither left in editing nor left in an open transaction.
    EXPECT_EQ(storage->contacts().state(), DataSetState::Browse);
    EXPECT_FALSE(storage->connection().inTransaction());
    EXPECT_TRUE(prompt.errors.isEmpty());
}

TEST_F(Paste, IntoANewRowTheUserBeganTheRecordsBecomeContactsAfterIt)
{
    window->tree()->selectGroup(group(3));
    Query &contacts = storage->contacts();
    contacts.append(); // a new row begun in the grid: the module opens its transaction
    contacts.fieldByName(QStringLiteral("name")).setText(QStringLiteral("Kim"));
    ASSERT_TRUE(storage->connection().inTransaction());
    grid()->setCurrentColumn(col("name"));
    putTextOnClipboard(QStringLiteral("Lee\nMia"));
    ASSERT_TRUE(window->run(QStringLiteral("GridPaste")));
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.shown().join(u'\n').toStdString();
    // Kim's row, begun before the paste, is posted, and Lee and Mia are added after it. Dan's row
    // is not touched, because the paste starts at the new row.
    EXPECT_EQ(column(QStringLiteral("select name from subscribers where group_id = 3 order by subscriber_id")),
              QStringList({"Dan", "Kim", "Lee", "Mia"}));
    // Kim's row, begun before the paste, got its active flags like every new row.
    EXPECT_EQ(column(QStringLiteral("select count(*) from data d join subscribers s on s.subscriber_id = "
                                    "d.subscriber_id where s.name in ('Kim', 'Lee', 'Mia') and d.isMain = True "
                                    "and d.pActive = False")),
              QStringList({"3"}));
    EXPECT_FALSE(storage->connection().inTransaction());
    EXPECT_EQ(contacts.state(), DataSetState::Browse);
    EXPECT_EQ(storage->editMode(), emIdle);
}

TEST_F(Paste, ATextOfManyLinesIsPastedOnlyWhenTheUserAgrees)
{
    window->tree()->selectGroup(group(3));
    setCurrent(0, "name");
    const TBookState state = window->book().State();
    QString text;
    for (int i = 0; i < 1500; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    putTextOnClipboard(text);
    prompt.answers.append(IPrompt::Answer::Cancel);
    window->run(QStringLiteral("GridPaste"));
    ASSERT_EQ(prompt.questions.size(), 1);
    EXPECT_EQ(prompt.questions[0],
              settings.Language.Format(QStringLiteral("PasteManyLines"),
                                       {qint64(1500), qint64((text.toUtf8().size() + 1023) / 1024)}));
    EXPECT_EQ(gridNames(), QStringList({"Dan"}));
    EXPECT_EQ(window->book().State(), state);

    // One line of megabytes asks too.
    putTextOnClipboard(QString(2 * 1024 * 1024, u'x'));
    prompt.answers.append(IPrompt::Answer::Cancel);
    window->run(QStringLiteral("GridPaste"));
    ASSERT_EQ(prompt.questions.size(), 2);
    EXPECT_TRUE(prompt.questions[1].contains(QStringLiteral("2048"))) << prompt.questions[1].toStdString();
    EXPECT_EQ(gridNames(), QStringList({"Dan"}));
    EXPECT_TRUE(prompt.unexpected.isEmpty());
}

TEST_F(Paste, EnabledByTheClipboardTheSelectionAndNoOpenTextField)
{
    TCommand *paste = window->commands()[CommandId::GridPaste];
    TCommand *copy = window->commands()[CommandId::GridCopy];
    setCurrent(0, "name");
    auto *picture = new QMimeData;
    picture->setData(QStringLiteral("image/png"), "png");
    putOnClipboard(picture);
    // The clipboard holds only an image, which no paste can read.
    EXPECT_FALSE(paste->update()) << "nothing a paste reads";
    putTextOnClipboard(QStringLiteral("text"));
    EXPECT_TRUE(paste->update());
    auto *rows = new QMimeData;
    // Enabling depends only on the type being present; these bytes are not read here.
    rows->setData(QStringLiteral("application/x-vcldbif"), "VCLDBIF");
    putOnClipboard(rows);
    EXPECT_TRUE(paste->update()) << "the grid's own format";

    grid()->selectBlock(0, col("name"), 1, col("note"));
    EXPECT_TRUE(paste->update());
    grid()->selectRows({1});
    // A selection of whole rows, or of everything, disables the paste, while a rectangle leaves it
    // enabled.
    EXPECT_FALSE(paste->update()) << "whole rows";
    grid()->selectAll();
    EXPECT_FALSE(paste->update()) << "everything";

    // The cell editor (or a group being renamed) takes Ctrl+C and Ctrl+V for its own text.
    setCurrent(0, "name");
    grid()->setFocus();
    // Once the cell editor is open, both grid commands are off, so the keys reach the editor.
    grid()->edit(grid()->currentIndex());
    QApplication::processEvents();
    ASSERT_TRUE(window->cellEditor());
    EXPECT_FALSE(paste->update());
    EXPECT_FALSE(copy->update());
}

} // namespace WindowTests
