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

// How the content stands against the name.
enum class Mismatch {
    None,
    // The content carries another format's signature, which the name's type
    // cannot be: the file may have been renamed.
    Renamed,
    // The name is of a format that always starts with its signature, and the
    // content does not.
    NotThatFormat,
    // The extension names several types in the database, and the content
    // carries a signature of none of them.
    NoneOfItsMeanings,
};

// What the content says, set against what the name says.
struct ContentVerdict {
    // The file's type, in the shared-mime-info order: the name's type,
    // unless the content is strong evidence of another kind of file; where
    // the content rules name only a container (a zip, an OLE file, an ELF
    // file) the name says what it holds, if it can.
    Text type;
    Text description;
    Mismatch mismatch = Mismatch::None;
    // The description of the extension's class (as the lookup shows it).
    Text extensionDescription;
};

// `wholeFile` when `head` holds the whole file (a zip's directory is then
// among the bytes).
ContentVerdict JudgeContent(ContentTypes& types, const Text& extension, std::string_view head,
                            bool wholeFile = false);

// "文件内容：" + description + " (" + type + ")".
Text ContentStatusText(const ContentVerdict& verdict);
// The warning of a file whose content contradicts its extension; empty when
// it does not.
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

// The first bytes of a file read as the window reads them and judged; a
// file that cannot be read has `problem` set to a message naming it.
struct FileJudgement {
    Text problem;
    Text extension;
    ContentVerdict verdict;
};
FileJudgement JudgeFile(ContentTypes& types, const std::filesystem::path& file);

// A FIFO, a device, a folder, a missing or an unreadable file gets a warning
// naming it and nothing else happens. Otherwise its extension goes into the
// extension box, the title shows the content for two seconds (then the idle
// title), and a contradicting content gets its warning while it shows.
void IdentifyFile(FileIdentityContext& context, const std::filesystem::path& file);

}  // namespace kavrun
