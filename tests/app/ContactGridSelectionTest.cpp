#include "ContactGridFixture.h"

#include "app/grid/MultiTitleHeader.h"
#include "app/groups/GroupTreeWidget.h"

#include <QDataStream>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>

#include <functional>
#include <limits>
#include <tuple>

namespace {

using namespace gridtest;

// --- Selections --------------------------------------------------------------------------------------------

TEST_F(ContactGridBook, SelectionKindsMapToTheGridInterface)
{
    IDataGrid &g = grid->dataGrid();
    EXPECT_EQ(g.selection().kind, GridSelectionKind::None);

    // A press on the indicator selects the row.
    QHeaderView *indicator = grid->verticalHeader();
    click(indicator->viewport(), QPoint(5, indicator->sectionViewportPosition(2) + 5));
    click(indicator->viewport(), QPoint(5, indicator->sectionViewportPosition(4) + 5), Qt::ControlModifier);
    GridSelection s = g.selection();
    EXPECT_EQ(s.kind, GridSelectionKind::Rows);
    EXPECT_EQ(s.rows, (QList<int>{2, 4}));

    // A right press on the indicator without Ctrl: that row alone, and current.
    click(indicator->viewport(), QPoint(5, indicator->sectionViewportPosition(1) + 5), Qt::NoModifier, Qt::RightButton);
    s = g.selection();
    EXPECT_EQ(s.kind, GridSelectionKind::Rows);
    EXPECT_EQ(s.rows, QList<int>{1});
    EXPECT_EQ(q().recNo(), 2);

    grid->selectBlock(1, col("name"), 3, col("phone"));
    s = g.selection();
    EXPECT_EQ(s.kind, GridSelectionKind::Rectangle);
    EXPECT_EQ(std::make_pair(s.top, s.bottom), std::make_pair(1, 3));
    EXPECT_EQ(std::make_pair(s.left, s.right), std::make_pair(col("name"), col("phone")));

    // Alt+click on titles selects whole columns.
    MultiTitleHeader *header = grid->titleHeader();
    auto titleX = [&](const char *f) { return header->sectionViewportPosition(col(f)) + 10; };
    click(header->viewport(), QPoint(titleX("phone"), 5), Qt::AltModifier);
    click(header->viewport(), QPoint(titleX("name"), 5), Qt::AltModifier | Qt::ControlModifier);
    s = g.selection();
    EXPECT_EQ(s.kind, GridSelectionKind::Columns);
    EXPECT_EQ(s.columns, (QList<int>{col("name"), col("phone")}));
    EXPECT_EQ(storage->GridSortText(), QString()); // no sort marker from those clicks

    grid->setFocus();
    press(grid.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(g.selection().kind, GridSelectionKind::All);
    EXPECT_EQ(grid->selectedContactIds(), (QList<qint64>{0, 1, 2, 3}));

    grid->clearSelection();
    EXPECT_EQ(g.selection().kind, GridSelectionKind::None);
    // The data module clears the selection on a group change.
    grid->selectRows({0});
    storage->ShowGroups({1});
    EXPECT_EQ(g.selection().kind, GridSelectionKind::None);
}

TEST_F(ContactGridBook, TheContextMenuFollowsThePress)
{
    QMenu data;
    grid->setDataMenu(&data);
    EXPECT_EQ(grid->contextMenuAt(QPoint(5, 5)), &data);
    const QModelIndex phone = grid->contactModel()->index(0, col("phone"));
    grid->setCurrentIndex(phone);
    grid->setFocus();
    press(grid.get(), Qt::Key_F2);
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(grid->contextMenuAt(QPoint(5, 5)), nullptr); // the editor's own menu applies
    press(editor, Qt::Key_Escape);
    EXPECT_FALSE(grid->isEditorOpen());
    EXPECT_EQ(grid->contextMenuAt(QPoint(5, 5)), nullptr); // still off after F2
    const QRect cell = grid->visualRect(grid->contactModel()->index(1, col("phone")));
    click(grid->viewport(), cell.center());
    EXPECT_EQ(grid->contextMenuAt(cell.center()), &data);
}

// --- The contacts a selection means -------------------------------------------------------------------------

// Unsorted, group 1 lists Adams (row 0), Baker (rows 1-3), Clark (4) and Dunn (5).
TEST_F(ContactGridBook, RowsAndBlocksMeanTheirContactsOnceEverythingIsAFlag)
{
    ASSERT_EQ(names(), (QStringList{"Adams", "Baker", "Baker", "Baker", "Clark", "Dunn"}));
    struct Case
    {
        const char *what;
        std::function<void()> select;
        QList<qint64> ids;
        bool everything;
    };
    const QList<Case> cases = {
        {"rows of two contacts",
         [&] {
             grid->selectRows({1, 2, 4});
         },
         {1, 2},
         false},
        {"rows, first row first",
         [&] {
             grid->selectRows({4, 0});
         },
         {0, 2},
         false},
        {"a block", [&] { grid->selectBlock(0, col("name"), 2, col("phone")); }, {0, 1}, false},
        {"a block of one column",
         [&] { grid->selectBlock(3, col("datefield"), 5, col("datefield")); },
         {1, 2, 3},
         false},
        {"everything", [&] { grid->selectAll(); }, {0, 1, 2, 3}, true},
    };
    for (const Case &c : cases) {
        grid->clearSelection();
        c.select();
        EXPECT_EQ(grid->selectedContactIds(), c.ids) << c.what;
        const ContactsDrag drag = grid->contactsDrag();
        EXPECT_EQ(drag.ids, c.ids) << c.what;
        EXPECT_EQ(drag.everything, c.everything) << c.what;
        std::unique_ptr<QMimeData> mime(grid->contactsMimeData());
        ASSERT_TRUE(mime) << c.what;
        EXPECT_EQ(ContactsMime::fromMimeData(mime.get()), std::optional<ContactsDrag>(drag)) << c.what;
    }

    // Nothing selected: no ids, but a drag takes the current row's contact.
    grid->clearSelection();
    goTo("Clark");
    EXPECT_TRUE(grid->selectedContactIds().isEmpty());
    EXPECT_EQ(grid->contactsDrag(), (ContactsDrag{{2}, false}));
    // Whole columns mean no contacts: nothing travels.
    grid->selectColumns({col("name")});
    EXPECT_TRUE(grid->selectedContactIds().isEmpty());
    EXPECT_EQ(grid->contactsMimeData(), nullptr);
}

TEST(ContactsMime, IdsAndTheFlagSurviveTheRoundTripAndDamagedDataIsRefused)
{
    const QList<ContactsDrag> drags = {
        {{}, false},
        {{7}, false},
        {{0, 1, 2, 3}, true},
        {{-1, 9007199254740993LL, std::numeric_limits<qint64>::max()}, false},
    };
    for (const ContactsDrag &d : drags) {
        const QByteArray bytes = ContactsMime::encode(d);
        EXPECT_EQ(bytes.size(), 6 + 8 * d.ids.size());
        EXPECT_EQ(ContactsMime::decode(bytes), std::optional<ContactsDrag>(d)) << bytes.toHex().toStdString();
        std::unique_ptr<QMimeData> mime(ContactsMime::toMimeData(d));
        EXPECT_TRUE(ContactsMime::hasContacts(mime.get()));
        EXPECT_EQ(ContactsMime::fromMimeData(mime.get()), std::optional<ContactsDrag>(d));
    }
    // The bytes as written down: version 1, everything 1, two ids, 5 and 258.
    EXPECT_EQ(ContactsMime::encode({{5, 258}, true}).toHex(), QByteArray("010100000002"
                                                                         "0000000000000005"
                                                                         "0000000000000102"));

    const QByteArray good = ContactsMime::encode({{5, 6}, false});
    struct Bad
    {
        const char *what;
        QByteArray bytes;
    };
    const Bad bad[] = {
        {"empty", {}},
        {"header cut", good.left(5)},
        {"id cut", good.left(good.size() - 1)},
        {"a byte too many", good + '\0'},
        {"another version", QByteArray(1, '\2') + good.mid(1)},
        {"flag neither 0 nor 1", good.left(1) + '\2' + good.mid(2)},
        {"count too large", QByteArray::fromHex("0100ffffffff")},
        {"old text form", QByteArray("1, 2")},
    };
    for (const Bad &b : bad)
        EXPECT_EQ(ContactsMime::decode(b.bytes), std::nullopt) << b.what;

    QMimeData text;
    text.setText(QStringLiteral("1, 2"));
    EXPECT_FALSE(ContactsMime::hasContacts(&text));
    EXPECT_EQ(ContactsMime::fromMimeData(&text), std::nullopt);
    EXPECT_EQ(ContactsMime::fromMimeData(nullptr), std::nullopt);
}

// --- Dragging with the mouse -------------------------------------------------------------------------------

// A press inside the selection keeps it, and a move starts the drag of its contacts:
// from a name cell, a date cell and the indicator, for rows, a block and everything.
TEST_F(ContactGridBook, APressInsideTheSelectionDragsItsContacts)
{
    const QPoint step(0, 30);
    QHeaderView *indicator = grid->verticalHeader();
    auto indicatorPoint = [&](int row) { return QPoint(5, indicator->sectionViewportPosition(row) + 5); };

    grid->selectRows({1, 2, 4});
    dragMouse(grid->viewport(), cellCentre(2, "name"), cellCentre(2, "name") + step);
    ASSERT_EQ(grid->drags.size(), 1);
    EXPECT_EQ(grid->drags.last(), (ContactsDrag{{1, 2}, false}));
    EXPECT_EQ(grid->gridSelection().rows, (QList<int>{1, 2, 4})) << "the drag keeps the selection";

    dragMouse(indicator->viewport(), indicatorPoint(4), indicatorPoint(4) + step);
    ASSERT_EQ(grid->drags.size(), 2);
    EXPECT_EQ(grid->drags.last(), (ContactsDrag{{1, 2}, false}));

    grid->selectBlock(3, col("name"), 5, col("datefield"));
    dragMouse(grid->viewport(), cellCentre(4, "datefield"), cellCentre(4, "datefield") - step);
    ASSERT_EQ(grid->drags.size(), 3);
    EXPECT_EQ(grid->drags.last(), (ContactsDrag{{1, 2, 3}, false}));
    EXPECT_EQ(grid->gridSelection().kind, GridSelectionKind::Rectangle);

    grid->selectAll();
    dragMouse(grid->viewport(), cellCentre(0, "phone"), cellCentre(0, "phone") + step);
    ASSERT_EQ(grid->drags.size(), 4);
    EXPECT_EQ(grid->drags.last(), (ContactsDrag{{0, 1, 2, 3}, true}));

    // A move shorter than the drag distance is still a click: that cell alone, no drag.
    grid->selectRows({1, 2});
    dragMouse(grid->viewport(), cellCentre(1, "name"), cellCentre(1, "name") + QPoint(1, 0));
    EXPECT_EQ(grid->drags.size(), 4);
    EXPECT_EQ(grid->gridSelection().kind, GridSelectionKind::None);
    EXPECT_EQ(grid->currentIndex(), grid->contactModel()->index(1, col("name")));
    // A click on a selected row's indicator selects that row alone.
    grid->selectRows({1, 2});
    click(indicator->viewport(), indicatorPoint(2));
    EXPECT_EQ(grid->gridSelection().rows, QList<int>{2});
    EXPECT_EQ(grid->drags.size(), 4);
}

// Outside any selection the mouse selects, within the grid and past its edges; reaching
// a drop target (the group tree) turns the gesture into a drag of the contact pressed.
TEST_F(ContactGridBook, SelectingByMouseDragsOnceThePointerReachesTheTree)
{
    grid->move(300, 50);
    QApplication::processEvents();
    // Within the grid: a block, no drag.
    dragMouse(grid->viewport(), cellCentre(0, "name"), cellCentre(2, "phone"));
    EXPECT_TRUE(grid->drags.isEmpty());
    GridSelection s = grid->gridSelection();
    EXPECT_EQ(s.kind, GridSelectionKind::Rectangle);
    EXPECT_EQ(std::make_pair(s.top, s.bottom), std::make_pair(0, 2));
    // From the indicator: rows, no drag.
    QHeaderView *indicator = grid->verticalHeader();
    dragMouse(indicator->viewport(), QPoint(5, indicator->sectionViewportPosition(3) + 5),
              QPoint(5, indicator->sectionViewportPosition(5) + 5));
    EXPECT_TRUE(grid->drags.isEmpty());
    EXPECT_EQ(grid->gridSelection().rows, (QList<int>{3, 4, 5}));

    // The tree beside the grid, as in the window.
    TGroupTreeWidget groups(tree);
    groups.resize(200, 300);
    groups.move(grid->geometry().left() - 260, grid->geometry().top());
    groups.show();
    QApplication::processEvents();
    GroupNode *work = tree.FindGroupNode(2);
    const QPoint workCentre = groups.visualRect(groups.viewIndexOf(work)).center();
    const QPoint overWork = grid->viewport()->mapFromGlobal(groups.viewport()->mapToGlobal(workCentre));
    // Past the grid's edge over nothing that takes drops: still selecting.
    grid->clearSelection();
    dragMouse(grid->viewport(), cellCentre(5, "name"), QPoint(cellCentre(5, "name").x(), grid->height() + 200));
    EXPECT_TRUE(grid->drags.isEmpty());

    QList<std::tuple<GroupNode *, QList<qint64>, bool>> dropped;
    QObject::connect(&groups, &TGroupTreeWidget::contactsDropped,
                     [&](GroupNode *target, const QList<qint64> &ids, bool everything) {
                         dropped.append({target, ids, everything});
                     });
    // The platform would drop on the group under the pointer.
    grid->onDrag = [&](const QMimeData &mime) { EXPECT_TRUE(groups.dropContactsAt(workCentre, &mime)); };

    // Straight across to the tree, at the height of a row.
    auto besideRow = [&](int row) {
        const QPoint inTree = groups.viewport()->mapFromGlobal(grid->viewport()->mapToGlobal(cellCentre(row, "name")));
        return grid->viewport()->mapFromGlobal(groups.viewport()->mapToGlobal(QPoint(100, inTree.y())));
    };

    // One unselected name cell pulled onto the tree: that row's contact.
    dragMouse(grid->viewport(), cellCentre(4, "name"), besideRow(4));
    ASSERT_EQ(grid->drags.size(), 1);
    EXPECT_EQ(grid->drags.last(), (ContactsDrag{{2}, false}));
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(dropped.last(), std::make_tuple(work, QList<qint64>{2}, false));

    // Rows crossed on the way stay behind: the drag takes the contact pressed, and the
    // selection shows just that.
    mouse(grid->viewport(), QEvent::MouseButtonPress, cellCentre(1, "datefield"), Qt::LeftButton, Qt::LeftButton);
    mouse(grid->viewport(), QEvent::MouseMove, cellCentre(4, "name"), Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(grid->gridSelection().kind, GridSelectionKind::Rectangle);
    mouse(grid->viewport(), QEvent::MouseMove, besideRow(4), Qt::NoButton, Qt::LeftButton);
    mouse(grid->viewport(), QEvent::MouseMove, overWork, Qt::NoButton, Qt::LeftButton);
    mouse(grid->viewport(), QEvent::MouseButtonRelease, overWork, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(grid->drags.size(), 2);
    EXPECT_EQ(grid->drags.last(), (ContactsDrag{{1}, false}));
    EXPECT_EQ(dropped.last(), std::make_tuple(work, QList<qint64>{1}, false));
    EXPECT_EQ(grid->gridSelection().kind, GridSelectionKind::None);
    EXPECT_EQ(grid->currentIndex(), grid->contactModel()->index(1, col("datefield")));

    // From an unselected row's indicator straight to the tree.
    grid->clearSelection();
    const QPoint rowFive(5, indicator->sectionViewportPosition(5) + 5);
    dragMouse(indicator->viewport(), rowFive,
              indicator->viewport()->mapFromGlobal(grid->viewport()->mapToGlobal(overWork)));
    ASSERT_EQ(grid->drags.size(), 3);
    EXPECT_EQ(grid->drags.last(), (ContactsDrag{{3}, false}));
    EXPECT_EQ(grid->gridSelection().rows, QList<int>{5});
}

// The tree reads the ids from the drop; it takes contacts only onto a group and only
// from this program.
TEST_F(ContactGridBook, TheTreeTakesContactsOnlyOntoAGroupAndOnlyFromThisProgram)
{
    TGroupTreeWidget groups(tree);
    groups.resize(200, 300);
    groups.show();
    QApplication::processEvents();
    int dropped = 0;
    QObject::connect(&groups, &TGroupTreeWidget::contactsDropped, [&] { ++dropped; });
    const QPoint work = groups.visualRect(groups.viewIndexOf(tree.FindGroupNode(2))).center();
    const QPoint empty(100, 280);
    ASSERT_EQ(groups.groupAt(empty), nullptr);

    grid->selectRows({0});
    std::unique_ptr<QMimeData> mime(grid->contactsMimeData());
    ASSERT_TRUE(mime);
    EXPECT_FALSE(groups.dropContactsAt(empty, mime.get()));
    QMimeData damaged;
    damaged.setData(QString::fromLatin1(ContactsMime::kFormat), QByteArray("1, 2"));
    EXPECT_FALSE(groups.dropContactsAt(work, &damaged));
    EXPECT_EQ(dropped, 0);

    // A drag of contacts from another program (no source here) is refused.
    QDragMoveEvent move(work, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(groups.viewport(), &move);
    EXPECT_FALSE(move.isAccepted());
    QDropEvent drop(QPointF(work), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(groups.viewport(), &drop);
    EXPECT_EQ(dropped, 0);

    EXPECT_TRUE(groups.dropContactsAt(work, mime.get()));
    EXPECT_EQ(dropped, 1);
}

} // namespace
