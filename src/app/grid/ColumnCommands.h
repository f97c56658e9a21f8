#pragma once

#include "app/commands/CommandIds.h"

#include <array>

// The title menu's column commands: each shows or hides the column of one field; its
// caption is ": " + the language text of its key. The menu lists them in this order.
struct ColumnCommand
{
    CommandId id;
    const char *field;
    const char *languageKey;
    bool separatorBefore = false;
};

inline constexpr std::array kColumnCommands = {
    ColumnCommand{CommandId::GridTitlesShowSubscriber_id, "s.subscriber_id", "Subscriber_id"},
    ColumnCommand{CommandId::GridTitlesShowName, "name", "Name"},
    ColumnCommand{CommandId::GridTitlesShowSubscribersNote, "note", "Note"},
    ColumnCommand{CommandId::GridTitlesShowDatefield, "datefield", "Datefield"},
    ColumnCommand{CommandId::GridTitlesShowPhone, "phone", "Phone", true},
    ColumnCommand{CommandId::GridTitlesShowPhonesNote, "pNote", "PNote"},
    ColumnCommand{CommandId::GridTitlesShowPhonesActive, "pActive", "PActive"},
    ColumnCommand{CommandId::GridTitlesShowAddress, "address", "Address", true},
    ColumnCommand{CommandId::GridTitlesShowAddressNote, "aNote", "ANote"},
    ColumnCommand{CommandId::GridTitlesShowAddressActive, "aActive", "AActive"},
    ColumnCommand{CommandId::GridTitlesShowE_mail, "e_mail", "E_mail", true},
    ColumnCommand{CommandId::GridTitlesShowE_mailNote, "eNote", "ENote"},
    ColumnCommand{CommandId::GridTitlesShowE_mailActive, "eActive", "EActive"},
    ColumnCommand{CommandId::GridTitlesShowICQ, "icq", "ICQ"},
    ColumnCommand{CommandId::GridTitlesShowUrl, "url", "Url", true},
    ColumnCommand{CommandId::GridTitlesShowUrlNote, "uNote", "UNote"},
    ColumnCommand{CommandId::GridTitlesShowUrlActive, "uActive", "UActive"},
};
