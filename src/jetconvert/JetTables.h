#pragma once

// The Jet side of the conversion: the tables of a Jet file as libmdb reads them, checked for
// what a phone book needs, and how their names are written and compared.
#include "JetConvert.h"

#include <mdbtools.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace jet {

struct Column
{
    MdbColumn *mdb;
    std::string name;
    int type;
};

struct Index
{
    std::string name;
    bool unique = false;
    bool primary = false;
    std::vector<std::pair<size_t, bool>> keys; // column position, descending
};

struct TableDefFree
{
    void operator()(MdbTableDef *t) const { mdb_free_tabledef(t); }
};

struct Table
{
    std::unique_ptr<MdbTableDef, TableDefFree> def;
    std::string name;
    std::vector<Column> columns;
    std::vector<Index> indexes;
};

struct HandleClose
{
    void operator()(MdbHandle *mdb) const { mdb_close(mdb); }
};
using Handle = std::unique_ptr<MdbHandle, HandleClose>;

// An identifier for SQL built here: names come from the file, so they are always quoted.
std::string quoted(std::string_view name);
// A name as a message shows it.
std::string shown(std::string_view name);
// Jet and SQLite both compare identifiers without regard to case (SQLite for ASCII only).
std::string foldedName(std::string_view name);
bool startsWithName(std::string_view name, std::string_view prefix);

// "Long Integer", "Memo": a type as Access names it.
std::string typeName(int type);
bool isInteger(int type);
bool isText(int type);

// libmdb opens nearly anything (an empty file included) and crashes on a cut file, so the
// first page and the size are looked at before libmdb sees the file. Returns the size.
uint64_t checkJetFile(const char *path);
// Every user table with its columns and indexes; refuses a table named as SQLite's own.
std::vector<Table> readTables(MdbHandle *mdb);
// Refuses tables that lack a table or column the book reads, or hold one of another kind.
void checkBookLayout(const std::vector<Table> &tables);

} // namespace jet
