/*
 * A fixed table, read top to bottom, that pairs each title-menu command with the field whose
 * column it shows or hides and with the language key of its caption.
 */
#pragma once

#include "app/commands/CommandIds.h"
#include "book/SchemaNames.h"

#include <array>

// The title menu's column commands: each shows or hides the column of one field; its
// caption is ": " + the language text of its key. The menu lists them in this order.
struct ColumnCommand
{
    // The command that toggles this column and carries its check mark in the title menu.
    CommandId id;
    // The field the column shows; the first entry names the joined contact id (BookJoin), all
    // others a book column.
    QLatin1StringView field;
    const char *languageKey;
    // Set on Phone, Address, E_mail and Url, so a menu separator opens each of these groups; ICQ
    // has none and stays in the e-mail group.
    bool separatorBefore = false;
};

// The element type and the count (17) are deduced from the initializers.
inline constexpr std::array kColumnCommands = {
    ColumnCommand{CommandId::GridTitlesShowSubscriber_id, BookJoin::ContactId, "Subscriber_id"},
    ColumnCommand{CommandId::GridTitlesShowName, BookColumn::Name, "Name"},
    ColumnCommand{CommandId::GridTitlesShowSubscribersNote, BookColumn::Note, "Note"},
    ColumnCommand{CommandId::GridTitlesShowDatefield, BookColumn::Datefield, "Datefield"},
    ColumnCommand{CommandId::GridTitlesShowPhone, BookColumn::Phone, "Phone", true},
    ColumnCommand{CommandId::GridTitlesShowPhonesNote, BookColumn::PNote, "PNote"},
    ColumnCommand{CommandId::GridTitlesShowPhonesActive, BookColumn::PActive, "PActive"},
    ColumnCommand{CommandId::GridTitlesShowAddress, BookColumn::Address, "Address", true},
    ColumnCommand{CommandId::GridTitlesShowAddressNote, BookColumn::ANote, "ANote"},
    ColumnCommand{CommandId::GridTitlesShowAddressActive, BookColumn::AActive, "AActive"},
    ColumnCommand{CommandId::GridTitlesShowE_mail, BookColumn::EMail, "E_mail", true},
    ColumnCommand{CommandId::GridTitlesShowE_mailNote, BookColumn::ENote, "ENote"},
    ColumnCommand{CommandId::GridTitlesShowE_mailActive, BookColumn::EActive, "EActive"},
    ColumnCommand{CommandId::GridTitlesShowICQ, BookColumn::Icq, "ICQ"},
    ColumnCommand{CommandId::GridTitlesShowUrl, BookColumn::Url, "Url", true},
    ColumnCommand{CommandId::GridTitlesShowUrlNote, BookColumn::UNote, "UNote"},
    ColumnCommand{CommandId::GridTitlesShowUrlActive, BookColumn::UActive, "UActive"},
};
