#pragma once

#include <cstdio>
#include <stdexcept>

// Why a database is refused: one line of plain English, without the file's name.
struct Refusal : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Copies every user table of the Jet 3/4 database at jetPath into the empty SQLite database
// file at sqlitePath, which it leaves closed, with progress lines on progress. Throws Refusal
// when the database cannot be read or does not hold a usable phone book.
void convertJet(const char *jetPath, const char *sqlitePath, std::FILE *progress);
