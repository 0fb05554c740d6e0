#include "store/number_blocks.h"

#include <algorithm>

namespace kavrun::store {

namespace {

constexpr char kCountSql[] = "SELECT coalesce(sum(live), 0) FROM enx.number_blocks";

// Records of the blocks before the id's own, plus those of its block up to
// it; nothing counted when the record is not there.
constexpr char kNumberOfSql[] =
    "SELECT (SELECT coalesce(sum(live), 0) FROM enx.number_blocks WHERE block < (?1 >> 8)) "
    "+ (SELECT count(*) FROM main.records WHERE id >= ((?1 >> 8) << 8) AND id <= ?1) "
    "FROM main.records WHERE id = ?1";

// The block where the running count reaches the number, then the record at
// the remaining offset inside it; one statement, so one snapshot.
constexpr char kIdOfSql[] =
    "WITH running AS (SELECT block, live, sum(live) OVER (ORDER BY block) AS upto "
    "                 FROM enx.number_blocks), "
    "     target AS (SELECT block, ?1 - (upto - live) - 1 AS offset FROM running "
    "                WHERE upto >= ?1 ORDER BY block LIMIT 1) "
    "SELECT r.id FROM target, main.records AS r WHERE r.id >= (target.block << 8) "
    "ORDER BY r.id LIMIT 1 OFFSET (SELECT offset FROM target)";

constexpr char kRecountSql[] =
    "INSERT OR REPLACE INTO enx.number_blocks(block, live) "
    "SELECT ?1, count(*) FROM main.records WHERE id >= (?1 << 8) AND id < ((?1 + 1) << 8)";
constexpr char kDropEmptySql[] = "DELETE FROM enx.number_blocks WHERE block = ?1 AND live = 0";

}  // namespace

bool NumberBlocks::prepare() {
    if (count_.valid()) {
        return true;
    }
    count_ = Statement(db_, kCountSql);
    numberOf_ = Statement(db_, kNumberOfSql);
    idOf_ = Statement(db_, kIdOfSql);
    recount_ = Statement(db_, kRecountSql);
    dropEmpty_ = Statement(db_, kDropEmptySql);
    if (!count_.valid() || !numberOf_.valid() || !idOf_.valid() || !recount_.valid() ||
        !dropEmpty_.valid()) {
        reset();
        return false;
    }
    return true;
}

void NumberBlocks::reset() {
    count_ = {};
    numberOf_ = {};
    idOf_ = {};
    recount_ = {};
    dropEmpty_ = {};
}

std::optional<long long> NumberBlocks::count() {
    if (!prepare()) {
        return std::nullopt;
    }
    auto use = count_.use();
    if (use.step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return use.integer(0);
}

std::optional<long long> NumberBlocks::numberOf(long long id) {
    if (!prepare()) {
        return std::nullopt;
    }
    auto use = numberOf_.use();
    use.bind(1, id);
    if (use.step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return use.integer(0);
}

std::optional<long long> NumberBlocks::idOf(long long number) {
    if (number < 1 || !prepare()) {
        return std::nullopt;
    }
    auto use = idOf_.use();
    use.bind(1, number);
    if (use.step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return use.integer(0);
}

bool NumberBlocks::recount() {
    if (touched_.empty()) {
        return true;
    }
    if (!prepare()) {
        return false;
    }
    std::sort(touched_.begin(), touched_.end());
    touched_.erase(std::unique(touched_.begin(), touched_.end()), touched_.end());
    for (const long long block : touched_) {
        if (!recount_.use().bind(1, block).run() || !dropEmpty_.use().bind(1, block).run()) {
            return false;
        }
    }
    touched_.clear();
    return true;
}

}  // namespace kavrun::store
