#include "app/BookHandOver.h"
#include "app/GuiPrompt.h"
#include "app/SingleInstance.h"
#include "app/shell/ColorScheme.h"
#include "app/shell/MainWindow.h"
#include "book/Book.h"
#include "book/DataStorage.h"
#include "export/ui/PrintPdf.h"
#include "platform/TimeZone.h"
#include "platform/VersionInfo.h"
#include "platform/ui/GuiPlatform.h"
#include "settings/Settings.h"
#include "streams/GroupTree.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The fonts the windows ask for by name, where the system has them under other names.
void substituteFonts()
{
    QFont::insertSubstitution(QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"));
}

// Ending the session or `kill` sends SIGTERM (Ctrl+C in a terminal SIGINT). Left to the
// default the program would vanish without closing the book, leaving the working copy
// unsaved and "settings.ini" unwritten; treat the signal as a click on the window's close
// button instead. A handler may do almost nothing, so it only wakes the event loop; the
// handler goes in first thing, and a signal that comes before the window exists waits in
// the pipe until the window is there to close.
int closeSignalPipe[2] = {-1, -1};
// The window went because the system asked the program to end: nothing brings it back.
bool closedBySignal = false;

void onCloseSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(closeSignalPipe[1], &byte, 1);
}

void catchCloseSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, closeSignalPipe) != 0)
        return;
    struct sigaction action
    {};
    action.sa_handler = onCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void closeOnCloseSignals(QWidget &window)
{
    if (closeSignalPipe[0] < 0)
        return;
    auto *notifier = new QSocketNotifier(closeSignalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char bytes[16];
        while (::read(closeSignalPipe[0], bytes, sizeof bytes) > 0) {
        }
        // While a question is open the book is in the middle of something; the answer
        // comes first. A second signal then ends the program the default way, so a
        // forgotten dialog cannot keep it from ever ending.
        if (QApplication::activeModalWidget()) {
            ::signal(SIGTERM, SIG_DFL);
            ::signal(SIGINT, SIG_DFL);
            return;
        }
        window.close();
        // A close the user refused keeps the window: the next signal asks again.
        closedBySignal = !window.isVisible();
    });
}

const char kUsage[] = "Usage: qvphonebook [BOOK]\n"
                      "       qvphonebook --print-pdf BOOK -o OUT.pdf [--group ID] [--underlying]\n"
                      "       qvphonebook --help | --version\n"
                      "\n"
                      "Starts the phone book with BOOK open (or the last book, as the options say). A program\n"
                      "already running for this user opens BOOK itself and comes to the front.\n";

// Asked for on a terminal, where no window should appear; answered before Qt needs a display.
int answerAtOnce(int argc, char **argv)
{
    if (argc != 2)
        return -1;
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("qvphonebook %s\n", qPrintable(GetProgramVersionText()));
        return 0;
    }
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (const int answered = answerAtOnce(argc, argv); answered >= 0)
        return answered;
    PinLocalTimeZone();
    const bool printPdf = PrintPdf::Requested(argc, argv);
    QApplication app(argc, argv);
    if (printPdf) {
        substituteFonts();
        return PrintPdf::Run(app.arguments().mid(1));
    }
    catchCloseSignals();

    // A book opened from the file manager goes to the program already running; the path
    // travels absolute, since that program runs in another folder.
    const QStringList arguments = app.arguments().mid(1);
    // The window refuses a missing book without a word (its recent list may name books
    // that are gone); a name typed on the command line deserves an answer.
    if (!arguments.isEmpty() && !QFileInfo::exists(arguments.first()))
        std::fprintf(stderr, "qvphonebook: the book \"%s\" does not exist.\n", qPrintable(arguments.first()));
    SingleInstance instance;
    if (instance.handOver(arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).absoluteFilePath()))
        return 0;
    if (!instance.notice().isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(instance.notice()));

    // Also the class of the windows (WM_CLASS), which the desktop entry's StartupWMClass names.
    QApplication::setApplicationName(Book::ApplicationTitle);
    QApplication::setApplicationDisplayName(QString());
    QGuiApplication::setDesktopFileName(QStringLiteral("example.quorvel_software.Phonebook"));
    InstallGuiPlatform();
    substituteFonts();
    ApplyColorScheme(app);

    GuiPrompt prompt;
    TSettings settings;
    GroupTree groups;
    TDataStorage storage(settings, groups, prompt);
    MainWindow window(settings, storage, groups, prompt);
    prompt.setParent(&window);
    BookHandOver handOver(window, [&window](const QString &book) { window.OpenStartBook({book}); });
    QObject::connect(&instance, &SingleInstance::raiseRequested, &handOver, &BookHandOver::raise);
    QObject::connect(&instance, &SingleInstance::openRequested, &handOver, &BookHandOver::request);

    closeOnCloseSignals(window);

    window.ApplyLanguage();
    window.show();
    window.OpenStartBook(arguments);
    int result = app.exec();
    while (result == 0 && !closedBySignal && handOver.reopenWithPending())
        result = app.exec();
    UnloadAllVersionInfo();
    return result;
}
