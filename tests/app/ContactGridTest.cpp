#include "app/grid/ContactGrid.h"
#include "app/grid/ContactGridDelegate.h"
#include "app/grid/ContactGridModel.h"
#include "app/grid/MultiTitleHeader.h"
#include "book/Connection.h"
#include "book/DataStorage.h"
#include "book/Profile.h"
#include "book/ProfileView.h"
#include "book/Query.h"
#include "book/Schema.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"
#include "settings/Settings.h"
#include "streams/GroupTree.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include "GuiTestApp.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>

namespace {


using SilentPrompt = ScriptedPrompt;


class NoView : public IProfileView
{
public:
    void setWindowCaption(const QString &) override {}
    void setTreeCaption(const QString &) override {}
    void setGridCaption(const QString &) override {}
    void setTreeEnabled(bool) override {}
    void setGridEnabled(bool) override {}
    void selectGroup(GroupNode *) override {}
    void applyGroupsSmallImages() override {}
    void focusGrid() override {}
};

struct DataRow
{
    const char *phone;
    bool isMain;
    const char *email = nullptr;
    const char *url = nullptr;
    const char *icq = nullptr;
};

struct Contact
{
    int id;
    const char *name;
    int group;
    int expandValue;
    QList<DataRow> rows;
};

// Group 1: Adams (one row), Baker (expanded, three rows), Clark (collapsed, two rows, its
// main row stored second), Dunn (expanded once with a single row). Group 2: Evans.
const QList<Contact> kContacts = {
    {0, "Adams", 1, 0, {{"8881234567", true, "adams@example.org", "example.org", "123456789"}}},
    {1, "Baker", 1, 3, {{"5551000001", true, "baker@example.org"}, {"5551000002", false}, {"5551000003", false}}},
    {2, "Clark", 1, -1, {{"7770000001", false}, {"7770000002", true}}},
    {3, "Dunn", 1, 1, {{"6660000001", true}}},
    {4, "Evans", 2, 0, {{"4440000001", true}}},
};

void fillBook(Connection &db)
{
    for (const Contact &c : kContacts) {
        db.execute(QStringLiteral("INSERT INTO subscribers (subscriber_id, name, group_id, expand_value) "
                                  "VALUES (%1, '%2', %3, %4)")
                       .arg(c.id)
                       .arg(QLatin1String(c.name))
                       .arg(c.group)
                       .arg(c.expandValue));
        for (const DataRow &r : c.rows) {
            auto text = [](const char *s) { return s ? QStringLiteral("'%1'").arg(QLatin1String(s)) : QStringLiteral("NULL"); };
            db.execute(QStringLiteral("INSERT INTO data (subscriber_id, phone, pActive, e_mail, eActive, url, "
                                      "uActive, icq, isMain) VALUES (%1, %2, 1, %3, %4, %5, 0, %6, %7)")
                           .arg(c.id)
                           .arg(text(r.phone), text(r.email), r.email ? QStringLiteral("1") : QStringLiteral("0"),
                                text(r.url), text(r.icq), r.isMain ? QStringLiteral("1") : QStringLiteral("0")));
        }
    }
}

// Sends a key to the grid as the keyboard would.
void press(QWidget *w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &up);
}

void click(QWidget *w, const QPoint &pos, Qt::KeyboardModifiers mods = Qt::NoModifier,
           Qt::MouseButton button = Qt::LeftButton)
{
    const QPointF global = w->mapToGlobal(QPointF(pos));
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(pos), global, button, button, mods);
    QApplication::sendEvent(w, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(pos), global, button, Qt::NoButton, mods);
    QApplication::sendEvent(w, &up);
}

