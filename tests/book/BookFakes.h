#pragma once

#include "book/Book.h"
#include "book/BookView.h"
#include "book/ContactGridInterface.h"
#include "book/DataStorage.h"
#include "book/Query.h"
#include "platform/Prompt.h"
#include "settings/Settings.h"
#include "streams/GroupTree.h"
#include "support/QtPrinters.h"
#include "support/RecordingView.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <deque>
#include <functional>

#include <gtest/gtest.h>

// A grid with plain columns, as the grid widget keeps them.
class FakeGrid : public IContactGrid
{
public:
    // Default values match a freshly added column: 64 wide, visible, unsorted, with no title
    // picture.
    struct Column
    {
        QString field;
        int width = 64;
        bool visible = true;
        SortMarker marker = smNone;
        int sortIndex = 0;
        QString caption;
        QString hint;
        int minWidth = 0;
        int titlePicture = -1;
        bool hideDuplicates = false;
    };

    QList<Column> columns;
    int height = 0;
    int lines = 0;
    bool multi = false;
    int expandColumn = -1;
    int current = -1;
    int selectionClears = 0;
    int focusCount = 0;

    // Linear search by field name. It returns -1 when the field is absent.
    int indexOf(const QString &field) const
    {
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].field == field)
                return i;
        return -1;
    }
    Column &col(const QString &field) { return columns[indexOf(field)]; }
    QStringList order() const
    {
        QStringList out;
        for (const Column &c : columns)
            out.append(c.field);
        return out;
    }
    // Sorts by the given columns (in order), as a click on titles does.
    void sortBy(const QList<std::pair<QString, SortMarker>> &markers)
    {
        // All markers and sort indexes are cleared first, so columns left out of the list end up
        // unsorted.
        for (Column &c : columns) {
            c.marker = smNone;
            c.sortIndex = 0;
        }
        // Sort indexes start at 1 in list order. Given name then phone, name gets 1, phone gets 2
        // and every other column gets 0.
        int i = 1;
        for (const auto &[field, marker] : markers) {
            col(field).marker = marker;
            col(field).sortIndex = i++;
        }
    }

    // Replaces all columns with defaults and clears the expand column. Row height, row lines,
    // current column and the counters are kept.
    void resetColumns(const QStringList &fieldNames) override
    {
        columns.clear();
        for (const QString &f : fieldNames)
            columns.append(Column{f, 64, true, smNone, 0, f});
        expandColumn = -1;
    }
    int columnCount() const override { return int(columns.size()); }
    QString columnField(int c) const override { return columns[c].field; }
    int columnWidth(int c) const override { return columns[c].width; }
    void setColumnWidth(int c, int w) override { columns[c].width = w; }
    bool columnVisible(int c) const override { return columns[c].visible; }
    void setColumnVisible(int c, bool v) override { columns[c].visible = v; }
    SortMarker sortMarker(int c) const override { return columns[c].marker; }
    void setSortMarker(int c, SortMarker m) override { columns[c].marker = m; }
    int sortIndex(int c) const override { return columns[c].sortIndex; }
    void setSortIndex(int c, int i) override { columns[c].sortIndex = i; }
    void moveColumn(int from, int to) override { columns.move(from, to); }
    QString columnCaption(int c) const override { return columns[c].caption; }
    void setColumnCaption(int c, const QString &t) override { columns[c].caption = t; }
    void setColumnTitleHint(int c, const QString &t) override { columns[c].hint = t; }
    void setColumnMinWidth(int c, int w) override { columns[c].minWidth = w; }
    // The picture list is dropped and only the title picture index is stored.
    void setPictureColumn(int c, int title, PictureList) override { columns[c].titlePicture = title; }
    void setExpandColumn(int c) override { expandColumn = c; }
    void setHideDuplicates(int c, bool h) override { columns[c].hideDuplicates = h; }
    bool hideDuplicates(int c) const override { return columns[c].hideDuplicates; }
    int rowHeight() const override { return height; }
    void setRowHeight(int p) override { height = p; }
    int rowLines() const override { return lines; }
    void setRowLines(int l) override { lines = l; }
    void setAutoFitColumns(bool) override {}
    bool multiTitles() const override { return multi; }
    // Only counts calls. The fake tracks no selected rows.
    void clearSelection() override { ++selectionClears; }
    int currentColumn() const override { return current; }
    void setCurrentColumn(int c) override { current = c; }
    void focusGrid() override { ++focusCount; }
    // Refused field names pile up in call order, repeats included, so tests can check both order
    // and count.
    void postRefused(const QString &fieldName) override { refusedFields.append(fieldName); }

    QStringList refusedFields;
};

using FakePrompt = ScriptedPrompt;

// The main window as the book object sees it; selecting a group runs the group change.
class FakeView : public RecordingView
{
public:
    FakeView(TSettings &settings, GroupTree &tree, TDataStorage &storage) : RecordingView(tree, storage, &settings) {}
};

// The program's objects as the main window wires them, over a temporary program folder
// with the English language file and a private temporary folder.
struct BookWorld
{
    TestDir dir;
    TSettings settings;
    GroupTree tree;
    FakePrompt prompt;
    FakeGrid grid;
    // Members are initialised in declaration order. The storage needs settings, tree and prompt,
    // the view needs the storage, and the Book needs all of them, so reordering these lines breaks
    // construction.
    TDataStorage storage{settings, tree, prompt};
    FakeView view{settings, tree, storage};
    Book profile{settings, storage, tree, prompt, view};

    BookWorld()
    {
        QDir(dir.path()).mkpath(QStringLiteral("languages"));
        QDir(dir.path()).mkpath(QStringLiteral("tmp"));
        QFile::copy(QStringLiteral(QV_DATA_SOURCE_DIR "/languages/english.lng"),
                    dir.file(QStringLiteral("languages/english.lng")));
        // Settings are loaded after the language file is copied in, so the English text is found.
        settings.LoadSettings({dir.path(), dir.file(QStringLiteral("tmp")), 1280});
        storage.setGrid(&grid);
        // The back link is set here because the view exists before the Book it refers to.
        view.profile = &profile;
    }
    QString text(const QString &key) const { return settings.Language.Text(key); }

    // Every contact name of the open book's database, sorted.
    QStringList storedNames()
    {
        // The query runs on the storage's own connection. It lists every subscriber in every
        // group, unlike the grid, which shows one group's rows.
        Query q(&storage.connection());
        q.setSql(QStringLiteral("select name from subscribers order by name"));
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out.append(q.field(0).asString());
        return out;
    }
};

// The contact names of a book on disk, sorted.
inline QStringList namesInBook(const QString &path)
{
    BookWorld w;
    // A failed open returns one marker entry instead of an empty list, so a comparison fails with
    // a readable value. The temporary world is destroyed on return either way.
    if (!w.profile.Open(path))
        return {QStringLiteral("<cannot open>")};
    return w.storedNames();
}
