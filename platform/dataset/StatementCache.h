#pragma once

#include <QString>
#include <vector>

struct sqlite3_stmt;

namespace dataset {

// Prepared statements of one connection kept between uses, keyed by their exact text, so a
// statement run again and again (a pack's list, the preview of one question) is compiled once.
// A handle is lent out whole: while one use holds it, the same text asks for a fresh prepare.
// Every handle kept is reset with its values cleared, so it holds no lock, no read transaction
// and no pointer into values that are gone.
class StatementCache {
public:
    static constexpr int kCapacity = 32;

    StatementCache() = default;
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // The kept handle for `sql`, reset and without values, now owned by the caller; null when
    // none is kept.
    sqlite3_stmt* take(const QString& sql);
    // Takes `stmt` back (reset, values cleared) as the most recently used; the least recently
    // used one beyond the capacity is finalized.
    void keep(const QString& sql, sqlite3_stmt* stmt);
    // Finalizes every kept handle (before the connection closes).
    void clear();

private:
    struct Entry {
        QString sql;
        sqlite3_stmt* stmt;
    };
    // Least recently used first. A short list: a linear search costs less than hashing the text.
    std::vector<Entry> m_entries;
};

} // namespace dataset
