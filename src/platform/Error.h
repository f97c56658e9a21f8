#pragma once

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <exception>

// The one exception type of the core: engine, file and format layers throw it with a
// message meant for the user; the GUI catches it at the command boundary and shows it.
class QvError : public std::exception
{
public:
    explicit QvError(QString message) : m_message(readable(std::move(message))), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

    // Control characters written out ("\0", "\x1b"): a reason often quotes what a file
    // held, and a NUL in it would end the text in every C string and message box on the way
    // to the user, taking the rest of the reason with it. Line breaks and tabs stay.
    static QString readable(QString text)
    {
        const auto unreadable = [](QChar c) {
            return (c.unicode() < 0x20 && c != u'\n' && c != u'\t') || c.unicode() == 0x7f;
        };
        if (std::none_of(text.cbegin(), text.cend(), unreadable))
            return text;
        QString out;
        out.reserve(text.size() + 8);
        for (const QChar c : std::as_const(text)) {
            if (!unreadable(c))
                out += c;
            else if (c.unicode() == 0)
                out += QLatin1String("\\0");
            else
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        }
        return out;
    }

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
    QvNotWritable(QString message, QString path, What what)
        : QvError(std::move(message)), m_path(std::move(path)), m_what(what)
    {}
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
