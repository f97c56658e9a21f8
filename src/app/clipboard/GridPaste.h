#pragma once

#include "export/GridClipboard.h"

class IDataGrid;
class IProgress;
class IPrompt;
class TDataStorage;
class TLanguage;

// The command GridPaste without the window: reads the data (the interchange stream, or
// text from any program) into the grid through the paste engine, as one change of the
// book: every row is posted through the data module's contact query (new rows become
// contacts of the shown group), the rows go to the database in one transaction, and the
// list is read again once at the end, also when the paste ends early.
//
// A damaged interchange stream is refused before anything changes. A text of very many
// lines is pasted only after the user agrees. A cancel in the progress window, or No to a
// value that does not fit, ends the paste there: the rows pasted so far stay, the row
// being pasted is dropped. Failures are told through the prompt in plain words, the
// reason as the detail.
void PasteIntoGrid(const GridPasteData &data, IDataGrid &grid, TDataStorage &storage, const TLanguage &language,
                   IPrompt &prompt, IProgress &progress);

// What a masked field (phone, ICQ) keeps of a pasted text: the run of digits that looks
// like a number, when the mask holds it whole (see EditMask::fits); otherwise the text as
// given, trimmed, so that nothing is cut: a number with a "+", more digits than the mask
// has places, too few for its required ones, or none at all.
QString PastedMaskedText(const QString &editMask, const QString &text);

// A text with more lines than this, or more bytes, is pasted only after a question.
constexpr qsizetype kPasteAskFromLines = 1000;
constexpr qsizetype kPasteAskFromBytes = qsizetype(1024) * 1024;
