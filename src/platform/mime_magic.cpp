/*
 * Parses the binary shared-mime-info magic files found in each data folder and matches a file's
 * first bytes against their rules. The constructor reads the folders in the order given, drops
 * sections whose type an earlier folder cleared with __NOMAGIC__, and stable-sorts all sections by
 * descending priority. Each section holds a flat list of rules whose indent gives nesting.
 * MatchLevel walks that list recursively, and bestMatch and allMatches scan the sorted sections.
 */
#include "platform/mime_magic.h"

#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace kavrun {

namespace {

// The length is given explicitly because the literal contains a zero byte, which would otherwise
// end the view.
constexpr std::string_view kMagicHeader("MIME-Magic\0\n", 12);
constexpr std::string_view kNoMagic = "__NOMAGIC__\n";

// Reads decimal digits starting at `at` and leaves `at` just after them; it returns false when
// there is not even one digit.
bool ReadNumber(const std::string& bytes, std::size_t& at, std::size_t& number) {
    const std::size_t start = at;
    number = 0;
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') {
        number = number * 10 + static_cast<std::size_t>(bytes[at] - '0');
        ++at;
    }
    return at > start;
}

void SkipLine(const std::string& bytes, std::size_t& at) {
    const std::size_t newline = bytes.find('\n', at);
    at = newline == std::string::npos ? bytes.size() : newline + 1;
}

// On a little-endian machine a "host" value is stored big-endian in the file.
void SwapGroups(std::string& bytes, std::size_t wordSize) {
    // For example, with wordSize 2 the bytes 12 34 56 78 become 34 12 78 56; a trailing partial
    // group is left as it is.
    if (wordSize <= 1 || std::endian::native == std::endian::big) {
        return;
    }
    for (std::size_t at = 0; at + wordSize <= bytes.size(); at += wordSize) {
        std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + wordSize));
    }
}

}  // namespace

MimeMagic::MimeMagic()
    : MimeMagic([] {
          QStringList folders;
          for (const QString& file : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                               QStringLiteral("mime/magic"))) {
              // Dropping the six characters "/magic" leaves the folder; the other constructor
              // appends "/magic" again.
              folders.append(file.chopped(6));
          }
          return folders;
      }()) {}

MimeMagic::MimeMagic(const QStringList& mimeFolders) {
    std::vector<std::string> cleared;
    for (const QString& folder : mimeFolders) {
        QFile file(folder + QStringLiteral("/magic"));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        std::vector<Section> sections;
        std::vector<std::string> clearedHere;
        readFile(file.readAll().toStdString(), sections, clearedHere);
        for (Section& section : sections) {
            // A type cleared in an earlier folder keeps this folder's sections out, while this
            // file's own clears affect only the folders after it.
            if (std::find(cleared.begin(), cleared.end(), section.type) == cleared.end()) {
                sections_.push_back(std::move(section));
            }
        }
        cleared.insert(cleared.end(), clearedHere.begin(), clearedHere.end());
    }
    // The sort is stable, so among equal priorities the folder and file order is kept.
    std::stable_sort(sections_.begin(), sections_.end(),
                     [](const Section& a, const Section& b) { return a.priority > b.priority; });
}

