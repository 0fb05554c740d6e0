#pragma once

// A change's transaction: a transaction of its own (taking the write lock at
// once, so a second copy waits within the busy timeout instead of failing
// half-way), or a savepoint when one is already open. Rolled back unless
// committed.

#include <sqlite3.h>

namespace kavrun::store {

class Transaction {
  public:
    explicit Transaction(sqlite3* db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool begun() const { return begun_; }
    // The SQLite result of the BEGIN; SQLITE_BUSY when another copy held the lock.
    int beginResult() const { return beginResult_; }
    bool commit();

  private:
    void rollback();

    sqlite3* db_;
    bool outermost_ = false;
    bool begun_ = false;
    bool finished_ = false;
    int beginResult_ = SQLITE_OK;
};

}  // namespace kavrun::store
