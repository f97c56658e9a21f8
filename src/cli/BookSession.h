#pragma once

#include "book/DataStorage.h"
#include "book/WorkingCopy.h"
#include "platform/Prompt.h"
#include "platform/ReplaceFile.h"
#include "platform/WorkFolder.h"
#include "settings/Settings.h"
#include "streams/GroupTree.h"

#include <memory>

// Prints messages to standard error and answers every question with No or Cancel: a
// script never waits for a user.
class StderrPrompt : public DecliningPrompt
{
public:
    void message(const QString &text) override;
    void error(const QString &text, const QString &detail = {}) override;
};

// A book unpacked into a private temporary folder (an old book is upgraded there, a Jet
// database converted). The data module works on it without a grid. It is written back
// only when save() is asked.
class BookSession
{
public:
    BookSession();

    // Throws QvError.
    void open(const QString &path);

    // Writes the book back as the program saves it (group states, then the tree block and
    // the database through the atomic write); the tree's selected group is stored as the
    // one the book opens on. A book of an older format or with a Jet database is first
    // copied to its name + ".backup".
    // When the file is no longer the one that was read (another program saved the book
    // meanwhile), it is left as it is: the result goes to a new book beside it, named
    // after command and the time, and save throws QvError naming both.
    // Throws QvError.
    void save(const QString &command);

    // The book as it was named on the command line.
    const QString &path() const { return m_path; }
    qint32 version() const { return m_opened.version; }
    DatabaseKind database() const { return m_opened.database; }
    GroupTree &tree() { return m_tree; }
    TDataStorage &storage() { return m_storage; }
    TSettings &settings() { return m_settings; }

private:
    QString keepBeside(const QString &command);

    std::unique_ptr<WorkFolder> m_work;
    QString m_path;
    FileStamp m_stamp; // the book file as it was read
    TSettings m_settings;
    GroupTree m_tree;
    StderrPrompt m_prompt;
    TDataStorage m_storage{m_settings, m_tree, m_prompt};
    WorkingCopy::Opened m_opened;
};
