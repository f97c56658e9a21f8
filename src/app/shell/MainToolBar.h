#pragma once

#include "app/commands/CommandIds.h"
#include "app/shell/Pictures.h"

#include <QList>
#include <QToolBar>

class MainWindow;

// The toolbar of the file and contact commands (New, Open, Save, New contact, Find) beside
// the record navigator. Its buttons run the window's commands and follow their enabling
// rules and captions; the pictures follow the palette (see Pictures.h).
class MainToolBar : public QToolBar
{
    Q_OBJECT

public:
    explicit MainToolBar(MainWindow &window, QWidget *parent = nullptr);

    // A button for a command; its picture is redrawn when the palette changes.
    QAction *addCommand(CommandId id, Picture picture, bool themed);
    // The captions (without accelerators) of the commands again.
    void translate();

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Button
    {
        QAction *action;
        CommandId id;
        Picture picture;
        bool themed;
    };
    void repaintPictures();

    MainWindow &w;
    QList<Button> m_buttons;
};
