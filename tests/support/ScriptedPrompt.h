#pragma once

#include "platform/Prompt.h"

#include <QList>
#include <QString>
#include <QStringList>

// The one prompt every test uses: answers, file names, choices and fonts are queued in
// advance; every question and message is recorded. A question with no queued answer is
// recorded in `unexpected` and gets the cautious answer (Cancel, No, the escape button,
// no file), so a test that forgot an answer fails on its own checks instead of blocking.
class ScriptedPrompt : public IPrompt
{
public:
    QStringList messages;          // message() texts, in order
    QStringList errors;            // error() texts, in order
    QStringList details;           // error() details, in the same order
    QStringList questions;         // question texts, in order
    QStringList fileDialogTitles;  // "open: " or "save: " and the title, in order
    QStringList fileDialogFolders; // the folder each file dialog starts in, in order
    QList<Answer> answers;
    QList<int> choices; // for choose()
    QList<QString> fileNames;
    QList<std::optional<FontSpec>> fonts;
    QStringList lastFilters; // the filters of the last file dialog
    int fileDialogs = 0;
    int lastFilterIndex = 0;      // the filter index a save dialog was given
    QList<int> filterIndexes;     // the filter the user picks in the next save dialogs (none: the one given)
    QString lastDefaultExtension; // the default extension the last save dialog was given

    // Questions asked with no answer queued; a test checks it stays empty.
    QStringList unexpected;

    // Every message and error, in the order shown.
    QStringList shown() const { return m_shown; }

    void message(const QString &text) override
    {
        messages.append(text);
        m_shown.append(text);
    }
    void error(const QString &text, const QString &detail = {}) override
    {
        errors.append(text);
        details.append(detail);
        m_shown.append(text);
    }
    Answer okCancel(const QString &text) override { return next(text, Answer::Cancel); }
    Answer yesNoCancel(const QString &text) override { return next(text, Answer::Cancel); }
    Answer yesNo(const QString &text) override { return next(text, Answer::No); }
    Answer yesNoAll(const QString &text) override { return next(text, Answer::No); }
    int choose(const QString &text, const QStringList &, int escapeIndex) override
    {
        questions.append(text);
        if (choices.isEmpty()) {
            unexpected.append(text);
            return escapeIndex;
        }
        return choices.takeFirst();
    }
    QString openFileName(const QString &title, const QStringList &filters, const QString &folder) override
    {
        fileDialogFolders.append(folder);
        return nextFile(QStringLiteral("open: ") + title, filters);
    }
    QString saveFileName(const QString &title, const QStringList &filters, const QString &folder,
                         const QString &defaultExtension, int *filterIndex) override
    {
        fileDialogFolders.append(folder);
        lastFilterIndex = filterIndex ? *filterIndex : 0;
        lastDefaultExtension = defaultExtension;
        if (filterIndex && !filterIndexes.isEmpty())
            *filterIndex = filterIndexes.takeFirst();
        return nextFile(QStringLiteral("save: ") + title, filters);
    }
    std::optional<FontSpec> chooseFont(const FontSpec &) override
    {
        return fonts.isEmpty() ? std::nullopt : fonts.takeFirst();
    }

private:
    Answer next(const QString &text, Answer fallback)
    {
        questions.append(text);
        if (answers.isEmpty()) {
            unexpected.append(text);
            return fallback;
        }
        return answers.takeFirst();
    }
    QString nextFile(const QString &title, const QStringList &filters)
    {
        fileDialogTitles.append(title);
        lastFilters = filters;
        ++fileDialogs;
        return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
    }

    QStringList m_shown;
};
