#pragma once

#include "app/commands/CommandIds.h"
#include "app/commands/KeyTable.h"

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <functional>

class QKeyEvent;

// One user command: a named action with a caption from the language, an optional key and
// picture, an optional check mark, an enabling rule and what it does.
class TCommand : public QObject
{
    Q_OBJECT

public:
    TCommand(CommandId id, QObject *parent);

    CommandId id() const { return m_id; }
    const QString &name() const { return m_name; }
    const QString &category() const { return m_category; }
    QAction *action() const { return m_action; }

    // The caption without the key text; the menu shows the key after a tab.
    void setCaption(const QString &caption);
    const QString &caption() const { return m_caption; }
    // The key the menu shows (the key table's, see KeyTable.h). Which key runs the
    // command is the table's alone; a command may show its key only at times.
    void setKey(const QKeySequence &key);
    const QKeySequence &key() const { return m_key; }

    void setCheckable(bool checkable) { m_action->setCheckable(checkable); }
    bool isChecked() const { return m_action->isChecked(); }
    // Sets the mark without running the command.
    void setChecked(bool checked);
    void setVisible(bool visible) { m_action->setVisible(visible); }
    bool isVisible() const { return m_action->isVisible(); }
    bool isEnabled() const { return m_action->isEnabled(); }

    std::function<bool()> enabledRule; // empty: always enabled
    // What a key needs beyond the enabling rule (the menus and buttons follow that rule
    // alone); empty: nothing more.
    std::function<bool()> keyRule;
    std::function<void()> handler;

    // Evaluates the rule and enables or disables the action.
    bool update();
    // Runs the command as a menu or key would: the rule again, the check mark flipped (a
    // check command), then the handler. Returns whether it ran.
    bool execute();

private:
    void triggered();
    void refreshText();

    CommandId m_id;
    QString m_name;
    QString m_category;
    QString m_caption;
    QKeySequence m_key;
    QAction *m_action;
    bool m_running = false;
};

// What a feature says of one of its commands. Its keys are in the key table (KeyTable.cpp).
struct CommandSpec
{
    CommandId id;
    int picture = -1;                       // index in the window's picture lists; -1: none
    std::function<bool()> enabledRule = {}; // empty: always enabled
    std::function<void()> handler = {};
    bool checkable = false;
    std::function<bool()> keyRule = {}; // empty: the keys run it whenever it is enabled
};

// The window's commands. Each feature registers its own; keys are dispatched by the key
// table (windowKeys()), not by Qt's shortcut map: a key goes to the first row of the table
// that holds it, applies where the key goes and whose command is enabled and takes keys
// now; with none the key is not consumed and reaches the focused control.
class CommandRegistry : public QObject
{
    Q_OBJECT

public:
    explicit CommandRegistry(QObject *parent = nullptr) : QObject(parent) {}

    // Registers a command, with the key the table shows for it; each id once.
    TCommand *add(const CommandSpec &spec);
    TCommand *find(CommandId id) const { return m_commands[size_t(id)]; }
    TCommand *operator[](CommandId id) const { return find(id); }
    // By name, for tests and the language: null when there is none.
    TCommand *findByName(const QString &name) const;
    // The registered commands in the order of CommandId.
    QList<TCommand *> all() const;

    // Runs a command as a menu or key would; false when it is missing or disabled.
    bool execute(CommandId id);
    bool execute(const QString &name);
    bool isChecked(CommandId id) const;
    // Every enabling rule again (the application became idle).
    void updateAll();
    // True when a command took the key. scope: the pane the key goes to (Window when it
    // goes to none of them).
    bool dispatchKey(const QKeyEvent *event, KeyScope scope);

    static QKeySequence keyOf(const QKeyEvent *event);

    std::function<QIcon(int picture)> iconProvider;

private:
    std::array<TCommand *, kCommandCount> m_commands{};
};
