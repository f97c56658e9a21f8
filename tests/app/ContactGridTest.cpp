#include "ContactGridFixture.h"

#include "app/grid/ContactGridDelegate.h"
#include "app/grid/MultiTitleHeader.h"
#include "platform/Error.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <tuple>

namespace {

using namespace gridtest;

// --- The model over the dataset ---------------------------------------------------------------------

TEST_F(ContactGridBook, ModelPassesTheModelTesterThroughResetsSortsAndEdits)
{
    QAbstractItemModelTester tester(grid->contactModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    grid->markSortColumn(col("phone"), Qt::NoModifier);
    storage->ShowGroups({2});
    storage->ShowGroups({1, 2});
    goTo("Adams");
    grid->contactModel()->setData(grid->contactModel()->index(rowOf("Adams"), col("pNote")), QStringLiteral("home"));
    q().post();
    storage->CloseDatabase();
    EXPECT_EQ(grid->contactModel()->rowCount(), 0);
}

TEST_F(ContactGridBook, RowsAndCellTextsComeFromTheDataSetWithMasks)
{
    // No sort marker: the filter line lists a collapsed contact's main row only.
    EXPECT_EQ(grid->contactModel()->rowCount(), q().recordCount());
    EXPECT_EQ(grid->contactModel()->rowCount(), 6);
    const int adams = rowOf("Adams");
    EXPECT_EQ(text(adams, "phone"), QStringLiteral("(888)123-4567"));
    EXPECT_EQ(text(adams, "icq"), QStringLiteral("123-456-789"));
    EXPECT_EQ(text(adams, "e_mail"), QStringLiteral("adams@example.org"));
    // Flags are pictures: no text, the value in the flag role.
    EXPECT_EQ(text(adams, "pActive"), QString());
    EXPECT_EQ(grid->contactModel()->index(adams, col("pActive")).data(ContactGridModel::FlagRole), QVariant(1));
    EXPECT_EQ(grid->contactModel()->index(adams, col("uActive")).data(ContactGridModel::FlagRole), QVariant(0));
    // Clark's main row is the second one stored, and the only one listed.
    const int clark = rowOf("Clark");
    EXPECT_EQ(text(clark, "phone"), QStringLiteral("(777)000-0002"));
    EXPECT_EQ(names().count(QStringLiteral("Clark")), 1);

    // Hidden fields and the column set-up of the data module reached the grid.
    for (const char *hidden :
         {"s.subscriber_id", "d.subscriber_id", "group_id", "datarec_id", "expand_value", "isMain"})
        EXPECT_FALSE(grid->columnVisible(col(hidden))) << hidden;
    EXPECT_EQ(grid->columnCaption(col("name")), QStringLiteral("Name"));
    EXPECT_TRUE(grid->contactModel()->column(col("name")).expandColumn);
    EXPECT_TRUE(grid->contactModel()->column(col("eActive")).showsPictures());
    EXPECT_EQ(grid->contactModel()->column(col("eActive")).titlePicture, 4);

    // No copy: a value changed in the dataset shows at once.
    goTo("Adams");
    q().edit();
    q().fieldByName(QStringLiteral("pNote")).setValue(QStringLiteral("changed"));
    EXPECT_EQ(text(adams, "pNote"), QStringLiteral("changed"));
    q().cancel();
    EXPECT_EQ(text(adams, "pNote"), QString());
}

TEST_F(ContactGridBook, InPlaceEditWithThePhoneMaskStoresDigitsAndPostsOnRowChange)
{
    goTo("Adams");
    const QModelIndex cell = grid->contactModel()->index(rowOf("Adams"), col("phone"));
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->inputMask().isEmpty());
    EXPECT_EQ(editor->displayText(), QStringLiteral("(888)123-4567"));
    editor->setText(QStringLiteral("2125550199"));
    press(editor, Qt::Key_Return);
    // Enter moved on to the next cell of the row; the row is still being edited.
    EXPECT_FALSE(grid->isEditorOpen());
    EXPECT_EQ(grid->currentIndex().row(), cell.row());
    EXPECT_GT(grid->currentIndex().column(), cell.column());
    EXPECT_EQ(q().state(), DataSetState::Edit);
    EXPECT_EQ(q().fieldByName(QStringLiteral("phone")).asString(), QStringLiteral("2125550199"));
    // Leaving the row posts it.
    goTo("Baker");
    EXPECT_EQ(q().state(), DataSetState::Browse);
    Query probe(&storage->connection());
    probe.setSql(QStringLiteral("SELECT phone FROM data WHERE subscriber_id = 0"));
    probe.open();
    EXPECT_EQ(probe.field(0).asString(), QStringLiteral("2125550199"));
    EXPECT_EQ(profile->State(), bsModified);
}

// --- Places and marks ---------------------------------------------------------------------------------

TEST_F(ContactGridBook, SortedByNameTheExpandedContactIsATreeAndDuplicatesHide)
{
    grid->markSortColumn(col("name"), Qt::NoModifier);
    ASSERT_EQ(grid->sortMarker(col("name")), IContactGrid::smUp);
    EXPECT_EQ(names(), (QStringList{"Adams", "Baker", "Baker", "Baker", "Clark", "Dunn"}));
    struct Case
    {
        int row;
        RowPlace place;
        const char *shownName;
    };
    const Case cases[] = {
        {0, RowPlace::None, "Adams"}, {1, RowPlace::First, "Baker"},  {2, RowPlace::Middle, ""},
        {3, RowPlace::Last, ""},      {4, RowPlace::Single, "Clark"}, {5, RowPlace::Single, "Dunn"},
    };
    EXPECT_TRUE(grid->hideDuplicates(col("name")));
    EXPECT_TRUE(grid->hideDuplicates(col("note")));
    for (const Case &c : cases) {
        EXPECT_EQ(grid->rowPlace(c.row), c.place) << c.row;
        EXPECT_EQ(text(c.row, "name"), QLatin1String(c.shownName)) << c.row;
    }
    // The last row of the list is the last or single row of its contact.
    EXPECT_TRUE(grid->rowPlace(grid->contactModel()->rowCount() - 1) == RowPlace::Single
                || grid->rowPlace(grid->contactModel()->rowCount() - 1) == RowPlace::Last);
}

TEST_F(ContactGridBook, SortedByPhoneEveryRowRepeatsTheName)
{
    grid->markSortColumn(col("phone"), Qt::NoModifier);
    EXPECT_EQ(grid->sortMarker(col("phone")), IContactGrid::smUp);
    EXPECT_FALSE(grid->hideDuplicates(col("name")));
    // No filter line: Clark's two rows both show; each row has its name.
    EXPECT_EQ(names().count(QStringLiteral("Clark")), 2);
    EXPECT_EQ(names().count(QStringLiteral("Baker")), 3);
    for (int r = 0; r < grid->contactModel()->rowCount(); ++r)
        EXPECT_FALSE(text(r, "name").isEmpty()) << r;
    // Ascending by phone (the stored digits).
    EXPECT_EQ(grid->contactModel()->fieldText(0, col("phone")), QStringLiteral("(555)100-0001"));
    // Back to name: the tree marks return.
    grid->markSortColumn(col("name"), Qt::NoModifier);
    EXPECT_EQ(grid->sortMarker(col("phone")), IContactGrid::smNone);
    EXPECT_EQ(names(), (QStringList{"Adams", "Baker", "Baker", "Baker", "Clark", "Dunn"}));
    EXPECT_EQ(grid->rowPlace(1), RowPlace::First);
}

// With no sort marker left the rows show as the query lists them: every row its contact's
// fields, no tree marks and no expand buttons; the filter line stays in force.
TEST_F(ContactGridBook, RemovingTheLastSortMarkerShowsEveryRowsFieldsWithoutMarks)
{
    MultiTitleHeader *header = grid->titleHeader();
    auto clickName = [&](Qt::KeyboardModifiers mods) {
        const int c = col("name");
        click(header->viewport(),
              QPoint(header->sectionViewportPosition(c) + header->sectionSize(c) / 2, header->height() / 2), mods);
    };
    clickName(Qt::NoModifier); // name ascending: Baker drawn as a tree
    ASSERT_TRUE(grid->hideDuplicates(col("name")));
    ASSERT_EQ(text(2, "name"), QString());
    clickName(Qt::ControlModifier); // name descending
    clickName(Qt::ControlModifier); // no marker left
    ASSERT_EQ(grid->sortMarker(col("name")), IContactGrid::smNone);
    ASSERT_EQ(storage->GridSortText(), QString());

    for (const char *field : {"name", "note", "datefield"})
        EXPECT_FALSE(grid->hideDuplicates(col(field))) << field;
    EXPECT_EQ(names(), (QStringList{"Adams", "Baker", "Baker", "Baker", "Clark", "Dunn"}));
    for (int r = 0; r < grid->contactModel()->rowCount(); ++r) {
        EXPECT_EQ(text(r, "name"), names()[r]) << r;
        const QModelIndex name = grid->contactModel()->index(r, col("name"));
        const QRect cell = grid->visualRect(name);
        EXPECT_EQ(grid->buttonRowAt(QPoint(cell.left() + 9, cell.center().y())), -1) << r;
    }
    // The filter line is still in force: collapsed Clark lists his main row only.
    EXPECT_EQ(names().count(QStringLiteral("Clark")), 1);
    EXPECT_EQ(q().sqlLines().value(1), TDataStorage::FilterLine);
}

TEST(ContactGridMarks, MarksDrawnForEachPlaceAsTheTableShows)
{
    guiTestApp();
    // Each case: what the 18-pixel area holds at a few points (box centre, top and bottom
    // edge on the centre line, right edge on the middle line).
    struct Case
    {
        RowPlace place;
        qint64 expandValue;
        bool box;
        bool up;
        bool down;
        bool right;
    };
    const Case cases[] = {
        {RowPlace::Single, -1, true, true, false, true}, // plus box, connector up and right
        {RowPlace::None, 0, false, false, false, false},
        {RowPlace::First, 3, true, false, true, true}, // minus box, connector down and right
        {RowPlace::Middle, 3, false, true, true, true},
        {RowPlace::Last, 3, false, true, false, true},
        {RowPlace::Single, 2, false, false, false, false},
    };
    QPalette pal;
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Dark, Qt::red);
    pal.setColor(QPalette::Text, Qt::blue);
    const QColor line = ContactGridDelegate::markLineColor(pal);
    ASSERT_NE(line, QColor(Qt::green));
    for (const Case &c : cases) {
        QImage img(18, 25, QImage::Format_RGB32);
        img.fill(Qt::green);
        {
            QPainter p(&img);
            ContactGridDelegate::drawMarks(p, QRect(0, 0, 18, 25), c.place, c.expandValue, false, pal);
        }
        auto anyRed = [&](int x0, int x1, int y0, int y1) {
            for (int x = x0; x <= x1; ++x)
                for (int y = y0; y <= y1; ++y)
                    if (img.pixelColor(x, y) == line)
                        return true;
            return false;
        };
        const int cx = 9, cy = 12;
        EXPECT_EQ(img.pixelColor(cx - 2, cy) == QColor(Qt::blue) && img.pixelColor(cx - 3, cy - 3) == QColor(Qt::white),
                  c.box)
            << int(c.place) << " " << c.expandValue;
        EXPECT_EQ(anyRed(cx, cx, 0, 2), c.up) << int(c.place) << " " << c.expandValue;
        EXPECT_EQ(anyRed(cx, cx, 22, 24), c.down) << int(c.place) << " " << c.expandValue;
        EXPECT_EQ(anyRed(15, 17, cy, cy), c.right) << int(c.place) << " " << c.expandValue;
        if (c.box) { // the plus sign's upright; none in the minus box
            const QColor upright = c.expandValue == -1 ? QColor(Qt::blue) : QColor(Qt::white);
            EXPECT_EQ(img.pixelColor(cx, cy - 2), upright);
        }
    }
}

