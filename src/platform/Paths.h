#pragma once

#include <QString>

namespace Paths {

// Full path of the running program file.
QString programFilePath();

// The folder of the running program with a trailing separator. Every file the program
// keeps beside itself is named relative to it.
QString programFolder();

// A folder under the system temporary folder that only the current user can use,
// with a trailing separator: created with mode 0700 when missing; an existing one must
// be a real folder (not a link) owned by this user and closed to others, else QvError.
// A fixed name in a shared temporary folder would otherwise let another local user
// plant a link where the working database goes.
QString privateTempFolder();

// Appends the separator when the path does not end with one.
QString withTrailingSeparator(const QString &folder);

} // namespace Paths
