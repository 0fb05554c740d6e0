/*
 * Wraps a prepared SQLite statement so that it is prepared once and run many times. A Statement
 * owns the handle and finalises it; each Use borrows the handle for one run of binding, stepping
 * and reading columns, then resets it and clears its bindings when destroyed. A failed bind is
 * remembered so that the run refuses to step. Two helpers run SQL without parameters, one of them
 * retrying while the file is busy.
 */
#include "store/sqlite_statement.h"

#include <chrono>
#include <utility>

namespace kavrun::store {

Statement::Statement(sqlite3* db, std::string_view sql) {
    // Persistent preparation marks the statement for long reuse. On failure the handle is
    // finalised and left null, so valid() is false and every Use of it refuses to step.
    if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &statement_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
    }
}

Statement::~Statement() {
    sqlite3_finalize(statement_);
}

Statement::Statement(Statement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(statement_);
        statement_ = std::exchange(other.statement_, nullptr);
    }
    return *this;
}

Statement::Use::~Use() {
    if (statement_ != nullptr) {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
}

Statement::Use& Statement::Use::bind(int index, long long value) {
    if (statement_ != nullptr && sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) {
        bound_ = false;
    }
    return *this;
}

Statement::Use& Statement::Use::bindBytes(int index, std::string_view bytes) {
    // A zero-length blob, not NULL, so that the empty text is a value.
    if (statement_ != nullptr &&
        sqlite3_bind_blob64(statement_, index, bytes.empty() ? "" : bytes.data(), bytes.size(),
                            SQLITE_TRANSIENT) != SQLITE_OK) {
        bound_ = false;
    }
    return *this;
}

Statement::Use& Statement::Use::bindBytesInPlace(int index, std::string_view bytes) {
    // With SQLITE_STATIC, SQLite keeps the pointer instead of copying the bytes.
    if (statement_ != nullptr &&
        sqlite3_bind_blob64(statement_, index, bytes.empty() ? "" : bytes.data(), bytes.size(),
                            SQLITE_STATIC) != SQLITE_OK) {
        bound_ = false;
    }
    return *this;
}

Statement::Use& Statement::Use::bindText(int index, std::string_view text) {
    if (statement_ != nullptr && sqlite3_bind_text64(statement_, index, text.data(), text.size(),
                                                     SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK) {
        bound_ = false;
    }
    return *this;
}

int Statement::Use::step() {
    if (statement_ == nullptr || !bound_) {
        // A failed bind makes every step report misuse, so the statement never runs with a missing
        // parameter.
        return SQLITE_MISUSE;
    }
    return sqlite3_step(statement_);
}

bool Statement::Use::run() {
    int result = step();
    while (result == SQLITE_ROW) {
        result = sqlite3_step(statement_);
    }
    return result == SQLITE_DONE;
}

long long Statement::Use::integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

std::string Statement::Use::bytes(int column) const {
    return std::string(view(column));
}

std::string_view Statement::Use::view(int column) const {
    const void* data = sqlite3_column_blob(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    // A NULL column and an empty blob both read as an empty view.
    if (data == nullptr || size <= 0) {
        return {};
    }
    return std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

bool execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

int executeWaitingWhileBusy(sqlite3* db, const char* sql, int limitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        const int result = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        // Only busy is retried, every 5 ms until the deadline. Any other result, success included,
        // returns at once, and once time is up the last busy result is returned.
        if (result != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline) {
            return result;
        }
        sqlite3_sleep(5);
    }
}

}  // namespace kavrun::store
