#pragma once

// The contact grid over a small book, shared by the grid's test files.

#include "app/grid/ContactGrid.h"
#include "app/grid/ContactGridModel.h"
#include "book/Book.h"
#include "book/BookView.h"
#include "book/Connection.h"
#include "book/DataStorage.h"
#include "book/Query.h"
#include "book/Schema.h"
#include "settings/Settings.h"
#include "streams/GroupTree.h"
#include "support/RecordingView.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include "GuiTestApp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

inline void PrintTo(const ContactsDrag &d, std::ostream *os)
{
    *os << "{ids";
    for (qint64 id : d.ids)
        *os << ' ' << id;
    *os << (d.everything ? ", everything}" : "}");
}

namespace gridtest {

using NoView = RecordingView;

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
inline const QList<Contact> kContacts = {
    {0, "Adams", 1, 0, {{"8881234567", true, "adams@example.org", "example.org", "123456789"}}},
    {1, "Baker", 1, 3, {{"5551000001", true, "baker@example.org"}, {"5551000002", false}, {"5551000003", false}}},
    {2, "Clark", 1, -1, {{"7770000001", false}, {"7770000002", true}}},
    {3, "Dunn", 1, 1, {{"6660000001", true}}},
    {4, "Evans", 2, 0, {{"4440000001", true}}},
};

inline void fillBook(Connection &db)
{
    for (const Contact &c : kContacts) {
        db.execute(QStringLiteral("INSERT INTO subscribers (subscriber_id, name, group_id, expand_value) "
                                  "VALUES (%1, '%2', %3, %4)")
                       .arg(c.id)
                       .arg(QLatin1String(c.name))
                       .arg(c.group)
                       .arg(c.expandValue));
        for (const DataRow &r : c.rows) {
            auto text = [](const char *s) {
                return s ? QStringLiteral("'%1'").arg(QLatin1String(s)) : QStringLiteral("NULL");
            };
            db.execute(QStringLiteral("INSERT INTO data (subscriber_id, phone, pActive, e_mail, eActive, url, "
                                      "uActive, icq, isMain) VALUES (%1, %2, 1, %3, %4, %5, 0, %6, %7)")
                           .arg(c.id)
                           .arg(text(r.phone), text(r.email), r.email ? QStringLiteral("1") : QStringLiteral("0"),
                                text(r.url), text(r.icq), r.isMain ? QStringLiteral("1") : QStringLiteral("0")));
        }
    }
}

// A new book database at path: the schema, and the contacts above unless empty.
inline void createBookDb(Connection &db, const QString &path, bool empty = false, const QString &password = {})
{
    db.open(ConnectionString::forFile(path, password), Connection::OpenMode::Create);
    Schema::create(db);
    if (!empty)
        fillBook(db);
}

// Sends a key to the widget as the keyboard would.
inline void press(QWidget *w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &up);
}

// One mouse event at a point of the widget; buttons: the buttons held after it.
inline void mouse(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons,
                  Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

inline void click(QWidget *w, const QPoint &pos, Qt::KeyboardModifiers mods = Qt::NoModifier,
                  Qt::MouseButton button = Qt::LeftButton)
{
    mouse(w, QEvent::MouseButtonPress, pos, button, button, mods);
    mouse(w, QEvent::MouseButtonRelease, pos, button, Qt::NoButton, mods);
}

// Presses the left button at `from`, moves in steps to `to` (a point of the same widget,
// possibly outside it) and releases there.
inline void dragMouse(QWidget *w, const QPoint &from, const QPoint &to)
{
    mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 4; ++i)
        mouse(w, QEvent::MouseMove, from + (to - from) * i / 4, Qt::NoButton, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// The grid with its platform drag replaced: a drag records what it carries and can hand
// the data on to a drop target, as the platform would on a release over it.
class RecordingGrid : public TContactGrid
{
public:
    QList<ContactsDrag> drags;
    std::function<void(const QMimeData &)> onDrag;

protected:
    Qt::DropAction execContactsDrag(QMimeData *mime) override
    {
        std::unique_ptr<QMimeData> owned(mime);
        const std::optional<ContactsDrag> carried = ContactsMime::fromMimeData(mime);
        EXPECT_TRUE(carried.has_value()) << "a drag carries a readable list of contacts";
        if (carried)
            drags.append(*carried);
        if (onDrag)
            onDrag(*mime);
        return Qt::MoveAction;
    }
};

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
            createBookDb(db, path, false, settings.BookPassword);
        }
        group1 = tree.addGroup(nullptr, QStringLiteral("Friends"), 1);
        tree.addGroup(nullptr, QStringLiteral("Work"), 2);
        tree.setSelectedGroup(group1);

        storage = std::make_unique<TDataStorage>(settings, tree, prompt);
        profile = std::make_unique<Book>(settings, *storage, tree, prompt, view);
        grid = std::make_unique<RecordingGrid>();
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
        Query probe(&storage->connection());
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
    // The centre of a cell, in viewport coordinates.
    QPoint cellCentre(int row, const char *field) const
    {
        return grid->visualRect(grid->contactModel()->index(row, col(field))).center();
    }

    TestDir dir;
    TSettings settings;
    GroupTree tree;
    GroupNode *group1 = nullptr;
    ScriptedPrompt prompt;
    NoView view;
    QString path;
    std::unique_ptr<TDataStorage> storage;
    std::unique_ptr<Book> profile;
    std::unique_ptr<RecordingGrid> grid;
};

} // namespace gridtest
