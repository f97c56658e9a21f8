// qvphonebook-convert-jet IN OUT: converts the Jet 3/4 (Access 97/2000) database IN into the
// new SQLite database OUT. The main program runs it as a child process with resource limits,
// as libmdb was not written for hostile files; whatever happens, a failed run leaves no OUT.
//
// Exit 0: OUT is complete and closed. Exit 2: refused, with one line on stderr saying why.
// Exit 1: wrong usage. stdout carries only "progress DONE TOTAL" lines.

#include "JetConvert.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

const char *g_outPath = nullptr;
volatile std::sig_atomic_t g_outCreated = 0;

extern "C" void removeOutputAndDie(int sig)
{
    if (g_outCreated)
        ::unlink(g_outPath);
    std::raise(sig); // the handler was reset on entry: this is the default action
}

void removeOutputOnSignals()
{
    struct sigaction action = {};
    action.sa_handler = removeOutputAndDie;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGXCPU, SIGXFSZ})
        sigaction(sig, &action, nullptr);
}

// The parent shows the message as it is: one line of valid UTF-8.
std::string oneLine(const std::string &s)
{
    std::string line;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool valid = length > 0 && i + length <= s.size();
        for (size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(s[i + k]) & 0xc0) == 0x80;
        if (!valid || c < 0x20 || c == 0x7f) {
            line += '?';
            ++i;
        } else {
            line.append(s, i, length);
            i += length;
        }
    }
    return line;
}

std::string lowerFirst(std::string s)
{
    if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z')
        s[0] = char(s[0] - 'A' + 'a');
    return s;
}

void createOutput(const char *path)
{
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            throw Refusal("the output file exists already");
        throw Refusal("the output file cannot be made: " + lowerFirst(std::strerror(errno)));
    }
    g_outPath = path;
    g_outCreated = 1;
    ::close(fd);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: qvphonebook-convert-jet IN OUT\n"
                             "converts the Jet database IN into the new SQLite database OUT\n");
        return 1;
    }
    // libmdb writes warnings to both standard streams; the parent reads only progress lines on
    // stdout and one message on stderr, so libmdb gets /dev/null and this program the originals.
    const int progressFd = ::dup(STDOUT_FILENO);
    const int errorFd = ::dup(STDERR_FILENO);
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (progressFd < 0 || errorFd < 0 || devNull < 0)
        return 1;
    ::dup2(devNull, STDOUT_FILENO);
    ::dup2(devNull, STDERR_FILENO);
    ::close(devNull);
    std::FILE *progress = ::fdopen(progressFd, "w");
    std::FILE *errors = ::fdopen(errorFd, "w");
    if (!progress || !errors)
        return 1;

    removeOutputOnSignals();
    std::string message;
    try {
        createOutput(argv[2]);
        convertJet(argv[1], argv[2], progress);
        // Not synced to disk: the output is a working copy, which a crash loses anyway; the
        // parent reads it from the page cache.
        return 0;
    } catch (const Refusal &refusal) {
        message = refusal.what();
    } catch (const std::bad_alloc &) {
        message = "the converter ran out of memory";
    }
    if (g_outCreated) {
        ::unlink(argv[2]);
        g_outCreated = 0;
    }
    std::fprintf(errors, "%s\n", oneLine(message).c_str());
    std::fflush(errors);
    return 2;
}
