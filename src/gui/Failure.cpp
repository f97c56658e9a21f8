/*
 * Chooses the text a user reads for a failure and reads the reason from the exception being
 * handled.
 */
#include "gui/Failure.h"

#include "platform/Error.h"
#include "settings/Language.h"

#include <exception>
#include <new>

QString PlainText(const TLanguage &language, const FailureText &text, const QList<FormatArg> &args)
{
    const QString key = QString::fromLatin1(text.key);
    // An empty translation counts as missing, so the English text with the same arguments is used.
    if (!language.Text(key).isEmpty())
        return language.Format(key, args);
    return Format(QString::fromUtf8(text.english), args);
}

QString CurrentReason()
{
    try {
        // Rethrows the exception in flight; called with no exception being handled, this ends the
        // program.
        throw;
    } catch (const QvError &e) {
        return e.message();
    } catch (const std::bad_alloc &) {
        return QStringLiteral("There is not enough memory.");
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("An unknown error occurred.");
    }
}