// A book with the data module, the grid attached to it, group 1 shown.
class ContactGridBook : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guiTestApp();
        const QString program = dir.file(QStringLiteral("program"));
        QDir().mkpath(program + QStringLiteral("/languages"));
        QFile::copy(QStringLiteral(QV_DATA_SOURCE_DIR "/languages/english.lng"),
                    program + QStringLiteral("/languages/english.lng"));
        TSettings::Environment env;
        env.programFolder = program;
        env.tempFolder = dir.path();
        env.screenWidth = 1280;
        settings.LoadSettings(env);

        path = dir.file(QStringLiteral("phonedata.mdb"));
        {
            Connection db;
            db.open(ConnectionString::forFile(path, settings.BookPassword), Connection::OpenMode::Create);
            Schema::create(db);
            fillBook(db);
        }
        group1 = tree.addGroup(nullptr, QStringLiteral("Friends"), 1);
        tree.addGroup(nullptr, QStringLiteral("Work"), 2);
        tree.setSelectedGroup(group1);

        storage = std::make_unique<TDataStorage>(settings, tree, prompt);
        profile = std::make_unique<TProfile>(settings, *storage, tree, prompt, view);
        grid = std::make_unique<TContactGrid>();
        grid->languageText = [this](const QString &key) { return settings.Language.Text(key); };
        grid->resize(900, 400);
        grid->attach(*storage);
        storage->OpenDatabase(path, false);
        profile->MarkOpened(path);
        storage->ShowGroups({1});
        grid->show();
        QApplication::processEvents();
    }

    void TearDown() override
    {
        profile->IsOpen = false;
        grid.reset();
        storage->CloseDatabase();
    }

    Query &q() { return storage->contacts(); }
    int col(const char *field) const { return grid->columnOfField(QLatin1String(field)); }
    QString text(int row, const char *field) const
    {
        return grid->contactModel()->index(row, col(field)).data().toString();
    }
    QStringList names() const
    {
        QStringList out;
        for (int r = 0; r < grid->contactModel()->rowCount(); ++r)
            out.append(grid->contactModel()->fieldText(r, col("name")));
        return out;
    }
    int rowOf(const char *name) const { return int(names().indexOf(QLatin1String(name))); }
    qint64 expandValueOf(int id)
    {
        Connection &c = storage->connection();
        Query probe(&c);
        probe.setSql(QStringLiteral("SELECT expand_value FROM subscribers WHERE subscriber_id = %1").arg(id));
        probe.open();
        return probe.field(0).asInteger();
    }
    void goTo(const char *name)
    {
        const int row = rowOf(name);
        ASSERT_GE(row, 0) << name;
        grid->setCurrentIndex(grid->contactModel()->index(row, col("phone")));
        ASSERT_EQ(q().recNo(), row + 1);
    }

    TestDir dir;
    TSettings settings;
    GroupTree tree;
    GroupNode *group1 = nullptr;
    SilentPrompt prompt;
    NoView view;
    QString path;
    std::unique_ptr<TDataStorage> storage;
    std::unique_ptr<TProfile> profile;
    std::unique_ptr<TContactGrid> grid;
};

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
    for (const char *hidden : {"s.subscriber_id", "d.subscriber_id", "group_id", "datarec_id", "expand_value", "isMain"})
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
        {0, RowPlace::None, "Adams"},  {1, RowPlace::First, "Baker"}, {2, RowPlace::Middle, ""},
        {3, RowPlace::Last, ""},       {4, RowPlace::Single, "Clark"}, {5, RowPlace::Single, "Dunn"},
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
        {RowPlace::First, 3, true, false, true, true},   // minus box, connector down and right
        {RowPlace::Middle, 3, false, true, true, true},
        {RowPlace::Last, 3, false, true, false, true},
        {RowPlace::Single, 2, false, false, false, false},
    };
    QPalette pal;
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Dark, Qt::red);
    pal.setColor(QPalette::Text, Qt::blue);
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
                    if (img.pixelColor(x, y) == QColor(Qt::red))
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

TEST(ContactGridKeys, KeysGoToCommandsAndTheCoreOnlyInBrowse)
{
    guiTestApp();
    TestDir dir;
    Connection db;
    db.open(ConnectionString::forFile(dir.file(QStringLiteral("k.mdb"))), Connection::OpenMode::Create);
    Schema::create(db);
    fillBook(db);
    Query q(&db);
    q.setSql(QStringLiteral("SELECT * FROM subscribers s, data d WHERE s.subscriber_id = d.subscriber_id"));
    q.open();
    TContactGrid grid;
    grid.setDataSet(&q);
    grid.setDefaultColumns();
    QStringList calls;
    grid.runCommand = [&](const QString &name) { calls.append(name); };
    grid.toggleContactExpansion = [&](bool expand, bool refresh) {
        calls.append(QStringLiteral("toggle %1 %2").arg(expand).arg(refresh));
        return true;
    };
    grid.setAllContactsExpansion = [&](bool expand) {
        calls.append(QStringLiteral("all %1").arg(expand));
        return true;
    };
    grid.refreshContacts = [&] { calls.append(QStringLiteral("refresh")); };

    struct Case
    {
        int key;
        Qt::KeyboardModifiers mods;
        const char *text;
        const char *call; // nullptr: nothing
    };
    const Case browse[] = {
        {Qt::Key_Delete, Qt::NoModifier, "", "GridDelete"},
        {Qt::Key_N, Qt::ControlModifier, "", "GridNewAbonent"},
        {Qt::Key_E, Qt::ControlModifier, "", "GridEditAbonent"},
        {Qt::Key_Return, Qt::AltModifier, "", "GridEditAbonent"},
        {Qt::Key_F2, Qt::ControlModifier, "", "GridEditAbonent"},
        {Qt::Key_R, Qt::ControlModifier, "", "refresh"},
        {Qt::Key_Plus, Qt::KeypadModifier, "+", "toggle 1 1"},
        {Qt::Key_Minus, Qt::KeypadModifier, "-", "toggle 0 1"},
        {Qt::Key_Asterisk, Qt::KeypadModifier, "*", "all 1"},
        {Qt::Key_Slash, Qt::KeypadModifier, "/", "all 0"},
    };
    for (const Case &c : browse) {
        calls.clear();
        press(&grid, c.key, c.mods, QLatin1String(c.text));
        EXPECT_EQ(calls, QStringList{QLatin1String(c.call)}) << c.key;
    }
    // While a row is being edited, Del and the keypad leave the contacts alone.
    q.edit();
    for (int key : {int(Qt::Key_Delete), int(Qt::Key_Plus), int(Qt::Key_Asterisk)}) {
        calls.clear();
        press(&grid, key, key == Qt::Key_Delete ? Qt::NoModifier : Qt::KeypadModifier);
        EXPECT_TRUE(calls.isEmpty()) << key;
    }
    q.cancel();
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
    QObject::connect(grid.get(), &TContactGrid::columnVisibilityChanged,
                     [&](const QString &field, bool visible) { changes.append({field, visible}); });
    grid->setColumnVisible(col("phone"), false);
    EXPECT_TRUE(grid->isColumnHidden(col("phone")));
    grid->setColumnVisible(col("phone"), true);
    EXPECT_EQ(changes, (QList<QPair<QString, bool>>{{QStringLiteral("phone"), false}, {QStringLiteral("phone"), true}}));
    EXPECT_GT(grid->horizontalHeader()->sectionSize(col("phone")), 10) << "shown again at its stored width";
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
    EXPECT_EQ(span.width(), grid->columnWidth(col("phone")) + grid->columnWidth(col("pNote"))
                                + grid->columnWidth(col("pActive")));
    EXPECT_GT(phoneLeaf.top(), span.top());
}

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

