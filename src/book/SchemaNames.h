#pragma once

#include <QLatin1StringView>

// The names of the book's tables and columns. Every book stores them, so they never change;
// code names them through these rather than spelling them anew. Statements put together
// from them stay fixed text: only these identifiers, never text from outside, go into one.
// The statements that make the tables are Schema's script, and the upgrades of old books
// are kept as they were run; both spell the names themselves.

namespace BookTable {
inline constexpr QLatin1StringView Subscribers("subscribers"); // the contacts
inline constexpr QLatin1StringView Data("data");               // their data rows, one or more each
inline constexpr QLatin1StringView Groups("groups");           // whether each group is expanded
} // namespace BookTable

namespace BookColumn {
// subscribers: one row a contact.
inline constexpr QLatin1StringView SubscriberId("subscriber_id"); // also in data: the row's contact
inline constexpr QLatin1StringView Name("name");
inline constexpr QLatin1StringView Note("note");
inline constexpr QLatin1StringView GroupId("group_id"); // also the key of groups
// 0: a single data row; -1: collapsed to its main row; n > 1: expanded to its n rows.
inline constexpr QLatin1StringView ExpandValue("expand_value");
inline constexpr QLatin1StringView Datefield("datefield");

// data: the contact's phones, addresses, e-mails and web addresses, a row holding one of each;
// every value has a note and an active flag.
inline constexpr QLatin1StringView DatarecId("datarec_id");
inline constexpr QLatin1StringView Phone("phone");
inline constexpr QLatin1StringView PNote("pNote");
inline constexpr QLatin1StringView PActive("pActive");
inline constexpr QLatin1StringView Address("address");
inline constexpr QLatin1StringView ANote("aNote");
inline constexpr QLatin1StringView AActive("aActive");
inline constexpr QLatin1StringView EMail("e_mail");
inline constexpr QLatin1StringView ENote("eNote");
inline constexpr QLatin1StringView EActive("eActive");
inline constexpr QLatin1StringView Url("url");
inline constexpr QLatin1StringView UNote("uNote");
inline constexpr QLatin1StringView UActive("uActive");
inline constexpr QLatin1StringView Icq("icq");
inline constexpr QLatin1StringView IsMain("isMain"); // the row a collapsed contact shows

// groups
inline constexpr QLatin1StringView IsExpanded("isExpanded");
} // namespace BookColumn

// The statements over the contacts with their data rows read "subscribers s, data d". Both
// tables have a subscriber_id, so the query names those two columns with their alias.
namespace BookJoin {
inline constexpr QLatin1StringView ContactId("s.subscriber_id");
inline constexpr QLatin1StringView RowContactId("d.subscriber_id");
} // namespace BookJoin
