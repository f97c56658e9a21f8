#pragma once

#include <QString>
#include <functional>

// Asking the desktop to open an address or a file with its default program. Never goes
// through a shell command line. Tests replace the handler to see what would be opened.
namespace Shell {

// Receives a URL (with its scheme) or an absolute file path.
using Handler = std::function<bool(const QString &target)>;

bool open(const QString &target);

// Installs a handler and returns the one it replaces; an empty handler restores the
// built-in one (xdg-open started directly, without a shell).
Handler setHandler(Handler handler);

// Opens a target where a failure matters to the caller (the help): onFailure runs later,
// on the event loop, when the opener could not be started or ended with a failure status
// (no program for the file type, no browser). Merely starting the opener proves nothing.
using Failure = std::function<void()>;
using CheckedHandler = std::function<void(const QString &target, Failure onFailure)>;
void openChecked(const QString &target, Failure onFailure);
// Like setHandler; the built-in one runs xdg-open and watches its exit status.
CheckedHandler setCheckedHandler(CheckedHandler handler);

} // namespace Shell

// Opens a web address in the browser: blanks trimmed, nothing for an empty text, "www."
// put in front when the text has neither "://" nor "www.". Only web schemes are opened: an
// address in a book is outside input, and "file://" or the like could start a program.
void OpenWebAddress(const QString &address);

// Opens the mail program for an address that contains "@"; otherwise does nothing. The
// address goes alone, percent-encoded, so nothing in it reaches the mail program as a
// header field ("?attach=...").
void OpenMailAddress(const QString &address);

// The "mailto:" URL OpenMailAddress would open, or an empty text.
QString MailAddressUrl(const QString &address);

// The URL OpenWebAddress would open, or an empty text when it would open nothing.
QString WebAddressUrl(const QString &address);
