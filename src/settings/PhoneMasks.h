#pragma once

#include <QString>
#include <QStringList>

// The list of phone masks offered in the options: "phonemasks.txt" beside the program,
// one line per mask, either the mask alone or "label|| mask".
namespace PhoneMasks {

constexpr const char *kFileName = "phonemasks.txt";
constexpr int kMaxLines = 1000;
constexpr int kMaxLineLength = 1000;

// The non-empty lines of the file as they are. Throws QvError when the file cannot be
// opened: the list is part of the installation. Junk reads as junk lines, never more than
// kMaxLines lines of kMaxLineLength characters.
QStringList Load(const QString &path);

// The mask of a line: the text after the first "|| ", or the whole text without one.
QString MaskOfLine(const QString &line);

} // namespace PhoneMasks
