#pragma once

#include <QString>

// The full path a book name stands for. Only the stored form of the program's older
// versions, a dot and a backslash in front (".\x.book"), means a book in the program
// folder; any other relative name ("x.book", "./x.book", "../x.book") is relative to the
// current folder. The result is absolute, its folder part free of "." and "..", so it
// can be stored and shown.
QString ResolveBookName(const QString &name, const QString &programFolder);