// The lines and boxes stay visible on a dark palette, whose bevel colours lie close to
// the cells' background.
TEST(ContactGridMarks, LinesContrastWithTheCellsOnLightAndDarkPalettes)
{
    guiTestApp();
    for (const auto &[base, text, dark] :
         {std::tuple{QColor(Qt::white), QColor(Qt::black), QColor(0x80, 0x80, 0x80)},
          std::tuple{QColor(0x1f, 0x20, 0x22), QColor(0xe6, 0xe6, 0xe6), QColor(0x23, 0x23, 0x23)}}) {
        QPalette pal;
        pal.setColor(QPalette::Base, base);
        pal.setColor(QPalette::Text, text);
        pal.setColor(QPalette::Dark, dark);
        const QColor line = ContactGridDelegate::markLineColor(pal);
        EXPECT_GT(std::abs(line.lightness() - base.lightness()), 90) << base.name().toStdString();
    }
}

// --- Expansion ------------------------------------------------------------------------------------------

TEST_F(ContactGridBook, KeypadExpandsAndCollapsesThroughTheCore)
{
    grid->markSortColumn(col("name"), Qt::NoModifier);
    grid->setFocus();
    goTo("Clark");
    press(grid.get(), Qt::Key_Plus, Qt::KeypadModifier, QStringLiteral("+"));
    EXPECT_EQ(expandValueOf(2), 2);
    EXPECT_EQ(names().count(QStringLiteral("Clark")), 2);
    EXPECT_EQ(profile->State(), bsViewChanged);

    // An expanded contact with a single row and one with none to expand stay as they are.
    goTo("Dunn");
    press(grid.get(), Qt::Key_Minus, Qt::KeypadModifier, QStringLiteral("-"));
    EXPECT_EQ(expandValueOf(3), 1);
    goTo("Adams");
    press(grid.get(), Qt::Key_Plus, Qt::KeypadModifier, QStringLiteral("+"));
    EXPECT_EQ(expandValueOf(0), 0);

    press(grid.get(), Qt::Key_Slash, Qt::KeypadModifier, QStringLiteral("/"));
    EXPECT_EQ(expandValueOf(1), -1);
    EXPECT_EQ(expandValueOf(2), -1);
    EXPECT_EQ(expandValueOf(3), 1);
    EXPECT_EQ(grid->contactModel()->rowCount(), 4);

    press(grid.get(), Qt::Key_Asterisk, Qt::KeypadModifier, QStringLiteral("*"));
    EXPECT_EQ(expandValueOf(1), 3);
    EXPECT_EQ(expandValueOf(2), 2);
    EXPECT_EQ(grid->contactModel()->rowCount(), 7);
    // The book was only viewed differently.
    EXPECT_EQ(profile->State(), bsViewChanged);
}

