#pragma once

#include <QString>
#include <QStringList>

class TSettings;

// qvphonebook --print-pdf BOOK -o OUT.pdf [--group ID] [--underlying]: the printout of a
// group straight into a PDF file on A4, without a window. The book is read from a
// temporary copy (an old one upgraded there, never in place); it is not saved, backed
// up or added to the recent books, and the single-instance rule does not apply. The
// grid's layout, fonts and options are the ones the window keeps ("settings.ini" and
// the font files).
namespace PrintPdf {

inline constexpr char kOption[] = "--print-pdf";

// Whether the command line asks for it. When it does and there is no display, Qt is
// told to draw offscreen; so call it before the application object exists.
bool Requested(int argc, char **argv);

// Runs it on the program's arguments (without the program's name); prints a message to
// standard error on failure. Returns the exit code: 0 done, 1 failed.
int Run(const QStringList &arguments);

// Prints the group's printout into the file with the loaded settings (the steps of Run
// after the arguments are read). group < 0: the group the book has selected. The file is
// replaced only by a complete printout. Throws QvError.
void PrintBook(TSettings &settings, const QString &book, const QString &output, int group, bool underlying);

} // namespace PrintPdf
