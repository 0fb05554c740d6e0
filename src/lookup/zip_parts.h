#pragma once

// The names of the parts in a zip file's first bytes, to tell an office
// document (a zip that holds the document's parts) from any other zip.

#include <string_view>

namespace kavrun {

enum class PartSearch {
    Found,    // a part whose name starts with the prefix is there
    Absent,   // the zip holds no such part
    Unknown,  // not in the bytes read, which are not the whole zip
};

// Looks for a part whose name starts with `prefix` in a zip file's first
// bytes, `wholeFile` when they are all of it. A zip whose first part is not
// one of an office document's (an Open Packaging part: "[Content_Types].xml",
// "_rels/", "docProps/", "customXml/" or a document folder) holds none.
PartSearch FindZipPart(std::string_view head, bool wholeFile, std::string_view prefix);

}  // namespace kavrun