TEST_F(ContactGridBook, ClickOnTheButtonAreaTogglesAndAClickBesideItDoesNot)
{
    grid->markSortColumn(col("name"), Qt::NoModifier);
    QApplication::processEvents();
    const int baker = rowOf("Baker");
    const QRect cell = grid->visualRect(grid->contactModel()->index(baker, col("name")));
    ASSERT_FALSE(cell.isEmpty());
    // A click on the text of the name column selects, it does not collapse.
    click(grid->viewport(), QPoint(cell.left() + 40, cell.center().y()));
    EXPECT_EQ(expandValueOf(1), 3);
    // A click on a middle row's area is no button click.
    const QRect middle = grid->visualRect(grid->contactModel()->index(baker + 1, col("name")));
    click(grid->viewport(), QPoint(middle.left() + 9, middle.center().y()));
    EXPECT_EQ(expandValueOf(1), 3);
    click(grid->viewport(), QPoint(cell.left() + 9, cell.center().y()));
    EXPECT_EQ(expandValueOf(1), -1);
    EXPECT_EQ(names().count(QStringLiteral("Baker")), 1);
    const QRect collapsed = grid->visualRect(grid->contactModel()->index(rowOf("Baker"), col("name")));
    click(grid->viewport(), QPoint(collapsed.left() + 9, collapsed.center().y()));
    EXPECT_EQ(expandValueOf(1), 3);
    EXPECT_EQ(names().count(QStringLiteral("Baker")), 3);
}

