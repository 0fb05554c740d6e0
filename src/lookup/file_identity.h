#pragma once

// What is this file? A file dropped on the main window or named on the
// command line: its extension goes into the extension box (so the ordinary
// lookup shows what it shows), the title tells for two seconds what its
// content is, and a warning says so when the content contradicts the name.

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/content_types.h"
#include "platform/seams.h"

namespace kavrun {

// How much of a file is read to tell its content.
constexpr std::size_t kContentHeadBytes = 8192;

// The text after the name's last dot, or empty when it has none. A name that
// only starts with a dot (".bashrc") has the text after it as its extension,
// as on the desktop the tool's records come from; "name." has none.
Text ExtensionOfName(const Text& fileName);

// What the content says, set against what the name says.
struct ContentVerdict {
    // The content's type: the content rules decide; where they name only a
    // kind that several types share (a zip, plain text, an ELF file), the
    // type the extension names is taken when it is of that kind.
    Text type;
    Text description;
    // True when the content contradicts the extension: see ContentAgrees.
    bool contradictsExtension = false;
    // The description of the extension's class (as the lookup shows it).
    Text extensionDescription;
};

// The content agrees with the extension's type when it is that type, one of
// its ancestors or descendants, or of a family the database does not join by
// inheritance (ELF programs and libraries; Office 97 documents in their OLE
// container; Illustrator files, which are PDF). Any bytes agree with a type
// that is known only by name ("application/octet-stream" is every binary
// type's ancestor), and an empty file agrees with everything.
bool ContentAgrees(ContentTypes& types, const Text& contentType, const Text& extensionType);

ContentVerdict JudgeContent(ContentTypes& types, const Text& extension, std::string_view head);

// "文件内容：" + description + " (" + type + ")".
Text ContentStatusText(const ContentVerdict& verdict);
// The warning of a file whose content contradicts its extension.
Text MismatchWarning(const Text& extension, const ContentVerdict& verdict);

// Shows a status in the title for a while, running `whileShown` meanwhile
// (the editing commands' two-second status).
using TitleStatus =
    std::function<void(const Text& status, const std::function<void()>& whileShown)>;

struct FileIdentityContext {
    TextBox& extensionBox;
    MessageBoxes& messages;
    ContentTypes& types;
    TitleStatus showStatus;
};

// A FIFO, a device, a folder, a missing or an unreadable file gets a warning
// naming it and nothing else happens. Otherwise its extension goes into the
// extension box, the title shows the content for two seconds (then the idle
// title), and a contradicting content gets its warning while it shows.
void IdentifyFile(FileIdentityContext& context, const std::filesystem::path& file);

}  // namespace kavrun
