#pragma once

#include <QString>

#include <functional>

// Turns the Jet database of a book in the original format into a working database of ours.
//
// The reader of Jet files (libmdb) was not written for files from anywhere, so it never
// runs in our process: the converter program (qvphonebook-convert-jet) does the work in a
// child process with limits on memory, processor time, the size of what it writes and
// the time it may take. Whatever happens to the child (a refusal, a crash, a limit) comes
// back as an error that says what happened; the book file is only ever read.
namespace JetConversion {

struct Limits
{
    qint64 memoryBytes = 0; // address space of the child
    int cpuSeconds = 0;     // processor time
    qint64 outputBytes = 0; // the largest file it may write
    int wallSeconds = 0;    // time from start to end, for a child that waits instead of working

    // Room for a real book of that many bytes, and not much more.
    static Limits forInput(qint64 inputBytes);
};

// Rows copied so far and the rows the tables declare (0 until the converter has said).
// Called often while the child runs, also when nothing changed, so a window can keep
// painting; the child's work does not wait for it.
using Progress = std::function<void(qint64 done, qint64 total)>;

// The converter program: the one set here (tests), else the one beside the running
// program, else the one in ../libexec/qvphonebook/ relative to it.
void setProgram(const QString &path);
QString program();

// Converts jetFile into the new database outFile (which must not exist). Throws BookError
// ConversionFailed naming source (the book) and saying why; outFile is then gone.
void Convert(const QString &jetFile, const QString &outFile, const QString &source, const Progress &progress = {},
             const Limits &limits = {});

} // namespace JetConversion