// --- Sort markers -----------------------------------------------------------------------------------------

TEST_F(ContactGridBook, TitleClicksSetSortMarkersAndCtrlAddsColumns)
{
    int reported = 0;
    QObject::connect(grid.get(), &TContactGrid::sortMarkingChanged, [&] { ++reported; });
    MultiTitleHeader *header = grid->titleHeader();
    auto clickTitle = [&](const char *field, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const int c = col(field);
        const int x = header->sectionViewportPosition(c) + header->sectionSize(c) / 2;
        click(header->viewport(), QPoint(x, header->height() / 2), mods);
    };
    clickTitle("name");
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(storage->GridSortText(), QStringLiteral("name"));
    clickTitle("phone", Qt::ControlModifier);
    EXPECT_EQ(storage->GridSortText(), QStringLiteral("name, phone"));
    clickTitle("phone", Qt::ControlModifier);
    EXPECT_EQ(storage->GridSortText(), QStringLiteral("name, phone DESC"));
    EXPECT_EQ(q().sortSpec(), QStringLiteral("name, phone DESC"));
    EXPECT_EQ(grid->contactModel()->fieldText(1, col("phone")), QStringLiteral("(555)100-0003"));
    clickTitle("name");
    EXPECT_EQ(storage->GridSortText(), QStringLiteral("name DESC"));
    EXPECT_EQ(names().first(), QStringLiteral("Dunn"));
    clickTitle("phone", Qt::ControlModifier);
    clickTitle("name", Qt::ControlModifier); // name DESC taken out: phone remains, first
    EXPECT_EQ(storage->GridSortText(), QStringLiteral("phone"));
    EXPECT_EQ(grid->sortIndex(col("phone")), 1);
    EXPECT_EQ(reported, 6);
    // A drag across titles is no click.
    const int c = col("phone");
    const int x = header->sectionViewportPosition(c) + 10;
    const QPointF g = header->viewport()->mapToGlobal(QPointF(x, 5));
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(x, 5), g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &down);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(x + 30, 5), g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &up);
    EXPECT_EQ(reported, 6);
}

