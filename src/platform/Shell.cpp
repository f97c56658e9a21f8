#include "platform/Shell.h"

#include <QCoreApplication>
#include <QProcess>
#include <QUrl>

#include <memory>

namespace Shell {

namespace {

bool openWithXdg(const QString &target)
{
    const QUrl url = QUrl::fromUserInput(target);
    if (!url.isValid())
        return false;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

Handler &current()
{
    static Handler h = openWithXdg;
    return h;
}

void openWithXdgChecked(const QString &target, Failure onFailure)
{
    const QUrl url = QUrl::fromUserInput(target);
    if (!url.isValid()) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(onFailure), Qt::QueuedConnection);
        return;
    }
    // Not waited for: xdg-open may run the browser in the foreground for as long as it
    // is open. The process object goes when it ends.
    auto *opener = new QProcess(QCoreApplication::instance());
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({url.toString(QUrl::FullyEncoded)});
    opener->setStandardOutputFile(QProcess::nullDevice());
    auto failed = std::make_shared<Failure>(std::move(onFailure));
    QObject::connect(opener, &QProcess::finished, opener, [opener, failed](int code, QProcess::ExitStatus status) {
        if ((status != QProcess::NormalExit || code != 0) && *failed)
            (*failed)();
        opener->deleteLater();
    });
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // a crash or a failed read also ends in finished()
        if (*failed)
            (*failed)();
        opener->deleteLater();
    });
    opener->start();
}

CheckedHandler &currentChecked()
{
    static CheckedHandler h = openWithXdgChecked;
    return h;
}

} // namespace

void openChecked(const QString &target, Failure onFailure)
{
    currentChecked()(target, std::move(onFailure));
}

CheckedHandler setCheckedHandler(CheckedHandler handler)
{
    CheckedHandler previous = currentChecked();
    currentChecked() = handler ? std::move(handler) : CheckedHandler(openWithXdgChecked);
    return previous;
}

bool open(const QString &target)
{
    return current()(target);
}

Handler setHandler(Handler handler)
{
    Handler previous = current();
    current() = handler ? std::move(handler) : Handler(openWithXdg);
    return previous;
}

} // namespace Shell

QString WebAddressUrl(const QString &address)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return {};
    if (!text.contains(QLatin1String("://")) && !text.contains(QLatin1String("www.")))
        text.prepend(QLatin1String("www."));

    const QUrl url = QUrl::fromUserInput(text);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid()
        || !(scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")))
        return {};
    return url.toString(QUrl::FullyEncoded);
}

void OpenWebAddress(const QString &address)
{
    const QString url = WebAddressUrl(address);
    if (!url.isEmpty())
        Shell::open(url); // the result is of no interest: nothing to tell the user
}

void OpenMailAddress(const QString &address)
{
    const QString url = MailAddressUrl(address);
    if (!url.isEmpty())
        Shell::open(url);
}

QString MailAddressUrl(const QString &address)
{
    const QString text = address.trimmed();
    if (text.isEmpty() || !text.contains(QLatin1Char('@')))
        return {};
    // The address is the whole path: "?", "&", "#" and the like in a book's text must not
    // become header fields (attach=..., body=...) or anything else for the mail program.
    QString encoded;
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        const uchar u = uchar(c);
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
                           || QByteArrayView("@.-_~+").contains(c);
        if (plain)
            encoded += QLatin1Char(c);
        else
            encoded += QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
    }
    return QStringLiteral("mailto:") + encoded;
}
