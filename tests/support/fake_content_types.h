#pragma once

// A MIME database made of tables: the content type of each file head, the
// types of each extension, each type's parents and descriptions.

#include <map>
#include <string>
#include <vector>

#include "platform/content_types.h"

namespace kavrun::testing {

class FakeContentTypes : public ContentTypes {
  public:
    std::map<std::string, Text> contentOf;  // head → type; other bytes: octet-stream
    std::map<Text, int> priorities;         // a type's rule priority; 50 when not given
    std::map<Text, std::vector<Text>> extensionTypes;
    std::map<Text, std::vector<Text>> parents;
    std::map<Text, Text> descriptions;

    ContentMatch typeOfContent(std::string_view head) override {
        if (head.empty()) {
            return {"application/x-zerosize", 0};
        }
        const auto found = contentOf.find(std::string(head));
        if (found == contentOf.end()) {
            return {"application/octet-stream", 0};
        }
        const auto priority = priorities.find(found->second);
        return {found->second, priority == priorities.end() ? 50 : priority->second};
    }
    std::vector<Text> typesOfExtension(const Text& extension) override {
        const auto found = extensionTypes.find(extension);
        return found == extensionTypes.end() ? std::vector<Text>() : found->second;
    }
    bool inherits(const Text& type, const Text& ancestor) override {
        if (type == ancestor) {
            return true;
        }
        const auto found = parents.find(type);
        if (found != parents.end()) {
            for (const Text& parent : found->second) {
                if (inherits(parent, ancestor)) {
                    return true;
                }
            }
        }
        // As the desktop's database: every type but the unknown one derives
        // from it.
        return ancestor == "application/octet-stream";
    }
    Text describe(const Text& type) override {
        const auto found = descriptions.find(type);
        return found == descriptions.end() ? Text() : found->second;
    }
};

}  // namespace kavrun::testing
