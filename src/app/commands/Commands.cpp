#include "app/commands/Commands.h"

#include <QKeyEvent>

TCommand::TCommand(const QString &name, const QString &category, QObject *parent)
    : QObject(parent), m_name(name), m_category(category), m_caption(name), m_action(new QAction(name, this))
{
    m_action->setObjectName(name);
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
    QString text = m_caption;
    if (!m_key.isEmpty())
        text += QLatin1Char('\t') + m_key.toString(QKeySequence::NativeText);
    m_action->setText(text);
}

void TCommand::setChecked(bool checked)
{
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
    if (!update())
        return false;
    // trigger() flips a check mark before emitting, as a menu click does.
    m_action->trigger();
    return true;
}

void TCommand::triggered()
{
    if (m_running)
        return;
    // A menu entry may have been enabled at the last idle check but not now.
    if (enabledRule && !enabledRule()) {
        if (m_action->isCheckable())
            setChecked(!m_action->isChecked());
        m_action->setEnabled(false);
        return;
    }
    m_running = true;
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_running};
    if (handler)
        handler();
}

TCommand *CommandList::add(const QString &name, const QString &category, const QKeySequence &key, int picture,
                           bool checkable)
{
    auto *command = new TCommand(name, category, this);
    command->setKey(key);
    command->setCheckable(checkable);
    if (picture >= 0 && iconProvider)
        command->action()->setIcon(iconProvider(picture));
    command->action()->setProperty("picture", picture);
    m_commands.append(command);
    return command;
}

TCommand *CommandList::find(const QString &name) const
{
    for (TCommand *c : m_commands)
        if (c->name() == name)
            return c;
    return nullptr;
}

bool CommandList::execute(const QString &name)
{
    TCommand *c = find(name);
    return c && c->execute();
}

void CommandList::updateAll()
{
    for (TCommand *c : m_commands)
        c->update();
}

QKeySequence CommandList::keyOf(const QKeyEvent *event)
{
    const int key = event->key();
    if (key == 0 || key == Qt::Key_unknown || key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt
        || key == Qt::Key_Meta)
        return {};
    return QKeySequence(QKeyCombination(event->modifiers(), Qt::Key(key)));
}

bool CommandList::dispatchKey(const QKeyEvent *event)
{
    const QKeySequence key = keyOf(event);
    if (key.isEmpty())
        return false;
    for (TCommand *c : m_commands) {
        if (c->key().isEmpty() || c->key() != key)
            continue;
        // The first command carrying the key decides; disabled, the key goes on.
        return c->execute();
    }
    return false;
}

QString commandName(CommandId id)
{
    static const char *const names[] = {
#define QV_COMMAND_NAME(name, category) #name,
        QV_COMMANDS(QV_COMMAND_NAME)
#undef QV_COMMAND_NAME
    };
    return QString::fromLatin1(names[int(id)]);
}
