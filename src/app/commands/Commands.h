#pragma once

#include "app/commands/CommandIds.h"

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QKeyEvent;

// One user command: a named action with a caption from the language, an optional key and
// picture, an optional check mark, an enabling rule and what it does.
class TCommand : public QObject
{
    Q_OBJECT

public:
    TCommand(const QString &name, const QString &category, QObject *parent);

    const QString &name() const { return m_name; }
    const QString &category() const { return m_category; }
    QAction *action() const { return m_action; }

    // The caption without the key text; the menu shows the key after a tab.
    void setCaption(const QString &caption);
    const QString &caption() const { return m_caption; }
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
    std::function<void()> handler;

    // Evaluates the rule and enables or disables the action.
    bool update();
    // Runs the command as a menu or key would: the rule again, the check mark flipped (a
    // check command), then the handler. Returns whether it ran.
    bool execute();

private:
    void triggered();
    void refreshText();

    QString m_name;
    QString m_category;
    QString m_caption;
    QKeySequence m_key;
    QAction *m_action;
    bool m_running = false;
};

// The window's commands in their fixed order. Keys are dispatched by this list, not by
// Qt's shortcut map: a key goes to the first command carrying it; when that one is
// disabled the key is not consumed and reaches the focused control.
class CommandList : public QObject
{
    Q_OBJECT

public:
    explicit CommandList(QObject *parent = nullptr) : QObject(parent) {}

    TCommand *add(const QString &name, const QString &category, const QKeySequence &key = {}, int picture = -1,
                  bool checkable = false);
    TCommand *find(const QString &name) const;
    TCommand *operator[](const QString &name) const { return find(name); }
    const QList<TCommand *> &all() const { return m_commands; }

    // Runs a command by name; false when there is none or it is disabled.
    bool execute(const QString &name);
    // Every enabling rule again (the application became idle).
    void updateAll();
    // True when a command took the key.
    bool dispatchKey(const QKeyEvent *event);

    static QKeySequence keyOf(const QKeyEvent *event);

    std::function<QIcon(int picture)> iconProvider;

private:
    QList<TCommand *> m_commands;
};
