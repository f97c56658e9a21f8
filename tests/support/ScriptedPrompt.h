#pragma once

#include "platform/Prompt.h"

#include <QQueue>
#include <QString>
#include <QStringList>

// A prompt whose answers a test queues in advance; every question and message is
// recorded. A question with no queued answer fails the test and gets Cancel (or No).
class ScriptedPrompt : public IPrompt
{
public:
    QStringList messages;  // message() and error() texts, in order
    QStringList questions; // question texts, in order
    QQueue<Answer> answers;
    QQueue<QString> fileNames;
    QQueue<std::optional<FontSpec>> fonts;

    void message(const QString &text) override { messages.append(text); }
    void error(const QString &text) override { messages.append(text); }
    Answer okCancel(const QString &text) override { return next(text, Answer::Cancel); }
    Answer yesNoCancel(const QString &text) override { return next(text, Answer::Cancel); }
    Answer yesNo(const QString &text) override { return next(text, Answer::No); }
    Answer yesNoAll(const QString &text) override { return next(text, Answer::No); }
    QString openFileName(const QString &title, const QString &, const QString &) override
    {
        questions.append(QStringLiteral("open: ") + title);
        return fileNames.isEmpty() ? QString() : fileNames.dequeue();
    }
    QString saveFileName(const QString &title, const QString &, const QString &, const QString &, int *) override
    {
        questions.append(QStringLiteral("save: ") + title);
        return fileNames.isEmpty() ? QString() : fileNames.dequeue();
    }
    std::optional<FontSpec> chooseFont(const FontSpec &) override
    {
        return fonts.isEmpty() ? std::nullopt : fonts.dequeue();
    }

private:
    Answer next(const QString &text, Answer fallback)
    {
        questions.append(text);
        if (answers.isEmpty()) {
            unexpected.append(text);
            return fallback;
        }
        return answers.dequeue();
    }

public:
    // Questions asked with no answer queued; a test checks it stays empty.
    QStringList unexpected;
};
