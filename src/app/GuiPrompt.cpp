#include "app/GuiPrompt.h"

#include "platform/ui/FontConvert.h"
#include "app/shell/WaitCursor.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

QString title()
{
    return QApplication::applicationDisplayName().isEmpty() ? QApplication::applicationName()
                                                            : QApplication::applicationDisplayName();
}

} // namespace

void GuiPrompt::message(const QString &text)
{
    const AskingCursor asking;
    QMessageBox::information(m_parent, title(), text);
}

void GuiPrompt::error(const QString &text, const QString &detail)
{
    const AskingCursor asking;
    QMessageBox box(QMessageBox::Critical, title(), text, QMessageBox::Ok, m_parent);
    if (!detail.isEmpty())
        box.setDetailedText(detail);
    box.exec();
}

int GuiPrompt::choose(const QString &text, const QStringList &buttons, int escapeIndex)
{
    const AskingCursor asking;
    QMessageBox box(QMessageBox::Question, title(), text, QMessageBox::NoButton, m_parent);
    QList<QAbstractButton *> pushed;
    for (const QString &caption : buttons)
        pushed.append(box.addButton(caption, QMessageBox::ActionRole));
    if (escapeIndex >= 0 && escapeIndex < pushed.size())
        box.setEscapeButton(pushed[escapeIndex]);
    if (!pushed.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton *>(pushed.first()));
    box.exec();
    const int index = int(pushed.indexOf(box.clickedButton()));
    return index < 0 ? escapeIndex : index;
}

IPrompt::Answer GuiPrompt::okCancel(const QString &text)
{
    const AskingCursor asking;
    return QMessageBox::question(m_parent, title(), text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok)
                   == QMessageBox::Ok
               ? Answer::Ok
               : Answer::Cancel;
}

IPrompt::Answer GuiPrompt::yesNoCancel(const QString &text)
{
    const AskingCursor asking;
    switch (QMessageBox::warning(m_parent, title(), text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                 QMessageBox::Yes)) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
    }
}

IPrompt::Answer GuiPrompt::yesNo(const QString &text)
{
    const AskingCursor asking;
    return QMessageBox::question(m_parent, title(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
                   == QMessageBox::Yes
               ? Answer::Yes
               : Answer::No;
}

IPrompt::Answer GuiPrompt::yesNoAll(const QString &text)
{
    const AskingCursor asking;
    switch (QMessageBox::question(m_parent, title(), text, QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll,
                                  QMessageBox::Yes)) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::YesToAll: return Answer::All;
    default: return Answer::No;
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
    if (!ok)
        return std::nullopt;
    return toFontSpec(font, initial);
}
