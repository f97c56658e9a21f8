/*
 * Puts up the program's questions and its file and font choosers as modal dialogs over the stored
 * parent window. Every message box goes through fitTitle() before exec(), so its width covers the
 * title. The yes/no style questions share ask(), which turns the pressed button into a QMessageBox
 * value. Each caller maps that value onto an IPrompt answer, and anything unexpected falls to the
 * cautious choice. The file dialogs take their settings from setUpOpenDialog() and
 * setUpSaveDialog().
 */
#include "app/GuiPrompt.h"

#include "gui/WaitCursor.h"
#include "platform/ui/FontConvert.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>

namespace {

// The display name when one is set, otherwise the application name.
QString title()
{
    return QApplication::applicationDisplayName().isEmpty() ? QApplication::applicationName()
                                                            : QApplication::applicationDisplayName();
}

// Room beside the title for the title bar's own icon and buttons.
constexpr int kTitleBarExtras = 160;

QMessageBox::StandardButton ask(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title(), text, buttons, parent);
    box.setDefaultButton(defaultButton);
    GuiPrompt::fitTitle(box);
    // An exec() result of -1 is reported as Cancel; otherwise the clicked button's standard value
    // is returned.
    if (box.exec() == -1)
        return QMessageBox::Cancel;
    return box.standardButton(box.clickedButton());
}

} // namespace

void GuiPrompt::fitTitle(QMessageBox &box)
{
    // A message box is only as wide as its text, and the window manager then cuts the
    // program's name in the title bar down to "Quorvel Sof… Pro". Title bars use a bold
    // face of about the program's font.
    QFont font = box.font();
    font.setBold(true);
    // A 200-pixel title asks for 360 pixels; on a screen 1920 pixels wide the cap is 1728, so it
    // stays 360.
    int wanted = QFontMetrics(font).horizontalAdvance(box.windowTitle()) + kTitleBarExtras;
    if (const QScreen *screen = box.screen())
        wanted = qMin(wanted, screen->availableGeometry().width() * 9 / 10);
    // The spacer goes in a new row spanning every column, with its width as the minimum, so the
    // layout cannot shrink the box below it. A box whose layout is not a grid is left as it is.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

void GuiPrompt::message(const QString &text)
{
    const AskingCursor asking;
    ask(m_parent, QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

void GuiPrompt::error(const QString &text, const QString &detail)
{
    const AskingCursor asking;
    QMessageBox box(QMessageBox::Critical, title(), text, QMessageBox::Ok, m_parent);
    // Detail is only offered as expandable text when there is some.
    if (!detail.isEmpty())
        box.setDetailedText(detail);
    fitTitle(box);
    box.exec();
}

int GuiPrompt::choose(const QString &text, const QStringList &buttons, int escapeIndex)
{
    const AskingCursor asking;
    QMessageBox box(QMessageBox::Question, title(), text, QMessageBox::NoButton, m_parent);
    QList<QAbstractButton *> pushed;
    for (const QString &caption : buttons)
        pushed.append(box.addButton(caption, QMessageBox::ActionRole));
    // An escape index outside the list sets no escape button.
    if (escapeIndex >= 0 && escapeIndex < pushed.size())
        box.setEscapeButton(pushed[escapeIndex]);
    if (!pushed.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton *>(pushed.first()));
    fitTitle(box);
    box.exec();
    // With buttons Save, Discard and Cancel and escapeIndex 2, Escape returns 2. When no listed
    // button was clicked, indexOf gives -1 and escapeIndex is returned instead.
    const int index = int(pushed.indexOf(box.clickedButton()));
    return index < 0 ? escapeIndex : index;
}

IPrompt::Answer GuiPrompt::okCancel(const QString &text)
{
    const AskingCursor asking;
    return ask(m_parent, QMessageBox::Question, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok)
                   == QMessageBox::Ok
               ? Answer::Ok
               : Answer::Cancel;
}

IPrompt::Answer GuiPrompt::yesNoCancel(const QString &text)
{
    const AskingCursor asking;
    // Any result other than Yes or No, including the Cancel that ask() reports for a dismissed
    // box, becomes Cancel.
    switch (ask(m_parent, QMessageBox::Warning, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                QMessageBox::Yes)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

IPrompt::Answer GuiPrompt::yesNo(const QString &text)
{
    const AskingCursor asking;
    return ask(m_parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
                   == QMessageBox::Yes
               ? Answer::Yes
               : Answer::No;
}

IPrompt::Answer GuiPrompt::yesNoAll(const QString &text)
{
    const AskingCursor asking;
    switch (ask(m_parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll,
                QMessageBox::Yes)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    // There is no Cancel button here, so every other result, Cancel from ask() included, counts as
    // No.
    case QMessageBox::YesToAll:
        return Answer::All;
    default:
        return Answer::No;
    }
}

void GuiPrompt::setUpOpenDialog(QFileDialog &dialog, const QStringList &filters)
{
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    dialog.setSizeGripEnabled(true);
}

void GuiPrompt::setUpSaveDialog(QFileDialog &dialog, const QStringList &filters, const QString &defaultExtension)
{
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Clearing this option keeps the overwrite confirmation on.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(defaultExtension);
    dialog.setSizeGripEnabled(true);
}

QString GuiPrompt::openFileName(const QString &caption, const QStringList &filters, const QString &folder)
{
    const AskingCursor asking;
    QFileDialog dialog(m_parent, caption, folder);
    setUpOpenDialog(dialog, filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QString GuiPrompt::saveFileName(const QString &caption, const QStringList &filters, const QString &folder,
                                const QString &defaultExtension, int *filterIndex)
{
    const AskingCursor asking;
    QFileDialog dialog(m_parent, caption, folder);
    setUpSaveDialog(dialog, filters, defaultExtension);
    // filterIndex is 1-based: with two filters, 2 preselects the second, and 0 or 3 preselects
    // nothing.
    if (filterIndex && *filterIndex >= 1 && *filterIndex <= filters.size())
        dialog.selectNameFilter(filters[*filterIndex - 1]);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    if (filterIndex)
        *filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return dialog.selectedFiles().first();
}

std::optional<FontSpec> GuiPrompt::chooseFont(const FontSpec &initial)
{
    const AskingCursor asking;
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, toQFont(initial), m_parent);
    // A cancelled font dialog returns nullopt rather than the initial font.
    if (!ok)
        return std::nullopt;
    return toFontSpec(font, initial);
}
