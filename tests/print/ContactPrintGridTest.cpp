// The contact grid of a printout made without a window, set up by the data module as the
// window's grid is: both must show the same columns, fonts, titles and pictures, so a
// printout from the command line matches the window's.

#include "PrintFixture.h"

#include "app/grid/ContactGrid.h"
#include "app/grid/ContactGridModel.h"
#include "app/grid/GridAppearance.h"
#include "app/grid/MultiTitleHeader.h"
#include "book/BookMaker.h"
#include "book/DataStorage.h"
#include "book/Query.h"
#include "book/WorkingCopy.h"
#include "export/ui/ContactPrintGrid.h"
#include "gui/GridAppearance.h"
#include "platform/IniFile.h"
#include "settings/Settings.h"
#include "streams/GroupTree.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

// Fonts by their parts in a failure message.
static void PrintTo(const FontSpec &f, std::ostream *os)
{
    *os << '{' << f.name.toStdString() << ' ' << f.height << " charset " << f.charset << " colour " << f.color
        << " pitch " << f.pitch << (f.bold ? " bold" : "") << (f.italic ? " italic" : "")
        << (f.underline ? " underline" : "") << (f.strikeOut ? " strike-out" : "") << '}';
}

namespace {

// A book opened from its working copy in a folder of its own; show() opens the database
// and shows the first group, as the window does after the grid is attached.
struct OpenBook
{
    GroupTree tree;
    ScriptedPrompt prompt;
    // Built from the settings, tree and prompt; members are initialised in declaration order, so
    // tree and prompt exist before storage uses them.
    TDataStorage storage;
    // Each OpenBook has its own database file inside its folder, so the window's and the
    // printout's copies never share one.
    QString database;

    OpenBook(TSettings &settings, const QString &book, const QString &folder)
        : storage(settings, tree, prompt), database(folder + QStringLiteral("/phonedata.mdb"))
    {
        // The folder must exist before the working copy is written into it.
        QDir().mkpath(folder);
        // Fills the group tree and writes the working database from the book file.
        WorkingCopy::Open(book, tree, database, settings);
    }
    void show()
    {
        storage.OpenDatabase(database, false);
        // Selects the group returned by groupAtTag() and displays the groups whose ids are then
        // selected.
        tree.setSelectedGroup(tree.groupAtTag());
        storage.ShowGroups(tree.SelectedGroupIds(false));
    }
    ~OpenBook()
    {
        // The grid pointer is cleared first because, in the test, the print grid is destroyed
        // before its OpenBook, and closing must not reach it.
        storage.setGrid(nullptr);
        storage.CloseDatabase();
    }
};

class ContactPrintGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guiTestApp();
        // The settings are loaded from this folder, so it needs languages, graphics and tmp; the
        // English language file and the built graphics are copied in so titles and pictures can be
        // found.
        for (const char *folder : {"languages", "graphics", "tmp"})
            ASSERT_TRUE(QDir().mkpath(dir.file(QLatin1String(folder))));
        QFile::copy(QStringLiteral(QV_DATA_SOURCE_DIR "/languages/english.lng"),
                    dir.file(QStringLiteral("languages/english.lng")));
        TestDir::copyFolder(QStringLiteral(QV_BUILD_DIR "/graphics"), dir.file(QStringLiteral("graphics")));
        book = dir.file(QStringLiteral("people.book"));
        // A book of one group named Friends with two contacts; the second contact carries a
        // second, empty phone entry.
        BookMaker::writeBook(book, dir.file(QStringLiteral("scratch.mdb")), {{1, 0, QStringLiteral("Friends")}},
                             {{1, QStringLiteral("Ann Archer"), 1, {QStringLiteral("5551234")}},
                              {2, QStringLiteral("Bob Baker"), 1, {QStringLiteral("5552345"), QString()}}});
    }

    // The window's grid as the window sets it up from the settings.
    static void setUpLikeTheWindow(TContactGrid &grid, const TSettings &settings)
    {
        // Applies fonts, the five appearance switches and the pictures from the settings one by
        // one. The printout receives the same values only through ReadGridAppearance, and that
        // difference in route is what the test compares.
        const GridFonts fonts = ReadGridFonts(settings);
        grid.setGridFont(fonts.grid);
        grid.setTitleFont(fonts.title);
        const TAppearance &a = settings.Appearance;
        grid.setTitleShown(a.GridShowTitle);
        grid.setIndicatorShown(a.GridShowIndicator);
        grid.setVerticalLines(a.GridShowVertLines);
        grid.setHorizontalLines(a.GridShowHorLines);
        grid.setMultiTitles(a.GridMultiTitles);
        LoadGridPictures(grid, settings);
    }

    TestDir dir;
    QString book;
};

