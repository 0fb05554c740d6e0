#pragma once

// The content rules ("magic") of the shared-mime-info database, read from the
// `magic` files of the desktop's data folders, so that a match comes with
// its rule's priority: a weak text rule (priority 10 for "%", 30 for "/*")
// is a guess, a signature at priority 50 or more is evidence.

#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

namespace kavrun {

struct MagicMatch {
    std::string type;  // empty when no rule matched
    int priority = 0;
};

class MimeMagic {
  public:
    // The rules of the `magic` files in these folders, the first folder
    // taking precedence (as the desktop's data folders do).
    explicit MimeMagic(const QStringList& mimeFolders);
    // The rules of the desktop's own folders, as the toolkit finds them.
    MimeMagic();

    // The first rule to match in the database's order (highest priority
    // first): the type the content rules give.
    MagicMatch bestMatch(std::string_view head) const;
    // Every type whose rules match, each once, with its best priority, best
    // first.
    std::vector<MagicMatch> allMatches(std::string_view head) const;

  private:
    struct Matchlet {
        int indent = 0;
        std::size_t offset = 0;
        std::size_t range = 1;
        std::string value;
        std::string mask;  // empty: every bit counts
    };
    struct Section {
        int priority = 0;
        std::string type;
        std::vector<Matchlet> matchlets;
    };

    void readFile(const std::string& bytes, std::vector<Section>& into,
                  std::vector<std::string>& cleared);
    static bool matches(const Section& section, std::string_view head);

    std::vector<Section> sections_;
};

}  // namespace kavrun
