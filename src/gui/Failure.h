#pragma once

#include "platform/Format.h"

#include <QList>
#include <QString>

class TLanguage;

// What the user reads when something fails: in plain words what did not happen and what
// can be done about it. The technical reason (the engine's or the system's text, a path)
// goes into the message's detail, never into this text. Each text is a language key with
// the English text used when the language file lacks it, so no failure is ever silent.
struct FailureText
{
    const char *key;
    const char *english;
};

namespace Failures {

// Arguments are named after each text; "%s" throughout.
inline constexpr FailureText CommandFailed{"CommandFailed", "The command could not be carried out. Please try again."};
// the book's file name
inline constexpr FailureText BookNotOpened{"BookNotOpened", "The book \"%s\" could not be opened. Please try again."};
inline constexpr FailureText BookNotClosed{"BookNotClosed", "The book \"%s\" could not be closed. Please try again."};
inline constexpr FailureText BookNotSaved{
    "BookNotSaved", "The book \"%s\" could not be saved. Your changes are still in the open book: try again, or save "
                    "it under another name."};
inline constexpr FailureText BookNotStarted{"BookNotStarted", "A new book could not be started. Please try again."};
// the group's name
inline constexpr FailureText GroupNotShown{
    "GroupNotShown", "The contacts of the group \"%s\" could not be shown. Select the group again to retry."};
inline constexpr FailureText GroupNotAdded{
    "GroupNotAdded", "The new group could not be added to the book. Check that the disk is not full and try again."};
inline constexpr FailureText GroupNotDeleted{
    "GroupNotDeleted", "The group \"%s\" could not be deleted. Check that the disk is not full and try again."};
inline constexpr FailureText GroupNotMoved{
    "GroupNotMoved", "The group \"%s\" could not be moved. Check that the disk is not full and try again."};
// the target group's name
inline constexpr FailureText ContactsNotMoved{
    "ContactsNotMoved",
    "The contacts could not be moved into the group \"%s\". Check that the disk is not full and try again."};
inline constexpr FailureText ContactsNotDeleted{
    "ContactsNotDeleted", "The selected contacts could not be deleted. Check that the disk is not full and try again."};
// the contact's name
inline constexpr FailureText ContactNotSaved{
    "ContactNotSaved", "The changes to the contact \"%s\" could not be saved. Correct them, or press Esc to undo "
                       "them, and try again. If the disk is full, make room first."};
// the column's title
inline constexpr FailureText ValueNotEntered{
    "ValueNotEntered", "The value could not be entered in the column \"%s\". Correct it and try again."};
inline constexpr FailureText ContactListNotShown{
    "ContactListNotShown", "The contact list could not be brought up to date. Select the group again to show it anew."};
inline constexpr FailureText ChangesNotUndone{"ChangesNotUndone", "The changes could not be undone. Please try again."};
inline constexpr FailureText ContactNotStarted{"ContactNotStarted",
                                               "A new contact could not be started. Please try again."};
// the contact's name
inline constexpr FailureText ContactNotOpened{"ContactNotOpened",
                                              "The contact \"%s\" could not be opened for editing. Please try again."};
// the contact's name
inline constexpr FailureText FormNotSaved{
    "FormNotSaved", "The contact \"%s\" could not be saved. Nothing of it has been saved yet: correct what is wrong "
                    "and save again, or press Cancel to leave the contact as it was. If the disk is full, make room "
                    "first."};
inline constexpr FailureText ContactRowNotSaved{
    "ContactRowNotSaved", "This row of the contact could not be changed. Correct the row, or press Esc to undo it, and "
                          "try again."};
inline constexpr FailureText RowsNotCopied{"RowsNotCopied",
                                           "The selected rows could not be copied to the clipboard. Please try again."};
inline constexpr FailureText PasteStopped{
    "PasteStopped", "Pasting stopped before its end. The grid shows what the book now holds: check it, and paste the "
                    "missing rows again. If the disk is full, make room first."};
// the file's path
inline constexpr FailureText FileNotWritten{
    "FileNotWritten", "The file \"%s\" could not be written. Check that its folder exists and that you may write "
                      "there, or choose another folder."};
// the group's name
inline constexpr FailureText NotPrinted{
    "NotPrinted", "The contacts of the group \"%s\" could not be printed. Check that the printer is ready (when "
                  "printing to a file: that you may write in its folder) and try again."};
inline constexpr FailureText SmsNotStarted{"SmsNotStarted",
                                           "The SMS gateway page could not be opened. Please try again."};
// the path of the phone mask list
inline constexpr FailureText OptionsNotShown{
    "OptionsNotShown", "The options cannot be shown: the list of phone masks \"%s\" that comes with the program "
                       "cannot be read. Please reinstall the program."};
// the file's path
inline constexpr FailureText VCardNotRead{
    "VCardNotRead", "The file \"%s\" could not be read. Check that it exists and that you may read it."};
// the file's name
inline constexpr FailureText VCardNotImported{
    "VCardNotImported", "The contacts of \"%s\" could not be imported. Check that the disk is not full and try "
                        "again."};
inline constexpr FailureText SearchFailed{"SearchFailed", "The search could not be completed. Please try again."};

// the help file's path
inline constexpr FailureText HelpNotFound{"HelpNotFound",
                                          "The help file \"%s\" is missing. Please reinstall the program."};

// Every text above, for the check that the English file holds these very texts.
inline constexpr FailureText kAll[] = {
    CommandFailed,      BookNotOpened,       BookNotClosed,    BookNotSaved,      BookNotStarted,     GroupNotShown,
    GroupNotAdded,      GroupNotDeleted,     GroupNotMoved,    ContactsNotMoved,  ContactsNotDeleted, ContactNotSaved,
    ValueNotEntered,    ContactListNotShown, ChangesNotUndone, ContactNotStarted, ContactNotOpened,   FormNotSaved,
    ContactRowNotSaved, RowsNotCopied,       PasteStopped,     FileNotWritten,    NotPrinted,         SmsNotStarted,
    OptionsNotShown,    VCardNotRead,        VCardNotImported, SearchFailed,      HelpNotFound,
};

} // namespace Failures

// The text in the current language (the English one when the file lacks the key).
QString PlainText(const TLanguage &language, const FailureText &text, const QList<FormatArg> &args = {});

// The technical reason of the exception being handled, for the detail. Call inside a
// catch block.
QString CurrentReason();
