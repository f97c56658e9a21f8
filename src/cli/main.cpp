// qvphonebook-cli: the phone book's command-line tool for scripts.
#include "cli/Commands.h"
#include "platform/Error.h"
#include "platform/TimeZone.h"
#include "platform/VersionInfo.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

// Prints each entry of commands() with its usage and summary, in table order.
void printUsage(FILE *to)
{
    std::fprintf(to, "Usage: qvphonebook-cli COMMAND ARGUMENTS\n       qvphonebook-cli --version\n\nCommands:\n");
    for (const Cli::Command &c : Cli::commands())
        std::fprintf(to, "  %s %s\n      %s\n", qPrintable(c.name), qPrintable(c.usage), qPrintable(c.summary));
}

} // namespace

int main(int argc, char **argv)
{
    PinLocalTimeZone();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // With no arguments the usage goes to standard error and the exit code is 2; when asked for
    // with help or --help, it goes to standard output and the exit code is 0.
    if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("help")) {
        printUsage(args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    if (args[0] == QLatin1String("--version")) {
        std::printf("qvphonebook-cli %s\n", qPrintable(GetProgramVersionText()));
        return 0;
    }
    // The command name is taken off the list so each run function sees only its own arguments.
    const QString name = args.takeFirst();
    for (const Cli::Command &c : Cli::commands()) {
        if (c.name != name)
            continue;
        try {
            return c.run(args);
        } catch (const Cli::UsageError &e) {
            std::fprintf(stderr, "qvphonebook-cli %s: %s\nUsage: qvphonebook-cli %s %s\n", qPrintable(name),
                         qPrintable(e.message), qPrintable(c.name), qPrintable(c.usage));
            return 2;
        } catch (const QvError &e) {
            std::fprintf(stderr, "qvphonebook-cli %s: %s\n", qPrintable(name), qPrintable(e.message()));
            return 1;
        }
    }
    std::fprintf(stderr, "qvphonebook-cli: unknown command \"%s\"\n", qPrintable(name));
    printUsage(stderr);
    return 2;
}
