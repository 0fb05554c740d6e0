#pragma once

// One RAII wrapper for prepared SQLite statements. Every statement of the
// store is prepared once; a Use resets it and clears its bindings when the
// caller is done, so it can be run again.

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace kavrun::store {

class Statement {
  public:
    Statement() = default;
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool valid() const { return statement_ != nullptr; }

    // A run of the statement: bind, step, read columns; resets on destruction.
    class Use {
      public:
        explicit Use(Statement& statement) : statement_(statement.statement_) {}
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

        Use& bind(int index, long long value);
        Use& bindBytes(int index, std::string_view bytes);
        // Without a copy: the bytes must stay until the use ends.
        Use& bindBytesInPlace(int index, std::string_view bytes);
        Use& bindText(int index, std::string_view text);
        // SQLITE_ROW, SQLITE_DONE or an error code.
        int step();
        // Steps to the end; true when the statement completed without error.
        bool run();
        long long integer(int column) const;
        std::string bytes(int column) const;
        // Valid until the next step or the end of the use.
        std::string_view view(int column) const;

      private:
        sqlite3_stmt* statement_;
        bool bound_ = true;
    };

    Use use() { return Use(*this); }

  private:
    sqlite3_stmt* statement_ = nullptr;
};

// Runs SQL that takes no parameters and returns no rows; true on success.
bool execute(sqlite3* db, const char* sql);

// Runs SQL that takes no parameters and returns no rows, trying again while
// another connection holds the file, for up to `limitMs`; SQLite's result.
// SQLite answers busy at once, without its busy handler, where waiting inside
// one statement could deadlock: a connection that switches a file's journal
// mode holds a read lock while it asks for the write lock, so two copies that
// switch a new file at the same moment would otherwise fail on each other.
int executeWaitingWhileBusy(sqlite3* db, const char* sql, int limitMs);

}  // namespace kavrun::store
