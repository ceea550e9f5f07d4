/*
 * Checks the SQLite wrappers for statements, one-off commands and transactions against a database
 * in memory that is new for each test. Statements are bound, stepped and read in turn, and Fresh
 * makes one ready for another run. The failure cases show that errors come back as results.
 */
#include "util/SqlStatement.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using Kestro::SqlExec;
using Kestro::SqlStatement;
using Kestro::SqlTransaction;

class SqlStatementTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        ASSERT_TRUE(SqlExec(db, "CREATE TABLE t (n INTEGER, s TEXT)"));
    }
    void TearDown() override { sqlite3_close(db); }
    // Counts through a statement of its own; -1 means the query failed and cannot be mistaken for
    // an empty table.
    int64_t Rows() {
        SqlStatement q(db, "SELECT COUNT(*) FROM t");
        return q.Step() == SQLITE_ROW ? q.Int(0) : -1;
    }
    sqlite3* db = nullptr;
};

TEST_F(SqlStatementTest, BindsStepsAndReadsColumnsAgainAfterFresh) {
    SqlStatement add(db, "INSERT INTO t (n, s) VALUES (?, ?)");
    ASSERT_TRUE(add);
    // Texts with a zero byte and 64-bit numbers go through whole.
    const std::string zero("a\0b", 3);
    EXPECT_EQ(add.Bind(1, int64_t{1} << 40).Bind(2, zero).Step(), SQLITE_DONE);
    EXPECT_EQ(add.Fresh().Bind(1, 7).Bind(2, std::string("seven")).Step(), SQLITE_DONE);
    // Fresh clears the binds: an unbound parameter is NULL.
    EXPECT_EQ(add.Fresh().Step(), SQLITE_DONE);

    // Sorting by rowid returns the rows in the order they were inserted above.
    SqlStatement q(db, "SELECT n, s FROM t ORDER BY rowid");
    ASSERT_EQ(q.Step(), SQLITE_ROW);
    EXPECT_EQ(q.Int(0), int64_t{1} << 40);
    EXPECT_EQ(q.Text(1), zero);
    ASSERT_EQ(q.Step(), SQLITE_ROW);
    EXPECT_EQ(q.Int(0), 7);
    EXPECT_EQ(q.Text(1), "seven");
    ASSERT_EQ(q.Step(), SQLITE_ROW);
    // The third row holds NULL, which Text reads as an empty string.
    EXPECT_EQ(q.Text(1), "");
    EXPECT_EQ(q.Step(), SQLITE_DONE);
}

TEST_F(SqlStatementTest, AStatementThatDoesNotPrepareIsFalseAndStepsToMisuse) {
    SqlStatement bad(db, "SELECT n FROM nowhere");
    EXPECT_FALSE(bad);
    EXPECT_NE(bad.error().find("nowhere"), std::string::npos) << bad.error();
    // Bind on a statement that failed to prepare still returns it, so a whole chain can be written
    // and only the result of Step checked.
    EXPECT_EQ(bad.Bind(1, 3).Step(), SQLITE_MISUSE);
    std::string error;
    EXPECT_FALSE(SqlExec(db, "NOT SQL", &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(SqlStatementTest, ATransactionRollsBackUnlessCommitted) {
    {
        SqlTransaction tx(db);
        ASSERT_TRUE(tx);
        ASSERT_TRUE(SqlExec(db, "INSERT INTO t VALUES (1, 'x')"));
        // A second one cannot begin inside the first.
        EXPECT_FALSE(SqlTransaction(db));
    }
    // The inner block ended without a Commit, so the destructor of tx rolled the insert back.
    EXPECT_EQ(Rows(), 0);
    {
        SqlTransaction tx(db);
        ASSERT_TRUE(SqlExec(db, "INSERT INTO t VALUES (2, 'y')"));
        EXPECT_TRUE(tx.Commit());
        // The first Commit ended the transaction, so there is nothing left to commit.
        EXPECT_FALSE(tx.Commit());
    }
    // The row is still there after tx is destroyed: no rollback follows a Commit.
    EXPECT_EQ(Rows(), 1);
}

} // namespace
