#pragma once

#include <QString>
#include <memory>

class QSettings;

// The current user's own store of small values (what the registry is to the Windows
// program): one per user, never shared with other users of the computer.
class UserStore
{
public:
    // The user's store of organisation "Quorvel Software", application "Phonebook".
    UserStore();
    // A store in the given file, for tests and portable set-ups.
    explicit UserStore(const QString &filePath);
    ~UserStore();

    // A missing value reads as the empty text.
    QString readString(const QString &name) const;
    bool writeString(const QString &name, const QString &value);
    bool sync();

private:
    std::unique_ptr<QSettings> m_settings;
};
