/*
 * Builds toolbar buttons that stand for the window's registered commands. Each button is recorded
 * in m_buttons with its action, command id, picture and themed flag, so translate() can set
 * captions and the palette handler can redraw pictures later.
 */
#include "app/shell/MainToolBar.h"

#include "app/shell/MainWindow.h"

#include <QEvent>
#include <QRegularExpression>

MainToolBar::MainToolBar(MainWindow &window, QWidget *parent) : QToolBar(parent), w(window)
{}

QAction *MainToolBar::addCommand(CommandId id, Picture picture, bool themed)
{
    TCommand *command = w.commands()[id];
    // The text stays empty until translate() fills it. The picture kind chosen by themed is stored
    // so that repaintPictures() redraws the same kind.
    QAction *button = addAction(themed ? ToolPicture(picture, palette()) : DrawnPicture(picture, palette()), QString());
    button->setObjectName(QStringLiteral("tb") + command->name());
    button->setEnabled(command->isEnabled());
    // A click goes through the window's run() rather than the command's own action, so the status
    // info is scheduled after the command runs.
    connect(button, &QAction::triggered, this, [this, id] { w.run(id); });
    // The signal only fires on a change, which is why the current state is copied first.
    connect(command->action(), &QAction::enabledChanged, button, &QAction::setEnabled);
    m_buttons.append({button, id, picture, themed});
    return button;
}

void MainToolBar::translate()
{
    for (const Button &b : std::as_const(m_buttons)) {
        TCommand *command = w.commands()[b.id];
        // "&Open..." reads "Open" on a button.
        QString text = command->caption().trimmed();
        // The pattern drops each ampersand not followed by another, so a doubled "&&" keeps one
        // "&".
        text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        if (text.endsWith(QLatin1String("...")))
            text.chop(3);
        b.action->setText(text);
        const QString key = command->key().toString(QKeySequence::NativeText);
        // A command with a key reads, for example, "Open (Ctrl+O)"; one without a key shows the
        // bare text.
        b.action->setToolTip(key.isEmpty() ? text : text + QStringLiteral(" (") + key + u')');
        b.action->setStatusTip(text);
    }
}

void MainToolBar::changeEvent(QEvent *event)
{
    QToolBar::changeEvent(event);
    // Pictures are drawn from the palette when they are set, so a new palette needs them drawn
    // again.
    if (event->type() == QEvent::PaletteChange)
        repaintPictures();
}

void MainToolBar::repaintPictures()
{
    for (const Button &b : std::as_const(m_buttons))
        b.action->setIcon(b.themed ? ToolPicture(b.picture, palette()) : DrawnPicture(b.picture, palette()));
}