TEST_F(ContactGridBook, DragCarriesWholeRowsAndTheContextMenuFollowsThePress)
{
    grid->markSortColumn(col("name"), Qt::NoModifier);
    grid->selectBlock(0, col("name"), 2, col("phone"));
    EXPECT_EQ(grid->contactsMimeData(), nullptr); // a block of cells does not travel
    grid->selectRows({1, 2, 4}); // two rows of Baker, one of Clark
    std::unique_ptr<QMimeData> mime(grid->contactsMimeData());
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->data(QString::fromLatin1(TContactGrid::kContactsMime)), QByteArray("1, 2"));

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

// --- Links ---------------------------------------------------------------------------------------------------

TEST_F(ContactGridBook, CtrlClickAndCtrlEnterOpenWebAndMailCells)
{
    QStringList opened;
    const Shell::Handler previous = Shell::setHandler([&](const QString &target) {
        opened.append(target);
        return true;
    });
    grid->setIndicatorShown(false); // the links do not need the indicator
    QApplication::processEvents();
    const int adams = rowOf("Adams");
    const QRect url = grid->visualRect(grid->contactModel()->index(adams, col("url")));
    grid->scrollTo(grid->contactModel()->index(adams, col("url")));
    const QRect urlNow = grid->visualRect(grid->contactModel()->index(adams, col("url")));
    Q_UNUSED(url);

    // A plain click opens nothing.
    click(grid->viewport(), urlNow.center());
    EXPECT_TRUE(opened.isEmpty());
    // The pointer over the cell: tag 2; the hand with Ctrl.
    QMouseEvent move(QEvent::MouseMove, QPointF(urlNow.center()), grid->viewport()->mapToGlobal(QPointF(urlNow.center())),
                     Qt::NoButton, Qt::NoButton, Qt::ControlModifier);
    QApplication::sendEvent(grid->viewport(), &move);
    EXPECT_EQ(grid->linkTag(), 2);
    EXPECT_TRUE(grid->showsHandPointer());
    click(grid->viewport(), urlNow.center(), Qt::ControlModifier);
    EXPECT_EQ(opened, QStringList{QStringLiteral("http://www.example.org")});

    // Ctrl+Enter on the e-mail cell; nothing for a cell without "@".
    opened.clear();
    grid->setCurrentIndex(grid->contactModel()->index(adams, col("e_mail")));
    grid->setFocus();
    press(grid.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(opened, QStringList{QStringLiteral("mailto:adams@example.org")});
    opened.clear();
    grid->setCurrentIndex(grid->contactModel()->index(rowOf("Dunn"), col("e_mail")));
    press(grid.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(opened.isEmpty());
    Shell::setHandler(previous);
}

// --- Incremental search ------------------------------------------------------------------------------------

TEST_F(ContactGridBook, IncrementalSearchFollowsTypedTextInTheCurrentColumn)
{
    grid->markSortColumn(col("name"), Qt::NoModifier);
    grid->setCurrentIndex(grid->contactModel()->index(0, col("name")));
    grid->setFocus();
    grid->startIncrementalSearch();
    press(grid.get(), Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
    EXPECT_EQ(q().recNo() - 1, rowOf("Clark"));
    EXPECT_EQ(grid->incrementalSearchText(), QStringLiteral("C")); // the cell's own case
    press(grid.get(), Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    EXPECT_EQ(q().recNo() - 1, rowOf("Clark")); // no match: stays, text unchanged
    EXPECT_EQ(grid->incrementalSearchText(), QStringLiteral("C"));
    press(grid.get(), Qt::Key_Backspace);
    EXPECT_EQ(grid->incrementalSearchText(), QString());
    press(grid.get(), Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    EXPECT_EQ(q().recNo(), 2);
    // Ctrl+Enter: the next match downward (Baker's rows hide their name; the field still matches).
    press(grid.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(q().recNo(), 3);
    press(grid.get(), Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(q().recNo(), 2);
    press(grid.get(), Qt::Key_Escape);
    EXPECT_FALSE(grid->isIncrementalSearching());
}

TEST(ContactGridIncremental, TypingIntoAReadOnlyColumnStartsATimedSearch)
{
    guiTestApp();
    TestDir dir;
    Connection db;
    db.open(ConnectionString::forFile(dir.file(QStringLiteral("r.mdb"))), Connection::OpenMode::Create);
    Schema::create(db);
    fillBook(db);
    Query q(&db);
    // An expression column cannot be edited.
    q.setSql(QStringLiteral("SELECT s.subscriber_id, upper(name) AS shout FROM subscribers s ORDER BY name"));
    q.open();
    TContactGrid grid;
    grid.setDataSet(&q);
    grid.setDefaultColumns();
    grid.resize(400, 300);
    grid.show();
    grid.setCurrentIndex(grid.contactModel()->index(0, 1));
    grid.setFocus();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier, QStringLiteral("d"));
    QApplication::sendEvent(&grid, &key);
    EXPECT_TRUE(grid.isIncrementalSearching());
    EXPECT_EQ(q.recNo(), 4); // DUNN
    QElapsedTimer t;
    t.start();
    while (grid.isIncrementalSearching() && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(grid.isIncrementalSearching());
    EXPECT_GE(t.elapsed(), TContactGrid::kIncrementalTimeout - 100);
}

// --- Large books -------------------------------------------------------------------------------------------

TEST(ContactGridLarge, HundredThousandRowsScrollAndSortWithoutStall)
{
    guiTestApp();
    TestDir dir;
    Connection db;
    db.open(ConnectionString::forFile(dir.file(QStringLiteral("big.mdb"))), Connection::OpenMode::Create);
    Schema::create(db);
    db.BeginTrans();
    for (int i = 0; i < 100000; ++i) {
        db.execute(QStringLiteral("INSERT INTO subscribers (subscriber_id, name, group_id, expand_value) VALUES "
                                  "(%1, 'Name %2', 1, 0)")
                       .arg(i)
                       .arg((i * 7919) % 100000, 6, 10, QLatin1Char('0')));
        db.execute(QStringLiteral("INSERT INTO data (subscriber_id, phone, isMain) VALUES (%1, '%2', 1)")
                       .arg(i)
                       .arg(5550000000LL + (i * 31) % 100000));
    }
    db.CommitTrans();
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

    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 20; ++i) {
        grid.verticalScrollBar()->setValue(i * 5000);
        grid.viewport()->repaint();
    }
    const qint64 scroll = t.elapsed() / 20;

    t.restart();
    grid.markSortColumn(grid.columnOfField(QStringLiteral("name")), Qt::NoModifier);
    q.sort(QStringLiteral("name"));
    grid.viewport()->repaint();
    const qint64 sortName = t.elapsed();
    t.restart();
    q.sort(QStringLiteral("phone DESC"));
    grid.viewport()->repaint();
    const qint64 sortPhone = t.elapsed();
    t.restart();
    grid.setRowHeight(30);
    grid.viewport()->repaint();
    const qint64 rowHeight = t.elapsed();

    std::printf("[ figures  ] 100000 rows: screenful after a scroll %lld ms, sort by name + reset + paint %lld ms, "
                "sort by phone DESC + reset + paint %lld ms, new row height %lld ms\n",
                (long long)scroll, (long long)sortName, (long long)sortPhone, (long long)rowHeight);
    EXPECT_EQ(grid.contactModel()->fieldText(0, grid.columnOfField(QStringLiteral("name"))),
              q.displayText(0, q.fieldByName(QStringLiteral("name")).index()));
    // Generous bounds: a stall would be seconds.
    EXPECT_LT(scroll, 200);
    EXPECT_LT(sortName, 3000);
    EXPECT_LT(sortPhone, 3000);
}

} // namespace
