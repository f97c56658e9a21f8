/*
 * Defines the command list once, as an X-macro, and turns it into the CommandId enumeration;
 * Commands.cpp expands the same list twice more, into the name and category tables. Every
 * expansion walks the rows in the same order, so an id's integer value, its name's index and its
 * category's index are always the same number, and nothing has to be kept in step by hand. The
 * enumeration ends in Count, and kCommandCount turns that into the size of the registry's array of
 * commands.
 */
#pragma once

#include <QString>

// Every user command of the window, with its category, in the order of the window's command
// list. The names are stored: the language files, the menus and the tests know a command
// by its name. Keys are not here: the key table (KeyTable.cpp) gives each command its keys,
// where they apply and which of two commands gets a key both hold. A new command is a line
// here, a registration in its feature's file, its keys in the key table and a caption in
// the language files.
#define QV_COMMANDS(X)                                                                                                 \
    X(FileNew, File)                                                                                                   \
    X(FileOpen, File)                                                                                                  \
    X(FileClose, File)                                                                                                 \
    X(FileSave, File)                                                                                                  \
    X(FileSaveAs, File)                                                                                                \
    X(FileImportVCard, File)                                                                                           \
    X(FilePrint, File)                                                                                                 \
    X(FileExit, File)                                                                                                  \
    X(SearchFind, Search)                                                                                              \
    X(SearchFindNext, Search)                                                                                          \
    X(SearchFindIncremental, Search)                                                                                   \
    X(SearchReplace, Search)                                                                                           \
    X(GridSelectFont, Grid)                                                                                            \
    X(GridTitlesSelectFont, Grid)                                                                                      \
    X(GroupsSetFont, Groups)                                                                                           \
    X(GridShowTitle, Grid)                                                                                             \
    X(GridMultiTitles, Grid)                                                                                           \
    X(GridShowVertLines, Grid)                                                                                         \
    X(GridShowHorLines, Grid)                                                                                          \
    X(GridShowIndicator, Grid)                                                                                         \
    X(GroupsSmallImages, Groups)                                                                                       \
    X(OptionsLoadLastProfile, Options)                                                                                 \
    X(OptionsShowUnderlying, Options)                                                                                  \
    X(OptionsAdditional, Options)                                                                                      \
    X(HelpContents, Help)                                                                                              \
    X(HelpAbout, Help)                                                                                                 \
    X(GroupsAddNew, Groups)                                                                                            \
    X(GroupsRename, Groups)                                                                                            \
    X(GroupsDelete, Groups)                                                                                            \
    X(GroupsCollapseAll, Groups)                                                                                       \
    X(GroupsExpandAll, Groups)                                                                                         \
    X(GridEditAbonent, Grid)                                                                                           \
    X(GridNewAbonent, Grid)                                                                                            \
    X(GridDelete, Grid)                                                                                                \
    X(GridCut, Grid)                                                                                                   \
    X(GridCopy, Grid)                                                                                                  \
    X(GridPaste, Grid)                                                                                                 \
    X(GridSelectAll, Grid)                                                                                             \
    X(GridSaveAs, Grid)                                                                                                \
    X(GridTitlesToggleVisibility, GridTitles)                                                                          \
    X(GridTitlesShowSubscriber_id, GridTitles)                                                                         \
    X(GridTitlesShowName, GridTitles)                                                                                  \
    X(GridTitlesShowSubscribersNote, GridTitles)                                                                       \
    X(GridTitlesShowDatefield, GridTitles)                                                                             \
    X(GridTitlesShowPhone, GridTitles)                                                                                 \
    X(GridTitlesShowPhonesNote, GridTitles)                                                                            \
    X(GridTitlesShowPhonesActive, GridTitles)                                                                          \
    X(GridTitlesShowAddress, GridTitles)                                                                               \
    X(GridTitlesShowAddressNote, GridTitles)                                                                           \
    X(GridTitlesShowAddressActive, GridTitles)                                                                         \
    X(GridTitlesShowE_mail, GridTitles)                                                                                \
    X(GridTitlesShowE_mailNote, GridTitles)                                                                            \
    X(GridTitlesShowE_mailActive, GridTitles)                                                                          \
    X(GridTitlesShowICQ, GridTitles)                                                                                   \
    X(GridTitlesShowUrl, GridTitles)                                                                                   \
    X(GridTitlesShowUrlNote, GridTitles)                                                                               \
    X(GridTitlesShowUrlActive, GridTitles)                                                                             \
    X(GridUseMRUs, Grid)                                                                                               \
    X(GridClearMRUs, Grid)                                                                                             \
    X(ToolsSendSMS, Tools)                                                                                             \
    X(ToolsAddSMSGate, Tools)                                                                                          \
    X(NavigatorFirst, Navigator)                                                                                       \
    X(NavigatorLast, Navigator)                                                                                        \
    X(NavigatorPost, Navigator)                                                                                        \
    X(NavigatorCancel, Navigator)

// Each row becomes one enumerator whose value is its place in the list, counted from zero. FileNew
// is 0, FileExit 7, SearchFind 8, and NavigatorCancel, the last of the 65 rows, is 64. Moving a
// row renumbers every command after it. That does no harm within one build, because the name and
// category tables are rebuilt from the same list. An integer saved from one build and read in
// another would then name a different command; the stored names do not have this problem.
enum class CommandId {
// The local expander drops the category and emits the bare identifier with a comma, so the row
// X(FileOpen, File) becomes "FileOpen,". It is undefined at once so that Commands.cpp can define
// expanders over the same list without a clash. Count is declared after the expansion and takes
// the value 65. It is not a command and must never be passed where a real id is expected, because
// the tables indexed by int(id) have exactly 65 entries.
#define QV_COMMAND_ID(name, category) name,
    QV_COMMANDS(QV_COMMAND_ID)
#undef QV_COMMAND_ID
        Count
};

// The number of commands as a plain int, for sizes and loops. CommandRegistry uses it as the
// length of its array of command pointers, one slot per id, so adding a row to the list grows the
// array with no other change. Valid ids run from 0 to kCommandCount - 1.
constexpr int kCommandCount = int(CommandId::Count);

// The command's name: its language key and the name tests run it by.
QString commandName(CommandId id);
// The category ("File", "Grid", ...).
QString commandCategory(CommandId id);
