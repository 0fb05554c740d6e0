// The store's two SQLite helpers: the prepared statement wrapper and the
// change transaction.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "store/sqlite_statement.h"
#include "store/transaction.h"

namespace kavrun::store {
namespace {

// Each test gets a fresh in-memory database with table t, keyed by the integer k, whose v column
// holds raw bytes; TearDown closes it.
class SqliteHelpersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        ASSERT_TRUE(execute(db_, "CREATE TABLE t(k INTEGER PRIMARY KEY, v BLOB)"));
    }
    void TearDown() override { sqlite3_close(db_); }

    // Gives -1 when the count query yields no row, so a statement that failed is not mistaken for
    // an empty table.
    long long Count() {
        Statement count(db_, "SELECT count(*) FROM t");
        auto use = count.use();
        return use.step() == SQLITE_ROW ? use.integer(0) : -1;
    }

    sqlite3* db_ = nullptr;
};

TEST_F(SqliteHelpersTest, AStatementRunsAgainAfterEachUse) {
    Statement insert(db_, "INSERT INTO t(k, v) VALUES(?1, ?2)");
    ASSERT_TRUE(insert.valid());
    struct Case {
        long long key;
        std::string bytes;
    };
    // The byte strings cover an embedded NUL (its length of 10 given explicitly, since a C string
    // would stop at the NUL), an empty value, and high bytes that are not valid UTF-8.
    const Case cases[] = {{1, "plain"}, {2, std::string("nul\0inside", 10)}, {3, ""}, {4, "\x81\xFF"}};
    for (const Case& c : cases) {
        // One insert statement serves every case, so each use must start from a reset statement
        // with fresh bindings; the key is streamed so a failure names its case.
        EXPECT_TRUE(insert.use().bind(1, c.key).bindBytes(2, c.bytes).run()) << c.key;
    }
    Statement read(db_, "SELECT v, v IS NULL FROM t WHERE k = ?1");
    for (const Case& c : cases) {
        auto use = read.use();
        use.bind(1, c.key);
        ASSERT_EQ(use.step(), SQLITE_ROW) << c.key;
        EXPECT_EQ(use.bytes(0), c.bytes) << c.key;
        EXPECT_EQ(use.integer(1), 0) << "the empty text is a value, not NULL";
    }
    // A use left before its last row resets the statement for the next one.
    Statement all(db_, "SELECT k FROM t ORDER BY k");
    {
        // This use stops after its first row and ends with the scope; the next use must still
        // begin again at key 1.
        auto use = all.use();
        ASSERT_EQ(use.step(), SQLITE_ROW);
    }
    auto again = all.use();
    ASSERT_EQ(again.step(), SQLITE_ROW);
    EXPECT_EQ(again.integer(0), 1);
}

TEST_F(SqliteHelpersTest, BadSqlGivesAnInvalidStatementThatNeverRuns) {
    Statement bad(db_, "SELECT nonsense FROM nowhere");
    EXPECT_FALSE(bad.valid());
    EXPECT_EQ(bad.use().step(), SQLITE_MISUSE);
    EXPECT_FALSE(bad.use().run());
}

TEST_F(SqliteHelpersTest, ATransactionRollsBackUnlessCommitted) {
    {
        // Leaving scope without commit must undo the insert, so the count is 0 afterwards.
        Transaction transaction(db_);
        ASSERT_TRUE(transaction.begun());
        ASSERT_TRUE(execute(db_, "INSERT INTO t(k) VALUES(1)"));
    }
    EXPECT_EQ(Count(), 0);
    {
        Transaction transaction(db_);
        ASSERT_TRUE(execute(db_, "INSERT INTO t(k) VALUES(1)"));
        EXPECT_TRUE(transaction.commit());
    }
    EXPECT_EQ(Count(), 1);
}

TEST_F(SqliteHelpersTest, ANestedTransactionIsASavepointOfTheOuterOne) {
    // The outer transaction stays open across both inner ones, which run as savepoints under it.
    Transaction outer(db_);
    ASSERT_TRUE(execute(db_, "INSERT INTO t(k) VALUES(1)"));
    {
        Transaction inner(db_);
        ASSERT_TRUE(inner.begun());
        ASSERT_TRUE(execute(db_, "INSERT INTO t(k) VALUES(2)"));
    }  // rolled back to the savepoint: the outer insert stays
    EXPECT_EQ(Count(), 1);
    {
        Transaction inner(db_);
        ASSERT_TRUE(execute(db_, "INSERT INTO t(k) VALUES(3)"));
        // Committing the inner one leaves key 3 pending in the outer transaction, so after the
        // outer commit keys 1 and 3 remain: count 2.
        EXPECT_TRUE(inner.commit());
    }
    EXPECT_EQ(sqlite3_get_autocommit(db_), 0) << "the outer transaction is still open";
    EXPECT_TRUE(outer.commit());
    EXPECT_EQ(Count(), 2);
}

TEST_F(SqliteHelpersTest, AFailedCommitRollsBack) {
    // The deferred foreign key lets the orphan child row with p = 42 be inserted now and fail only
    // at commit.
    ASSERT_TRUE(execute(db_,
                        "CREATE TABLE parent(id INTEGER PRIMARY KEY);"
                        "CREATE TABLE child(p REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED);"
                        "PRAGMA foreign_keys = ON;"));
    Transaction transaction(db_);
    ASSERT_TRUE(execute(db_, "INSERT INTO child(p) VALUES(42)"));
    EXPECT_FALSE(transaction.commit());
    // Autocommit back at 1 shows no transaction is left open after the failed commit, and a child
    // count of 0 shows the insert was undone.
    EXPECT_EQ(sqlite3_get_autocommit(db_), 1);
    Statement count(db_, "SELECT count(*) FROM child");
    auto use = count.use();
    ASSERT_EQ(use.step(), SQLITE_ROW);
    EXPECT_EQ(use.integer(0), 0);
}

}  // namespace
}  // namespace kavrun::store