// --- Columns ---------------------------------------------------------------------------------------------

// The window's column commands follow the grid by field name, never by caption.
TEST_F(ContactGridBook, ShowingOrHidingAColumnNamesItsField)
{
    QList<QPair<QString, bool>> changes;
    QObject::connect(grid.get(), &TContactGrid::columnVisibilityChanged, [&](const QString &field, bool visible) {
        changes.append({field, visible});
    });
    grid->setColumnVisible(col("phone"), false);
    EXPECT_TRUE(grid->isColumnHidden(col("phone")));
    grid->setColumnVisible(col("phone"), true);
    EXPECT_EQ(changes,
              (QList<QPair<QString, bool>>{{QStringLiteral("phone"), false}, {QStringLiteral("phone"), true}}));
    EXPECT_GT(grid->horizontalHeader()->sectionSize(col("phone")), 10) << "shown again at its stored width";
}

// A contact row without a name is refused by the data module; the grid then takes the user
// to the name cell, showing its column if the user had hidden it.
TEST_F(ContactGridBook, ARefusedPostTakesTheUserToTheHiddenNameColumn)
{
    grid->setColumnVisible(col("name"), false);
    grid->setCurrentColumn(col("phone"));
    grid->clearFocus();
    q().append();
    q().fieldByName(QStringLiteral("phone")).setValue(QStringLiteral("5550100"));
    EXPECT_THROW(q().post(), QvSilentAbort);
    EXPECT_EQ(prompt.messages.size(), 1);
    EXPECT_FALSE(grid->isColumnHidden(col("name")));
    EXPECT_EQ(grid->currentColumn(), col("name"));
    EXPECT_TRUE(grid->hasFocus());
    q().cancel();
}

