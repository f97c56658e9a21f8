/*
 * Wraps one QSettings object, either the platform's per-user store for this application or an INI
 * file at a given path. Each read and write goes straight to it, and the destructor syncs so
 * pending writes reach storage.
 */
#include "platform/UserStore.h"

#include <QSettings>

UserStore::UserStore()
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QStringLiteral("Quorvel Software"), QStringLiteral("Phonebook")))
{}

UserStore::UserStore(const QString &filePath) : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{}

UserStore::~UserStore()
{
    m_settings->sync();
}

QString UserStore::readString(const QString &name) const
{
    return m_settings->value(name).toString();
}

bool UserStore::writeString(const QString &name, const QString &value)
{
    m_settings->setValue(name, value);
    // QSettings may defer the write itself, so this status shows only the errors known so far;
    // sync() reports the rest.
    return m_settings->status() == QSettings::NoError;
}

bool UserStore::sync()
{
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}
