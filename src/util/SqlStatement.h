#pragma once
// The one SQLite statement wrapper of the game's stores: a prepared statement that finalises itself,
// with chained binds, a step and typed columns, and a transaction that rolls back unless committed.
#include <concepts>
#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace Kestro {

class SqlStatement {
public:
    // A statement that failed to prepare is false, keeps SQLite's message in error(), and steps to
    // SQLITE_MISUSE, so a caller checks once where it matters.
    SqlStatement(sqlite3* db, const char* sql);
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    explicit operator bool() const { return s_ != nullptr; }
    const std::string& error() const { return error_; }

    SqlStatement& Bind(int index, const std::string& text);
    template <std::integral T> SqlStatement& Bind(int index, T value) {
        return BindInt64(index, static_cast<std::int64_t>(value));
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();
    // Ready for the next use: a kept statement is reset and its binds cleared before each.
    SqlStatement& Fresh();
    void Reset();

    std::int64_t Int(int column) const;
    std::string Text(int column) const;

private:
    SqlStatement& BindInt64(int index, std::int64_t value);

    sqlite3_stmt* s_ = nullptr;
    std::string error_;
};

// BEGIN IMMEDIATE when made; rolled back when it goes unless Commit succeeded.
class SqlTransaction {
public:
    explicit SqlTransaction(sqlite3* db);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    // False when the transaction could not begin (the database is busy or read-only).
    explicit operator bool() const { return open_; }
    bool Commit();

private:
    sqlite3* db_;
    bool open_ = false;
};

// Runs one or more statements; false (and SQLite's message in *error when given) on a failure.
bool SqlExec(sqlite3* db, const char* sql, std::string* error = nullptr);

} // namespace Kestro