// Compares each column property separately, so a failure names the property that differs.
void expectSameColumn(const GridColumn &window, const GridColumn &print)
{
    EXPECT_EQ(print.fieldName, window.fieldName);
    EXPECT_EQ(print.titleCaption, window.titleCaption);
    EXPECT_EQ(print.titleFont, window.titleFont);
    EXPECT_EQ(print.titleColor, window.titleColor);
    EXPECT_EQ(print.titleAlignment, window.titleAlignment);
    // A hidden column has no width on screen; paper does not show it either.
    if (window.visible) {
        EXPECT_EQ(print.width, window.width);
    }
    EXPECT_EQ(print.font, window.font);
    EXPECT_EQ(print.color, window.color);
    EXPECT_EQ(print.alignment, window.alignment);
    EXPECT_EQ(print.visible, window.visible);
    EXPECT_EQ(print.readOnly, window.readOnly);
    EXPECT_EQ(print.showsPictures, window.showsPictures);
    EXPECT_EQ(print.displayFormat, window.displayFormat);
    EXPECT_EQ(print.hideDuplicates, window.hideDuplicates);
}

// Compares the settings that apply to the whole grid rather than to one column.
void expectSameLook(const GridLook &window, const GridLook &print)
{
    EXPECT_EQ(print.name, window.name);
    EXPECT_EQ(print.titleShown, window.titleShown);
    EXPECT_EQ(print.verticalLines, window.verticalLines);
    EXPECT_EQ(print.horizontalLines, window.horizontalLines);
    EXPECT_EQ(print.flat, window.flat);
    EXPECT_EQ(print.ctl3D, window.ctl3D);
    EXPECT_EQ(print.fixedColor, window.fixedColor);
    EXPECT_EQ(print.titleFont, window.titleFont);
    EXPECT_EQ(print.titleVerticalMargin, window.titleVerticalMargin);
    EXPECT_EQ(print.pixelsPerInch, window.pixelsPerInch);
}

void expectSameTitles(const GridTitleLayout &window, const GridTitleLayout &print)
{
    // Nodes are compared by index, so both layouts must list the title tree in the same order;
    // ASSERT stops before indexing past the shorter list.
    ASSERT_EQ(print.nodes.size(), window.nodes.size());
    for (qsizetype n = 0; n < window.nodes.size(); ++n) {
        EXPECT_EQ(print.nodes[n].text, window.nodes[n].text) << n;
        EXPECT_EQ(print.nodes[n].parent, window.nodes[n].parent) << n;
        EXPECT_EQ(print.nodes[n].height, window.nodes[n].height) << n;
    }
    EXPECT_EQ(print.leafOf, window.leafOf);
}

