/*
 * Wraps SQLite's C calls so that statements and transactions clean up after themselves. A
 * statement is prepared once, then bound, stepped and read; Fresh makes a kept one ready for
 * another round. SqlTransaction runs its BEGIN and COMMIT through SqlExec and uses open_ to know
 * whether a rollback is still owed.
 */
#include "util/SqlStatement.h"

#include <sqlite3.h>

namespace Kestro {

SqlStatement::SqlStatement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK) {
        error_ = db ? sqlite3_errmsg(db) : "no database";
        sqlite3_finalize(s_);
        s_ = nullptr;
    }
}

SqlStatement::~SqlStatement() {
    sqlite3_finalize(s_);
}

SqlStatement& SqlStatement::Bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so a temporary string may be
    // bound.
    sqlite3_bind_text(s_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

SqlStatement& SqlStatement::BindInt64(int index, std::int64_t value) {
    sqlite3_bind_int64(s_, index, value);
    return *this;
}

int SqlStatement::Step() {
    return s_ ? sqlite3_step(s_) : SQLITE_MISUSE;
}

SqlStatement& SqlStatement::Fresh() {
    Reset();
    return *this;
}

void SqlStatement::Reset() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
}

std::int64_t SqlStatement::Int(int column) const {
    return sqlite3_column_int64(s_, column);
}

std::string SqlStatement::Text(int column) const {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, column));
    // The length is asked for after the text, because sqlite3_column_text may convert the value
    // first. Passing it keeps embedded NUL bytes; an SQL NULL becomes an empty string.
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(s_, column))) : std::string();
}

SqlTransaction::SqlTransaction(sqlite3* db) : db_(db) {
    open_ = SqlExec(db_, "BEGIN IMMEDIATE");
}

SqlTransaction::~SqlTransaction() {
    if (open_)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool SqlTransaction::Commit() {
    // A failed COMMIT leaves open_ set, so the destructor still rolls back.
    if (!open_ || !SqlExec(db_, "COMMIT"))
        return false;
    open_ = false;
    return true;
}

bool SqlExec(sqlite3* db, const char* sql, std::string* error) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK)
        return true;
    if (error)
        *error = message ? message : sqlite3_errstr(rc);
    // The message was allocated by SQLite and must go back through sqlite3_free, after it has been
    // copied into *error.
    sqlite3_free(message);
    return false;
}

} // namespace Kestro
