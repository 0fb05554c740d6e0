/*
 * Answers record-number questions from per-block live counts in enx.number_blocks rather than by
 * scanning main.records; a block is the ids sharing the same value after a shift by 8. The
 * statements are prepared lazily on first use and dropped together by reset, so after the index
 * tables are made anew the next call prepares them again. apply folds the noted changes into the
 * counts with one upsert per block.
 */
#include "store/number_blocks.h"

#include <algorithm>

namespace kavrun::store {

namespace {

// coalesce makes an empty table count 0 instead of NULL.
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

// Upsert: a block seen for the first time gets a row holding the change, and a known block has the
// change added to its live count.
constexpr char kAddSql[] =
    "INSERT INTO enx.number_blocks(block, live) VALUES(?1, ?2) "
    "ON CONFLICT(block) DO UPDATE SET live = live + excluded.live";
// Blocks left at zero or below are deleted, so the table holds only blocks that have records.
constexpr char kDropEmptySql[] = "DELETE FROM enx.number_blocks WHERE block = ?1 AND live <= 0";

}  // namespace

bool NumberBlocks::prepare() {
    // count_ stands for all five, since they are set together and reset together.
    if (count_.valid()) {
        return true;
    }
    count_ = Statement(db_, kCountSql);
    numberOf_ = Statement(db_, kNumberOfSql);
    idOf_ = Statement(db_, kIdOfSql);
    add_ = Statement(db_, kAddSql);
    dropEmpty_ = Statement(db_, kDropEmptySql);
    if (!count_.valid() || !numberOf_.valid() || !idOf_.valid() || !add_.valid() ||
        !dropEmpty_.valid()) {
        // The statements that did prepare are dropped too, so the next call tries all five again.
        reset();
        return false;
    }
    return true;
}

void NumberBlocks::reset() {
    count_ = {};
    numberOf_ = {};
    idOf_ = {};
    add_ = {};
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

// Example: id 600 is in block 2 (600 >> 8), so its number is the live counts of blocks 0 and 1
// plus the records with ids 512 to 600; a gone id yields no row, hence nothing.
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

// Example: live counts 3 and 5 in blocks 0 and 1, number 5: block 1 is the first whose running
// total, 8, reaches 5, and the offset 5 - 3 - 1 = 1 picks the second id from 256 on.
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

bool NumberBlocks::apply() {
    if (notes_.empty()) {
        return true;
    }
    if (!prepare()) {
        return false;
    }
    // noted only merges into the last note, so one block can have several notes; sorting brings
    // them together and the loop sums each run.
    std::sort(notes_.begin(), notes_.end(),
              [](const Note& a, const Note& b) { return a.block < b.block; });
    for (std::size_t i = 0; i < notes_.size();) {
        const long long block = notes_[i].block;
        long long change = 0;
        for (; i < notes_.size() && notes_[i].block == block; ++i) {
            change += notes_[i].change;
        }
        // Adds and removes that cancel within a block write nothing.
        if (change == 0) {
            continue;
        }
        if (!add_.use().bind(1, block).bind(2, change).run() ||
            (change < 0 && !dropEmpty_.use().bind(1, block).run())) {
            return false;
        }
    }
    // Cleared only when every block was written; on failure the notes stay until forgetNotes drops
    // them.
    notes_.clear();
    return true;
}

}  // namespace kavrun::store
