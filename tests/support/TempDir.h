#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh folder per test, removed afterwards.
class TestDir
{
public:
    TestDir();
    QString path() const { return m_dir.path(); }
    // path() + "/" + name
    QString file(const QString &name) const;
    // Writes bytes to a file in the folder and returns its path.
    QString write(const QString &name, const QByteArray &bytes) const;
    static QByteArray read(const QString &path);
    // Copies a folder with everything below it (an installation for a test).
    static void copyFolder(const QString &from, const QString &to);

private:
    QTemporaryDir m_dir;
};
