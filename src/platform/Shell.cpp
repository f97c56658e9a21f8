#include "platform/Shell.h"

#include <QProcess>
#include <QUrl>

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

} // namespace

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
    if (!url.isValid() || !(scheme == QLatin1String("http") || scheme == QLatin1String("https")
                            || scheme == QLatin1String("ftp")))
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
    const QString text = address.trimmed();
    if (text.isEmpty() || !text.contains(QLatin1Char('@')))
        return;
    Shell::open(QStringLiteral("mailto:") + text);
}
