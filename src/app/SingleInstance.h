#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running program per user: the first start listens on a per-user local socket; a
// later start finds it, asks it to come to the front and ends. The second start's
// command line is not passed on.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &name = defaultName(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when another instance answered (it has been asked to raise its window); the
    // caller should end. False when this is the first instance, which now listens.
    bool anotherIsRunning();

    static QString defaultName();

signals:
    // Another start asked this instance to come to the front.
    void raiseRequested();

private:
    QString m_name;
    QLocalServer *m_server = nullptr;
};
