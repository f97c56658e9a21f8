#pragma once

// Copying the rows of a Jet table into its SQLite table, with the progress the parent reads.
#include "JetTables.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace jet {

class Progress
{
public:
    Progress(std::FILE *out, uint64_t total) : m_out(out), m_total(total), m_step(std::max<uint64_t>(total / 100, 2000))
    {}

    void advance()
    {
        if (++m_done - m_shown >= m_step)
            show();
    }

    void show()
    {
        m_total = std::max(m_total, m_done);
        std::fprintf(m_out, "progress %llu %llu\n", (unsigned long long)m_done, (unsigned long long)m_total);
        std::fflush(m_out);
        m_shown = m_done;
    }

private:
    std::FILE *m_out;
    uint64_t m_total;
    uint64_t m_step;
    uint64_t m_done = 0;
    uint64_t m_shown = 0;
};

// Every row of the table, in one statement prepared for it; the caller holds the transaction.
// Throws Refusal for a row libmdb cannot read whole or SQLite cannot take.
void copyRows(MdbHandle *mdb, Table &table, sqlite3 *db, Progress &progress);

} // namespace jet
