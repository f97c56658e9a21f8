#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The one exception type of the core: engine, file and format layers throw it with a
// message meant for the user; the GUI catches it at the command boundary and shows it.
class QvError : public std::exception
{
public:
    explicit QvError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A write failed because the disk, or the user's share of it, is full.
class QvDiskFull : public QvError
{
public:
    using QvError::QvError;
};

// This user may not write there: a read-only folder or file, or a read-only medium.
// path is the folder or the file that refused.
class QvNotWritable : public QvError
{
public:
    enum class What { Folder, File, MissingFolder };
    QvNotWritable(QString message, QString path, What what) : QvError(std::move(message)), m_path(std::move(path)), m_what(what) {}
    const QString &path() const noexcept { return m_path; }
    What kind() const noexcept { return m_what; }

private:
    QString m_path;
    What m_what;
};

// Thrown to end an operation without a message (a refused post that was already
// explained to the user, for example). Never shown.
class QvSilentAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "operation aborted"; }
};
