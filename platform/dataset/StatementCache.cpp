#include "StatementCache.h"

#include <iterator>
#include <sqlcipher/sqlite3.h>

namespace dataset {

StatementCache::~StatementCache() {
    clear();
}

sqlite3_stmt* StatementCache::take(const QString& sql) {
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->sql == sql) {
            sqlite3_stmt* stmt = it->stmt;
            m_entries.erase(std::next(it).base());
            return stmt;
        }
    }
    return nullptr;
}

void StatementCache::keep(const QString& sql, sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    // The values were bound without a copy and die with the statement that bound them.
    sqlite3_clear_bindings(stmt);
    // Two uses of one text at once come back one after the other: one handle is enough.
    if (sqlite3_stmt* twin = take(sql))
        sqlite3_finalize(twin);
    m_entries.push_back({sql, stmt});
    if (m_entries.size() > size_t(kCapacity)) {
        sqlite3_finalize(m_entries.front().stmt);
        m_entries.erase(m_entries.begin());
    }
}

void StatementCache::clear() {
    for (const Entry& entry : m_entries)
        sqlite3_finalize(entry.stmt);
    m_entries.clear();
}

} // namespace dataset