// A layout stored while the book was empty gave the name column the width of its title;
// names added later widen it, up to a share of the grid, until the user sets it.
TEST_F(ContactGridBook, TheNameColumnWidensToTheNamesUntilTheUserSetsItsWidth)
{
    const int name = col("name");
    const auto shownWith = [&](const QString &longName) {
        storage->connection().execute(
            QStringLiteral("UPDATE subscribers SET name = '%1' WHERE subscriber_id = 1").arg(longName));
        storage->ShowGroups({1});
        QApplication::processEvents();
        return grid->horizontalHeader()->sectionSize(name);
    };
    grid->setColumnWidth(name, 50); // as a stored layout gives it
    const QString longName = QStringLiteral("Maximiliane Wolkenstein");
    const int needed = QFontMetrics(grid->font()).horizontalAdvance(longName);
    EXPECT_GE(shownWith(longName), needed);
    EXPECT_EQ(grid->columnWidth(name), grid->horizontalHeader()->sectionSize(name)) << "the width kept for the layout";

    // A name longer than the grid is wide takes a share of it only.
    const int share = shownWith(QString(200, u'W'));
    EXPECT_LE(share, int(grid->viewport()->width() * TContactGrid::kNameShare));
    EXPECT_GT(share, needed);

    // Never narrower for a shorter name; and once the user dragged it, it stays.
    EXPECT_EQ(shownWith(QStringLiteral("Bo")), share);
    grid->horizontalHeader()->resizeSection(name, 70); // the user's drag ends here
    EXPECT_EQ(shownWith(longName), 70);
}

TEST_F(ContactGridBook, ADraggedTitleMovesTheColumnAndTheLayoutIsStored)
{
    const int from = col("icq");
    const int to = col("name");
    grid->titleHeader()->moveSection(from, to); // what the header does on a drop
    QApplication::processEvents();
    EXPECT_EQ(col("icq"), to);
    EXPECT_EQ(col("name"), to + 1);
    // The header stays a picture of the model: visual order is column order.
    for (int i = 0; i < grid->columnCount(); ++i)
        EXPECT_EQ(grid->titleHeader()->visualIndex(i), i);
    EXPECT_EQ(grid->dataGrid().column(to).fieldName, QStringLiteral("icq"));
    EXPECT_EQ(grid->dataGrid().columnField(to)->displayText(), text(q().recNo() - 1, "icq"));
    const QString ini = QString::fromUtf8(TestDir::read(settings.ProgramFolder + QStringLiteral("settings.ini")));
    EXPECT_TRUE(ini.contains(QStringLiteral("DBGrid.icq=%1,").arg(to))) << ini.toStdString();
}

TEST_F(ContactGridBook, MultiLevelTitlesShareTheirUpperPart)
{
    grid->setMultiTitles(true);
    storage->SaveGridLayout();
    storage->SetupGridColumns();
    EXPECT_EQ(grid->columnCaption(col("phone")), QStringLiteral("Phone|Number"));
    MultiTitleHeader *header = grid->titleHeader();
    EXPECT_EQ(header->levelCount(), 2);
    EXPECT_GE(header->sizeHint().height(), 2 * header->levelHeight());
    const GridTitleLayout layout = header->titleLayout();
    auto upper = [&](const char *field) { return layout.nodes[layout.leafOf[col(field)]].parent; };
    // Neighbours with the same upper part share one title cell spanning them.
    EXPECT_EQ(upper("phone"), upper("pNote"));
    EXPECT_EQ(upper("phone"), upper("pActive"));
    EXPECT_NE(upper("phone"), upper("address"));
    EXPECT_EQ(layout.nodes[upper("phone")].text, QStringLiteral("Phone"));
    const QRect span = header->nodeRect(layout, upper("phone"));
    const QRect phoneLeaf = header->nodeRect(layout, layout.leafOf[col("phone")]);
    EXPECT_EQ(span.left(), phoneLeaf.left());
    EXPECT_EQ(span.width(),
              grid->columnWidth(col("phone")) + grid->columnWidth(col("pNote")) + grid->columnWidth(col("pActive")));
    EXPECT_GT(phoneLeaf.top(), span.top());
}

