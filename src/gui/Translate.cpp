/*
 * Walks a widget tree depth first and sets each control's caption to the language text keyed by
 * its object name.
 */
#include "gui/Translate.h"

#include "settings/Language.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QWidget>

void TranslateControl(QWidget *control, const TLanguage &language)
{
    if (!control)
        return;
    const QString name = control->objectName();
    // An unnamed control gets an empty text without asking the language, so an unnamed window
    // loses its title.
    const QString text = name.isEmpty() ? QString() : language.Text(name);

    if (control->isWindow())
        control->setWindowTitle(text);
    else if (!text.isEmpty()) {
        if (auto *label = qobject_cast<QLabel *>(control))
            label->setText(text);
        else if (auto *button = qobject_cast<QAbstractButton *>(control))
            button->setText(text);
        else if (auto *box = qobject_cast<QGroupBox *>(control))
            box->setTitle(text);
        else if (QWidget *tabs = control->parentWidget(); tabs && qobject_cast<QTabWidget *>(tabs->parentWidget())) {
            auto *tabWidget = static_cast<QTabWidget *>(tabs->parentWidget());
            const int index = tabWidget->indexOf(control);
            if (index >= 0)
                tabWidget->setTabText(index, text);
        }
    }

    // Child windows such as owned dialogs are skipped here.
    for (QObject *child : control->children())
        if (auto *widget = qobject_cast<QWidget *>(child); widget && !widget->isWindow())
            TranslateControl(widget, language);
}