TEST_F(ContactPrintGridTest, ShowsWhatTheWindowsGridShowsAfterTheBookOpens)
{
    // Each case changes the settings in settle, then opens the book once for the window and once
    // for the printout, compares both grids, and ends with its own check on the printout.
    struct Case
    {
        const char *label;
        std::function<void(TSettings &)> settle;
        // What the case changes, seen on the printout's grid.
        std::function<void(IDataGrid &)> check;
    };
    const QList<Case> cases = {
        {"the defaults", [](TSettings &) {},
         [](IDataGrid &g) {
             // The default gives multi-level titles, so parent titles above the leaves make more
             // nodes than columns.
             EXPECT_GT(g.titleLayout().nodes.size(), qsizetype(g.columnCount())) << "titles of two levels";
         }},
        {"a stored layout with multi-level titles",
         [](TSettings &s) {
             // The phone column first, wide and sorted down; the note column hidden; the
             // name column narrower than any column may be.
             IniFile &f = *s.File();
             // Each value is one column's comma list; going by the check below, the first number
             // is the position and the second the width.
             f.writeString(QStringLiteral("mt_DBGrid"), QStringLiteral("DBGrid.phone"),
                           QStringLiteral("0,150,2,1,1,7,0"));
             f.writeString(QStringLiteral("mt_DBGrid"), QStringLiteral("DBGrid.note"),
                           QStringLiteral("3,80,0,0,0,7,0"));
             f.writeString(QStringLiteral("mt_DBGrid"), QStringLiteral("DBGrid.name"), QStringLiteral("1,5,0,1,0,7,0"));
         },
         [](IDataGrid &g) {
             EXPECT_EQ(g.column(0).fieldName, QStringLiteral("phone"));
             EXPECT_EQ(g.column(0).width, 150);
             EXPECT_EQ(g.column(1).fieldName, QStringLiteral("name"));
             // The stored width 5 is raised to 10, the smallest width a column may take.
             EXPECT_EQ(g.column(1).width, 10);
             EXPECT_FALSE(g.column(3).visible);
             // With phones sorted down, Bob's 5552345 comes before Ann's 5551234, so row 0 must be
             // Bob.
             g.setCurrentRow(0);
             EXPECT_EQ(g.columnField(1)->value().toString(), QStringLiteral("Bob Baker")) << "phones sorted down";
         }},
        {"single-level titles, no title row, no lines, own fonts",
         [](TSettings &s) {
             s.Appearance.GridMultiTitles = false;
             s.Appearance.GridShowTitle = false;
             s.Appearance.GridShowHorLines = false;
             s.Appearance.GridShowVertLines = false;
             // A bold grid font with its own colour and an italic title font are written to the
             // settings; the check reads bold and italic back from the printout.
             GridFonts fonts;
             fonts.grid = FontSpec{QStringLiteral("DejaVu Serif"), -13};
             fonts.grid.bold = true;
             fonts.grid.color = 0x000000FFu;
             fonts.title = FontSpec{QStringLiteral("DejaVu Sans"), -24};
             fonts.title.italic = true;
             WriteGridFonts(s, fonts);
         },
         [](IDataGrid &g) {
             EXPECT_FALSE(g.look().titleShown);
             EXPECT_TRUE(g.column(0).font.bold);
             EXPECT_TRUE(g.look().titleFont.italic);
             EXPECT_EQ(g.titleLayout().nodes.size(), qsizetype(g.columnCount())) << "titles of one level";
         }},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh TSettings for each case, so one case's changes cannot carry into the next.
        TSettings settings;
        settings.LoadSettings({dir.path(), dir.file(QStringLiteral("tmp")), 1280});
        c.settle(settings);
        // The round number names new folders, so each case opens the book into databases of its
        // own.
        ++round;

        OpenBook windowBook(settings, book, dir.file(QStringLiteral("window%1").arg(round)));
        TContactGrid window;
        setUpLikeTheWindow(window, settings);
        // The window grid is attached before show(), so it gets its columns and rows when the
        // group is displayed.
        window.attach(windowBook.storage);
        windowBook.show();

        OpenBook printBook(settings, book, dir.file(QStringLiteral("print%1").arg(round)));
        // The print grid takes its appearance in one read and is handed to the storage by pointer;
        // OpenBook's destructor clears that pointer again.
        TContactPrintGrid print(printBook.storage.contacts(), ReadGridAppearance(settings));
        printBook.storage.setGrid(&print);
        printBook.show();

        IDataGrid &w = window.dataGrid();
        IDataGrid &p = print.dataGrid();
        // Column counts must agree before columns are compared by index; a count of zero would
        // make every comparison pass vacuously.
        ASSERT_EQ(p.columnCount(), w.columnCount());
        ASSERT_GT(p.columnCount(), 0);
        for (int i = 0; i < w.columnCount(); ++i) {
            SCOPED_TRACE(w.column(i).fieldName.toStdString());
            expectSameColumn(w.column(i), p.column(i));
        }
        expectSameLook(w.look(), p.look());
        expectSameTitles(w.titleLayout(), p.titleLayout());

        // The same rows in the same order.
        ASSERT_EQ(p.rowCount(), w.rowCount());
        for (int r = 0; r < w.rowCount(); ++r) {
            // Both grids move to the same row so the values compared belong to the same contact; a
            // column without a field must lack one on both sides.
            w.setCurrentRow(r);
            p.setCurrentRow(r);
            for (int i = 0; i < w.columnCount(); ++i) {
                ASSERT_EQ(p.columnField(i) != nullptr, w.columnField(i) != nullptr) << i;
                if (w.columnField(i)) {
                    EXPECT_EQ(p.columnField(i)->value(), w.columnField(i)->value()) << r << ' ' << i;
                }
            }
        }

        // The pictures the window draws in the active-flag columns and their titles.
        const ContactGridPictures pictures = print.pictures();
        int pictureColumns = 0;
        for (int i = 0; i < w.columnCount(); ++i) {
            const ContactGridColumn &shown = window.contactModel()->column(i);
            // A title picture index below 0 means no picture, which is compared as a null image.
            const QImage title = shown.titlePicture >= 0
                                     ? window.titleHeader()->titleImages().pixmap(shown.titlePicture).toImage()
                                     : QImage();
            EXPECT_EQ(pictures.titlePicture(i), title) << i;
            if (!shown.showsPictures())
                continue;
            ++pictureColumns;
            // A true value maps to the first image of the column's list and false to the second;
            // an empty value draws nothing.
            EXPECT_FALSE(pictures.cellPicture(i, true).isNull());
            EXPECT_EQ(pictures.cellPicture(i, true), window.flagPicture(shown.pictureList, 0).toImage()) << i;
            EXPECT_EQ(pictures.cellPicture(i, false), window.flagPicture(shown.pictureList, 1).toImage()) << i;
            EXPECT_TRUE(pictures.cellPicture(i, QVariant()).isNull());
        }
        // Four columns draw flag pictures in every case, whatever layout the case stored.
        EXPECT_EQ(pictureColumns, 4);
        // The case's own check runs last, on the printout's grid.
        c.check(p);
    }
}

} // namespace