TEST_F(ContactGridBook, GridInterfaceShowsColumnsAndRowsAsTheWidgetDoes)
{
    IDataGrid &g = grid->dataGrid();
    EXPECT_EQ(g.columnCount(), grid->columnCount());
    const GridColumn phone = g.column(col("phone"));
    EXPECT_EQ(phone.fieldName, QStringLiteral("phone"));
    EXPECT_EQ(phone.width, grid->horizontalHeader()->sectionSize(col("phone")));
    EXPECT_FALSE(g.column(col("group_id")).visible);
    EXPECT_TRUE(g.column(col("pActive")).showsPictures);
    EXPECT_EQ(g.rowCount(), grid->contactModel()->rowCount());
    goTo("Clark");
    EXPECT_EQ(g.currentRow(), rowOf("Clark"));
    EXPECT_EQ(g.currentColumn(), col("phone"));
    EXPECT_EQ(g.columnField(col("phone"))->displayText(), QStringLiteral("(777)000-0002"));
    grid->setVerticalLines(false);
    grid->setTitleShown(false);
    EXPECT_FALSE(g.look().verticalLines);
    EXPECT_FALSE(g.look().titleShown);
    EXPECT_TRUE(grid->horizontalHeader()->isHidden());
    grid->setIndicatorShown(false);
    EXPECT_TRUE(grid->verticalHeader()->isHidden());
}

// --- Large books -------------------------------------------------------------------------------------------

// The model reads the rows where they are: a hundred thousand rows show, scroll and sort
// without a copy. (How long that takes is measured by bench/grid_large.)
TEST(ContactGridLarge, HundredThousandRowsShowScrollAndSortInPlace)
{
    guiTestApp();
    TestDir dir;
    Connection db;
    createBookDb(db, dir.file(QStringLiteral("big.mdb")), true);
    db.beginTransaction();
    for (int i = 0; i < 100000; ++i) {
        db.execute(QStringLiteral("INSERT INTO subscribers (subscriber_id, name, group_id, expand_value) VALUES "
                                  "(%1, 'Name %2', 1, 0)")
                       .arg(i)
                       .arg((i * 7919) % 100000, 6, 10, QLatin1Char('0')));
        db.execute(QStringLiteral("INSERT INTO data (subscriber_id, phone, isMain) VALUES (%1, '%2', 1)")
                       .arg(i)
                       .arg(5550000000LL + (i * 31) % 100000));
    }
    db.commitTransaction();
    Query q(&db);
    q.setSql(QStringLiteral("SELECT * FROM subscribers s, data d WHERE s.subscriber_id = d.subscriber_id"));
    q.open();
    ASSERT_EQ(q.recordCount(), 100000);
    TContactGrid grid;
    grid.resize(1000, 700);
    grid.setDataSet(&q);
    grid.setDefaultColumns();
    grid.show();
    QApplication::processEvents();
    EXPECT_EQ(grid.contactModel()->rowCount(), 100000);

    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    grid.viewport()->repaint();
    const int name = grid.columnOfField(QStringLiteral("name"));
    const QModelIndex bottom = grid.indexAt(QPoint(5, grid.viewport()->height() - 5));
    ASSERT_TRUE(bottom.isValid());
    EXPECT_GT(bottom.row(), 99000);
    EXPECT_EQ(grid.contactModel()->fieldText(bottom.row(), name),
              q.displayText(bottom.row(), q.fieldByName(QStringLiteral("name")).index()));

    grid.markSortColumn(name, Qt::NoModifier);
    q.sort(QStringLiteral("name"));
    grid.viewport()->repaint();
    EXPECT_EQ(grid.contactModel()->fieldText(0, name), QStringLiteral("Name 000000"));
    EXPECT_EQ(grid.contactModel()->fieldText(99999, name), QStringLiteral("Name 099999"));
    q.sort(QStringLiteral("phone DESC"));
    const int phone = q.fieldByName(QStringLiteral("phone")).index();
    EXPECT_EQ(q.value(0, phone).toString(), QStringLiteral("5550099999"));
    EXPECT_EQ(grid.contactModel()->fieldText(0, grid.columnOfField(QStringLiteral("phone"))), q.displayText(0, phone));
    grid.setRowHeight(30);
    EXPECT_EQ(grid.verticalHeader()->defaultSectionSize(), 30);
}

} // namespace