void MimeMagic::readFile(const std::string& bytes, std::vector<Section>& into,
                         std::vector<std::string>& cleared) {
    if (bytes.compare(0, kMagicHeader.size(), kMagicHeader) != 0) {
        return;
    }
    std::size_t at = kMagicHeader.size();
    while (at < bytes.size()) {
        // A section header has the form [priority:type] followed by a newline. A missing "]\n" or
        // colon, or a colon after it, ends parsing of the file.
        if (bytes[at] == '[') {
            const std::size_t close = bytes.find("]\n", at);
            const std::size_t colon = bytes.find(':', at);
            if (close == std::string::npos || colon == std::string::npos || colon > close) {
                return;
            }
            Section section;
            section.priority = std::atoi(bytes.substr(at + 1, colon - at - 1).c_str());
            section.type = bytes.substr(colon + 1, close - colon - 1);
            into.push_back(std::move(section));
            at = close + 2;
            continue;
        }
        // A rule line that comes before any section cannot be placed, so the rest of the file is
        // dropped.
        if (into.empty()) {
            return;
        }
        Matchlet matchlet;
        std::size_t number = 0;
        if (ReadNumber(bytes, at, number)) {
            matchlet.indent = static_cast<int>(number);
        }
        // A rule line has the form [indent]>offset=; a line without the > offset = part is skipped
        // whole.
        if (at >= bytes.size() || bytes[at] != '>' || !ReadNumber(bytes, ++at, number) ||
            at >= bytes.size() || bytes[at] != '=') {
            SkipLine(bytes, at);
            continue;
        }
        matchlet.offset = number;
        ++at;
        if (bytes.compare(at, kNoMagic.size(), kNoMagic) == 0) {
            cleared.push_back(into.back().type);
            at += kNoMagic.size();
            continue;
        }
        // The value length takes two bytes, high byte first, so 00 04 means four bytes. A file
        // that is cut short stops parsing.
        if (at + 2 > bytes.size()) {
            return;
        }
        const std::size_t length = static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]))
                                       << 8 |
                                   static_cast<unsigned char>(bytes[at + 1]);
        at += 2;
        if (at + length > bytes.size()) {
            return;
        }
        matchlet.value = bytes.substr(at, length);
        at += length;
        std::size_t wordSize = 1;
        bool understood = true;
        // The optional suffixes are &mask (as long as the value), ~word size and +range.
        // ReadNumber stores the last two itself. Any other mark, or a mask that is too short,
        // drops the whole line.
        while (at < bytes.size() && bytes[at] != '\n') {
            const char mark = bytes[at];
            if (mark == '&' && at + 1 + length <= bytes.size()) {
                matchlet.mask = bytes.substr(at + 1, length);
                at += 1 + length;
            } else if (mark == '~' && ReadNumber(bytes, ++at, wordSize)) {
            } else if (mark == '+' && ReadNumber(bytes, ++at, matchlet.range)) {
            } else {
                understood = false;
                break;
            }
        }
        SkipLine(bytes, at);
        if (!understood) {
            continue;
        }
        SwapGroups(matchlet.value, wordSize);
        SwapGroups(matchlet.mask, wordSize);
        // A missing or zero range means the value must start exactly at the offset.
        matchlet.range = std::max<std::size_t>(matchlet.range, 1);
        into.back().matchlets.push_back(std::move(matchlet));
    }
}

namespace {

template <typename Matchlet>
bool MatchOne(const Matchlet& rule, std::string_view head) {
    const std::size_t length = rule.value.size();
    // An empty value, or an offset at or past the end of the head, never matches.
    if (length == 0 || rule.offset >= head.size()) {
        return false;
    }
    // For example, offset 0, range 3, a two-byte value and a 10-byte head give last = 2 and a
    // 4-byte window, so the value may start at 0, 1 or 2.
    const std::size_t last = std::min(rule.offset + rule.range - 1, head.size() - 1);
    if (rule.mask.empty()) {
        const std::string_view window =
            head.substr(rule.offset, std::min(head.size(), last + length) - rule.offset);
        return window.find(rule.value) != std::string_view::npos;
    }
    for (std::size_t start = rule.offset; start <= last && start + length <= head.size(); ++start) {
        bool same = true;
        for (std::size_t i = 0; i < length && same; ++i) {
            // Only the bits set in the mask have to agree.
            same = ((head[start + i] ^ rule.value[i]) & rule.mask[i]) == 0;
        }
        if (same) {
            return true;
        }
    }
    return false;
}

// A rule matches when it matches and, if it has rules under it, one of them
// does too; `at` moves past the rules of this level and the ones under them.
template <typename Matchlet>
bool MatchLevel(const std::vector<Matchlet>& rules, std::size_t& at, int level,
                std::string_view head) {
    // Deeper rules met here belong to a rule that failed, and they are stepped over.
    while (at < rules.size() && rules[at].indent >= level) {
        const Matchlet& rule = rules[at++];
        if (rule.indent != level || !MatchOne(rule, head)) {
            continue;
        }
        const bool hasChildren = at < rules.size() && rules[at].indent > level;
        // If no child matches, `at` has already moved past the children, and the next sibling is
        // tried. For example, with indents 0, 1, 1, 0 and neither 1 matching, the second 0 is
        // tested.
        if (!hasChildren || MatchLevel(rules, at, level + 1, head)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool MimeMagic::matches(const Section& section, std::string_view head) {
    std::size_t at = 0;
    return MatchLevel(section.matchlets, at, 0, head);
}

MagicMatch MimeMagic::bestMatch(std::string_view head) const {
    for (const Section& section : sections_) {
        // sections_ is sorted by descending priority, so the first hit is the strongest.
        if (matches(section, head)) {
            return {section.type, section.priority};
        }
    }
    return {};
}

std::vector<MagicMatch> MimeMagic::allMatches(std::string_view head) const {
    std::vector<MagicMatch> found;
    for (const Section& section : sections_) {
        // A type with several sections is listed once, with the priority of its first matching
        // section.
        const bool known = std::any_of(found.begin(), found.end(), [&](const MagicMatch& match) {
            return match.type == section.type;
        });
        if (!known && matches(section, head)) {
            found.push_back({section.type, section.priority});
        }
    }
    return found;
}

}  // namespace kavrun
