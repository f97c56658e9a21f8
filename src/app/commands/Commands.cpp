/*
 * Builds the name and category lookups from the command list, wraps each command in a QAction, and
 * keeps one command per id in the registry. A menu click and execute() both end in
 * QAction::trigger. That emits triggered, which reaches the private triggered() slot; the slot
 * checks the enabling rule again, guards against re-entry and runs the handler. A key goes through
 * dispatchKey: the key is read from the event, the key table is scanned in order, then the key
 * rule and execute decide. updateAll only refreshes the enabled state of each action.
 */
#include "app/commands/Commands.h"

#include <QKeyEvent>

QString commandName(CommandId id)
{
    // Built once, in CommandId order; the # operator turns each identifier into its text, so
    // GridNewAbonent gives "GridNewAbonent". The table is indexed with no bounds check, so id must
    // be below Count.
    static const char *const names[] = {
#define QV_COMMAND_NAME(name, category) #name,
        QV_COMMANDS(QV_COMMAND_NAME)
#undef QV_COMMAND_NAME
    };
    return QString::fromLatin1(names[int(id)]);
}

QString commandCategory(CommandId id)
{
    static const char *const categories[] = {
#define QV_COMMAND_CATEGORY(name, category) #category,
        QV_COMMANDS(QV_COMMAND_CATEGORY)
#undef QV_COMMAND_CATEGORY
    };
    return QString::fromLatin1(categories[int(id)]);
}

// The caption starts out as the name until the language sets it. The action is a child of the
// command, and the command is a child of the registry that adds it, so all of them are deleted
// together.
TCommand::TCommand(CommandId id, QObject *parent)
    : QObject(parent), m_id(id), m_name(commandName(id)), m_category(commandCategory(id)), m_caption(m_name),
      m_action(new QAction(m_name, this))
{
    m_action->setObjectName(m_name);
    connect(m_action, &QAction::triggered, this, &TCommand::triggered);
}

void TCommand::setCaption(const QString &caption)
{
    m_caption = caption;
    refreshText();
}

void TCommand::setKey(const QKeySequence &key)
{
    m_key = key;
    refreshText();
}

void TCommand::refreshText()
{
    // For example, caption "&Open..." with key Ctrl+O gives "&Open...\tCtrl+O". The menu draws the
    // part after the tab as the shortcut text, in the platform's native spelling.
    QString text = m_caption;
    if (!m_key.isEmpty())
        text += QLatin1Char('\t') + m_key.toString(QKeySequence::NativeText);
    m_action->setText(text);
}

void TCommand::setChecked(bool checked)
{
    // blockSignals returns the earlier state, and restoring it leaves any outer block intact.
    // Meanwhile no toggled signal reaches listeners, so loading a setting does not look like a
    // user's click.
    const bool blocked = m_action->blockSignals(true);
    m_action->setChecked(checked);
    m_action->blockSignals(blocked);
}

bool TCommand::update()
{
    const bool enabled = !enabledRule || enabledRule();
    m_action->setEnabled(enabled);
    return enabled;
}

bool TCommand::execute()
{
    // A disabled command returns false here without triggering. dispatchKey depends on this to
    // offer the key to the next row of the table.
    if (!update())
        return false;
    // trigger() flips a check mark before emitting, as a menu click does.
    m_action->trigger();
    return true;
}

void TCommand::triggered()
{
    // A handler that runs its own command again, directly or from a nested event loop, is ignored
    // until the first run ends.
    if (m_running)
        return;
    // A menu entry may have been enabled at the last idle check but not now.
    if (enabledRule && !enabledRule()) {
        // QAction has already flipped the mark before emitting triggered, so a refused click flips
        // it back to the state it had.
        if (m_action->isCheckable())
            setChecked(!m_action->isChecked());
        m_action->setEnabled(false);
        return;
    }
    m_running = true;
    // Clears m_running when the scope ends, even if the handler throws, so the command never stays
    // locked.
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_running};
    if (handler)
        handler();
}

TCommand *CommandRegistry::add(const CommandSpec &spec)
{
    // Each id may be added once; in debug builds a second add of one id stops here.
    Q_ASSERT(!m_commands[size_t(spec.id)]);
    auto *command = new TCommand(spec.id, this);
    command->setKey(shownKey(spec.id));
    command->setCheckable(spec.checkable);
    if (spec.picture >= 0 && iconProvider)
        command->action()->setIcon(iconProvider(spec.picture));
    // The picture index is kept on the action even when no icon was made from it (-1, or no icon
    // provider).
    command->action()->setProperty("picture", spec.picture);
    command->enabledRule = spec.enabledRule;
    command->keyRule = spec.keyRule;
    command->handler = spec.handler;
    m_commands[size_t(spec.id)] = command;
    return command;
}

TCommand *CommandRegistry::findByName(const QString &name) const
{
    // A linear scan in id order. Names come from distinct enum identifiers, so at most one command
    // matches.
    for (TCommand *c : m_commands)
        if (c && c->name() == name)
            return c;
    return nullptr;
}

QList<TCommand *> CommandRegistry::all() const
{
    QList<TCommand *> list;
    for (TCommand *c : m_commands)
        if (c)
            list.append(c);
    return list;
}

bool CommandRegistry::execute(CommandId id)
{
    TCommand *c = find(id);
    return c && c->execute();
}

bool CommandRegistry::execute(const QString &name)
{
    TCommand *c = findByName(name);
    return c && c->execute();
}

bool CommandRegistry::isChecked(CommandId id) const
{
    TCommand *c = find(id);
    return c && c->isChecked();
}

void CommandRegistry::updateAll()
{
    for (TCommand *c : m_commands)
        if (c)
            c->update();
}

QKeySequence CommandRegistry::keyOf(const QKeyEvent *event)
{
    const int key = event->key();
    // A bare modifier press or an unknown key gives an empty sequence, which dispatchKey rejects
    // before scanning the table.
    if (key == 0 || key == Qt::Key_unknown || key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt
        || key == Qt::Key_Meta)
        return {};
    // The keypad modifier is kept, so the keypad's Del (KeypadModifier | Key_Delete) matches a
    // different table row than the main Del.
    return QKeySequence(QKeyCombination(event->modifiers(), Qt::Key(key)));
}

bool CommandRegistry::dispatchKey(const QKeyEvent *event, KeyScope scope)
{
    const QKeySequence key = keyOf(event);
    if (key.isEmpty())
        return false;
    for (const KeyBinding &binding : windowKeys()) {
        // A row applies when its scope is Window or equals the pane's scope. For example, Ctrl+N
        // sent to the grid skips the Tree row GroupsAddNew and reaches GridNewAbonent.
        if (QKeySequence(binding.key) != key || (binding.scope != KeyScope::Window && binding.scope != scope))
            continue;
        // A disabled command leaves the key to the next row, and at last to the focused
        // control.
        TCommand *c = find(binding.command);
        // The key rule is checked before execute, so a command that refuses keys still stays
        // enabled for its menu. With Ctrl+Q, if ToolsSendSMS is disabled, execute returns false
        // and ToolsAddSMSGate gets the key next.
        if (c && (!c->keyRule || c->keyRule()) && c->execute())
            return true;
    }
    return false;
}
