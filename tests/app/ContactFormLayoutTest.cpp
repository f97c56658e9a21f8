// The contact form's size and scale, its five grids over one set of rows, and their
// columns' pictures and tool tips.
#include "ContactFormFixture.h"

#include <QAbstractItemModelTester>
#include <QScrollBar>

namespace WindowTests {
namespace {

// The form takes the room its font and the contact's rows need, within the screen; a grid
// shows all its rows or scrolls to them.
TEST_F(ContactFormTest, TheFormIsSizedFromItsFontAndRowsWithinTheScreenAndEveryGridScrolls)
{
    // With the row Ann already has, these six give the seven rows asserted below; each inserted
    // value ends in its loop number, so the phones run from 2125550001 to 2125550006.
    for (int i = 1; i <= 6; ++i)
        storage->connection().execute(
            QStringLiteral(
                "insert into data (subscriber_id, phone, address, e_mail, url, icq, isMain) values "
                "(0, '212555000%1', 'Street %1', 'ann%1@example.org', 'http://example.org/%1', '12345678%1', 0)")
                .arg(i));
    selectContact(1, QStringLiteral("Ann"));
    openForm(QStringLiteral("GridEditAbonent"));
    ASSERT_EQ(form()->dataModel()->rowCount(), 7);
    // For each of the five grids, this checks that either the last row's bottom edge lies inside
    // the viewport and row 0 is not above it, or the vertical scroll bar is visible, enabled and
    // has room to move; the label names the stage in a failure.
    auto everyRowShownOrScrolled = [this](const char *label) {
        SCOPED_TRACE(label);
        for (Kind kind : {Kind::Phones, Kind::Address, Kind::Email, Kind::Url, Kind::ICQ}) {
            DataRowGrid *g = grid(kind);
            const int last = g->model()->rowCount() - 1;
            // rowViewportPosition is a row's top in viewport coordinates: a last row at 120 with
            // height 20 in a 150-pixel viewport ends at 140 and counts as shown.
            const bool allShown = g->rowViewportPosition(last) + g->rowHeight(last) <= g->viewport()->height()
                                  && g->rowViewportPosition(0) >= 0;
            const QScrollBar *bar = g->verticalScrollBar();
            const bool scrolls = bar->isVisible() && bar->isEnabled() && bar->maximum() > 0;
            EXPECT_TRUE(allShown || scrolls) << g->objectName().toStdString();
        }
    };
    // The screen is far larger than the form can need, so the size fitInto picks here comes from
    // the font and rows alone, not from the screen.
    const QRect large(0, 0, 4000, 3000);
    form()->fitInto(large);
    QApplication::processEvents();
    // This size is kept so the form can be compared with it after the font is doubled.
    const QSize normal = form()->size();
    everyRowShownOrScrolled("as designed");
    // Seven rows fit into a large screen.
    DataRowGrid *phones = grid(Kind::Phones);
    EXPECT_LE(phones->rowViewportPosition(6) + phones->rowHeight(6), phones->viewport()->height());

    QFont big = form()->font();
    // The pixel size is doubled, say from 13 to 26, and fitInto runs again so the form is laid out
    // for the bigger text.
    big.setPixelSize(big.pixelSize() * 2);
    form()->setFont(big);
    form()->fitInto(large);
    QApplication::processEvents();
    EXPECT_GT(form()->width(), normal.width());
    EXPECT_GT(form()->height(), normal.height());
    everyRowShownOrScrolled("a bigger font");

    // At double font the form cannot keep its size on 640 by 400, so fitInto must shrink it until
    // its frame geometry, border and title included, lies inside, and the grids then have to
    // scroll.
    const QRect small(0, 0, 640, 400);
    form()->fitInto(small);
    QApplication::processEvents();
    EXPECT_TRUE(small.contains(form()->frameGeometry()))
        << form()->frameGeometry().x() << "," << form()->frameGeometry().y() << " " << form()->frameGeometry().width()
        << "x" << form()->frameGeometry().height();
    everyRowShownOrScrolled("a small screen");
    // Escape closes the form without saving anything.
    key(Qt::Key_Escape);
    expectClosedCleanly();
}

TEST_F(ContactFormTest, TheFiveGridsShareOneCurrentRow)
{
    selectContact(2, QStringLiteral("Bob"));
    openForm(QStringLiteral("GridEditAbonent"));
    // The tester watches every signal of the shared model while the test runs and stops it at the
    // first broken model rule.
    QAbstractItemModelTester tester(form()->dataModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    focusGrid(Kind::Address);
    EXPECT_EQ(currentField(Kind::Address), QStringLiteral("address"));
    // Down in the address grid moves the one current row; each grid shows row 1, and recNo,
    // counted from one, reads 2.
    key(Qt::Key_Down);
    for (Kind kind : {Kind::Phones, Kind::Address, Kind::Email, Kind::Url, Kind::ICQ})
        EXPECT_EQ(grid(kind)->currentIndex().row(), 1) << int(kind);
    EXPECT_EQ(storage->contactData().recNo(), 2);

    // Insert puts a new row before the current one; typed into, Esc takes it away again.
    const QString phoneOfRow1 = grid(Kind::Phones)
                                    ->model()
                                    ->index(1, form()->dataModel()->columnOfField(QStringLiteral("phone")))
                                    .data()
                                    .toString();
    // The new row takes index 1 and pushes the old row 1 down to index 2, as the phone value read
    // there shows.
    key(Qt::Key_Insert);
    EXPECT_EQ(grid(Kind::Url)->model()->rowCount(), 3);
    EXPECT_EQ(grid(Kind::Url)->currentIndex().row(), 1);
    EXPECT_EQ(grid(Kind::Phones)
                  ->model()
                  ->index(2, form()->dataModel()->columnOfField(QStringLiteral("phone")))
                  .data()
                  .toString(),
              phoneOfRow1);
    type(QStringLiteral("Side"));
    // Escape drops the typed-into inserted row and leaves the form open.
    key(Qt::Key_Escape);
    EXPECT_EQ(grid(Kind::Url)->model()->rowCount(), 2);
    EXPECT_TRUE(form()->isVisible());

    // A row added in one grid shows, empty, in all; left untouched, it goes with the focus.
    key(Qt::Key_Down);
    // Down past the last row appends an empty row that every grid shows.
    EXPECT_EQ(grid(Kind::Email)->model()->rowCount(), 3);
    EXPECT_EQ(grid(Kind::ICQ)->currentIndex().row(), 2);
    focusGrid(Kind::Email);
    // Moving the focus to another grid drops the untouched row, and the data set leaves editing.
    EXPECT_EQ(grid(Kind::Email)->model()->rowCount(), 2);
    EXPECT_FALSE(storage->contactData().isEditing());
    key(Qt::Key_Escape);
    expectClosedCleanly();
}

TEST_F(ContactFormTest, FlagColumnsPicturesAndToolTips)
{
    selectContact(1, QStringLiteral("Ann"));
    openForm(QStringLiteral("GridEditAbonent"));
    ContactDataModel *model = form()->dataModel();
    // Each of the four flag columns has a picture in its header and no header text.
    for (const char *flag : {"pActive", "aActive", "eActive", "uActive"}) {
        const int column = model->columnOfField(QLatin1String(flag));
        EXPECT_FALSE(model->headerData(column, Qt::Horizontal, Qt::DecorationRole).value<QIcon>().isNull()) << flag;
        EXPECT_EQ(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), QString()) << flag;
    }
    // Each grid's viewport style gives tool tips a wake-up delay of 1000 milliseconds.
    for (Kind kind : {Kind::Phones, Kind::Address, Kind::Email, Kind::Url, Kind::ICQ})
        EXPECT_EQ(grid(kind)->viewport()->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 1000) << int(kind);

    // The phone's flag is a check box with its own texts; Space turns it.
    focusGrid(Kind::Phones);
    // Two Tabs from the phone cell pass pNote and reach pActive.
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    ASSERT_EQ(currentField(Kind::Phones), QStringLiteral("pActive"));
    const QModelIndex flag = grid(Kind::Phones)->currentIndex();
    // The two presses take the flag to checked and back, so the saved pActive below reads False.
    key(Qt::Key_Space);
    EXPECT_EQ(flag.data(Qt::DisplayRole).toString(), QStringLiteral("Active"));
    EXPECT_EQ(flag.data(Qt::ToolTipRole).toString(), QStringLiteral("Active"));
    EXPECT_EQ(flag.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    key(Qt::Key_Space);
    EXPECT_EQ(flag.data(Qt::DisplayRole).toString(), QStringLiteral("Nonoperating"));
    const QModelIndex phone = model->index(0, model->columnOfField(QStringLiteral("phone")));
    // A phone cell's tool tip repeats its display text.
    EXPECT_EQ(phone.data(Qt::ToolTipRole).toString(), phone.data(Qt::DisplayRole).toString());
    key(Qt::Key_Return, Qt::ControlModifier);
    expectClosedCleanly();
    EXPECT_EQ(value(QStringLiteral("select pActive from data where subscriber_id = 0")), QStringLiteral("False"));
}

// The form at 80 per cent on a screen 1024 pixels wide.
class ContactFormScaleTest : public MainWindowTest
{
protected:
    // The storage and window are built here rather than in the fixture, so the screen width in the
    // environment decides the scale; the test calls this once per case after resetting both.
    void startOnScreen(int width)
    {
        storage = std::make_unique<TDataStorage>(settings, groups, prompt);
        window = std::make_unique<MainWindow>(
            settings, *storage, groups, prompt, std::make_unique<UserStore>(dir.file(QStringLiteral("user.conf"))),
            TSettings::Environment{dir.path() + u'/', dir.file(QStringLiteral("tmp")), width});
        window->ApplyLanguage();
        window->show();
        QApplication::processEvents();
    }
};

TEST_F(ContactFormScaleTest, At1024PixelsTheFormIsScaledTo80PerCent)
{
    struct Case
    {
        bool scaledPictures;
        const char *suffix;
        int subscriberPicture;
    };
    // In the first case the 80 per cent pictures are present; in the second the subscriber picture
    // file is removed before the start, so the form falls back to suffix 100 and the full 48-pixel
    // picture.
    for (const Case &c : {Case{true, "80", 38}, Case{false, "100", 48}}) {
        if (!c.scaledPictures)
            QFile::remove(dir.file(QStringLiteral("graphics/imgSubscriber80.gif")));
        startOnScreen(1024);
        ASSERT_TRUE(window->book().Open(sampleBook()));
        auto *form = window->findChild<ContactForm *>();
        EXPECT_EQ(form->pictureSuffix(), QLatin1String(c.suffix));
        EXPECT_EQ(form->picture(QStringLiteral("imgSubscriber"))->pixmap().width(), c.subscriberPicture);
        ASSERT_TRUE(window->run(QStringLiteral("GridEditAbonent")));
        // At 80 per cent, 13 pixels becomes 10.4, read as 10; applied twice it would give 8.
        EXPECT_EQ(form->font().pixelSize(), 10); // 13 pixels as designed, at 80 per cent, once
        DataRowGrid *phones = form->grid(ContactForm::GridKind::Phones);
        DataRowGrid *mail = form->grid(ContactForm::GridKind::Email);
        // Column widths come out at the scaled size as well, in pixels.
        EXPECT_EQ(phones->horizontalHeader()->sectionSize(phones->columnOfField(QStringLiteral("phone"))), 96);
        EXPECT_EQ(mail->horizontalHeader()->sectionSize(mail->columnOfField(QStringLiteral("e_mail"))), 160);
        // The edit is cancelled and the book marked clean so that closing asks nothing; the window
        // is destroyed before the storage it was built on.
        form->cancelEdit();
        window->book().MarkClean();
        window->close();
        window.reset();
        storage.reset();
    }
}

} // namespace
} // namespace WindowTests
