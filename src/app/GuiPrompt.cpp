#include "app/GuiPrompt.h"

#include "app/FontConvert.h"
#include "app/WaitCursor.h"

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

void GuiPrompt::error(const QString &text)
{
    const AskingCursor asking;
    QMessageBox::critical(m_parent, title(), text);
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

QStringList GuiPrompt::qtFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        if (!description.contains(QLatin1Char('(')))
            description += QStringLiteral(" (") + patterns + QLatin1Char(')');
        filters.append(description);
    }
    return filters;
}

QString GuiPrompt::openFileName(const QString &caption, const QString &filter, const QString &folder)
{
    const AskingCursor asking;
    return QFileDialog::getOpenFileName(m_parent, caption, folder, qtFilters(filter).join(QStringLiteral(";;")));
}

QString GuiPrompt::saveFileName(const QString &caption, const QString &filter, const QString &folder,
                                const QString &defaultExtension, int *filterIndex)
{
    const AskingCursor asking;
    const QStringList filters = qtFilters(filter);
    QFileDialog dialog(m_parent, caption, folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(defaultExtension);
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
