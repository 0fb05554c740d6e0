#include "lookup/file_identity.h"

#include <algorithm>
#include <utility>

#include "lookup/zip_parts.h"
#include "platform/file_head.h"
#include "platform/literal.h"
#include "platform/text.h"

namespace kavrun {

namespace {

constexpr std::string_view kEmptyContent = "application/x-zerosize";
constexpr std::string_view kUnknownBinary = "application/octet-stream";
constexpr std::string_view kPlainText = "text/plain";

// Below this priority a content rule is a guess (a "%" at the start of a
// line, a "/*"), not a signature.
constexpr int kSignaturePriority = 40;

// Kinships that the MIME database does not state by inheritance: the content
// rules name the container (first), and the name may say what is in it.
constexpr std::pair<std::string_view, std::string_view> kKinships[] = {
    // Every ELF file's content is "executable": programs and libraries alike.
    {"application/x-executable", "application/x-sharedlib"},
    {"application/x-executable", "application/x-pie-executable"},
    {"application/x-sharedlib", "application/x-executable"},
    {"application/x-sharedlib", "application/x-pie-executable"},
    // Office 97 documents are OLE compound files, and only some of their
    // types say so.
    {"application/x-ole-storage", "application/vnd.ms-excel"},
    {"application/x-ole-storage", "application/vnd.ms-powerpoint"},
    {"application/x-ole-storage", "application/vnd.visio"},
    {"application/x-ole-storage", "application/vnd.ms-outlook"},
    {"application/x-ole-storage", "application/vnd.ms-publisher"},
    // Illustrator files are PDF files.
    {"application/pdf", "application/illustrator"},
};

// Formats whose files always start with their signature: bytes without it,
// under such a name, are not that format.
constexpr std::string_view kSignedFormats[] = {
    "image/jpeg",
    "image/png",
    "image/gif",
    "image/webp",
    "image/bmp",
    "image/tiff",
    "application/pdf",
    "application/zip",
    "application/gzip",
    "application/x-bzip",
    "application/x-bzip2",
    "application/x-xz",
    "application/zstd",
    "application/x-7z-compressed",
    "application/vnd.rar",
    "application/x-ms-dos-executable",
    "application/x-java-archive",
    "application/epub+zip",
    "application/vnd.debian.binary-package",
    "application/x-rpm",
    "application/wasm",
    "font/woff",
    "font/woff2",
    "audio/flac",
    "audio/ogg",
    "video/ogg",
    "audio/x-vorbis+ogg",
    "audio/x-flac+ogg",
    "audio/x-speex+ogg",
    "audio/x-opus+ogg",
    "video/x-theora+ogg",
    "video/mp4",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
    "application/vnd.openxmlformats-officedocument.presentationml.presentation",
    "application/vnd.oasis.opendocument.text",
    "application/vnd.oasis.opendocument.spreadsheet",
    "application/vnd.oasis.opendocument.presentation",
};

// Types that say nothing of the content: a backup ("*.bak", "*~") or a
// download in progress ("*.part") holds anything.
constexpr std::string_view kAnyContent[] = {
    "application/x-trash",
    "application/x-partial-download",
    "application/octet-stream",
};

// Text forms that no text file takes by chance.
constexpr std::string_view kUnambiguousTextForms[] = {
    "application/pdf",
};

// Extensions with several common meanings, of which the database knows one:
// modules of Go and Fortran beside tracker music, keys of every kind beside
// presentations, TypeScript modules beside video streams, make's dependency
// files beside D sources, a language's two-letter code beside tracker music
// (a tutorial's "tutor.it"), git's packs beside Java's, and Sun's raster
// images beside CMU's.
constexpr std::string_view kAmbiguousExtensions[] = {
    "mod", "key", "pub", "mts", "d", "it", "s3m", "xm", "cts", "pack", "ras",
};

template <std::size_t N>
bool IsOneOf(const std::string_view (&list)[N], std::string_view value) {
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

bool AreKin(const Text& container, const Text& member) {
    return std::any_of(std::begin(kKinships), std::end(kKinships), [&](const auto& kinship) {
        return kinship.first == container && kinship.second == member;
    });
}

// The folder that an Office Open XML document of this type must hold.
std::string_view OfficeFolderOf(std::string_view type) {
    if (type.starts_with("application/vnd.openxmlformats-officedocument.wordprocessingml") ||
        type.starts_with("application/vnd.ms-word.")) {
        return "word/";
    }
    if (type.starts_with("application/vnd.openxmlformats-officedocument.spreadsheetml") ||
        type.starts_with("application/vnd.ms-excel.")) {
        return "xl/";
    }
    if (type.starts_with("application/vnd.openxmlformats-officedocument.presentationml") ||
        type.starts_with("application/vnd.ms-powerpoint.")) {
        return "ppt/";
    }
    return {};
}

// XML starts with "<", after a byte-order mark and blanks.
bool LooksLikeXml(std::string_view head) {
    if (head.starts_with("\xEF\xBB\xBF")) {
        head.remove_prefix(3);
    }
    const std::size_t first = head.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && head[first] == '<';
}

Text DescriptionOf(ContentTypes& types, const Text& type) {
    const Text description = types.describe(type);
    return description.empty() ? type : description;
}

struct Judge {
    ContentTypes& types;
    std::string_view head;
    bool wholeFile;

    bool isText(const Text& type) const { return types.inherits(type, Text(kPlainText)); }

    // The name's type refines the content's along a true container relation:
    // it is the content's type or a kind of it, in the same way (a script is
    // no kind of ELF program, though its type says "executable"), and a zip
    // called an office document holds that document's parts.
    bool refines(const Text& named, const Text& content) const {
        if (named == content) {
            return true;
        }
        if (content == kUnknownBinary) {
            return false;
        }
        if (AreKin(content, named)) {
            return true;
        }
        if (!types.inherits(named, content) || (isText(named) && !isText(content))) {
            return false;
        }
        const std::string_view folder = OfficeFolderOf(named);
        return folder.empty() || FindZipPart(head, wholeFile, folder) != PartSearch::Absent;
    }
};

Text ProblemText(FileHeadProblem problem, const Text& path) {
    const char* reason = "";
    switch (problem) {
        case FileHeadProblem::Missing:
            reason = "文件不存在。";
            break;
        case FileHeadProblem::Directory:
            reason = "这是一个文件夹，不是文件。";
            break;
        case FileHeadProblem::Fifo:
            reason = "这是一个命名管道（FIFO），不能读取它来识别内容。";
            break;
        case FileHeadProblem::Device:
            reason = "这是一个设备文件，不能读取它来识别内容。";
            break;
        case FileHeadProblem::Socket:
            reason = "这是一个套接字，不能读取它来识别内容。";
            break;
        case FileHeadProblem::Unreadable:
        case FileHeadProblem::None:
            reason = "没有读取权限，或读取出错。";
            break;
    }
    return Gbk("无法识别文件“") + path + Gbk("”：") + Gbk(reason);
}

}  // namespace

Text ExtensionOfName(const Text& fileName) {
    // A dot (0x2E) is never the second byte of a GBK or GB18030 character, so
    // the last dot byte is the last dot character.
    const std::size_t dot = fileName.rfind('.');
    return dot == Text::npos ? Text() : fileName.substr(dot + 1);
}

ContentVerdict JudgeContent(ContentTypes& types, const Text& extension, std::string_view head,
                            bool wholeFile) {
    const Judge judge{types, head, wholeFile};
    const ContentMatch content = types.typeOfContent(head);
    const std::vector<Text> named =
        extension.empty() ? std::vector<Text>() : types.typesOfExtension(extension);
    ContentVerdict verdict;
    verdict.type = content.type;
    const auto finish = [&](const Text& type, Mismatch mismatch) {
        verdict.type = type;
        verdict.mismatch = mismatch;
        verdict.description = DescriptionOf(types, type);
        return verdict;
    };
    if (named.empty() || content.type == kEmptyContent) {
        return finish(content.type, Mismatch::None);
    }
    verdict.extensionDescription = DescriptionOf(types, named.front());
    const Text& name = named.front();

    // The name's type, where it is the content's or refines it; of several,
    // only where a content rule chose among them (a ".ts" file is not a Qt
    // translation because it is text).
    const bool chosenByRule = named.size() == 1 || content.priority > 0;
    for (const Text& type : named) {
        if (chosenByRule && judge.refines(type, content.type)) {
            return finish(type, Mismatch::None);
        }
    }
    const bool contentIsText =
        judge.isText(content.type) ||
        (LooksLikeText(head) && !IsOneOf(kUnambiguousTextForms, content.type));
    const bool nameIsText = judge.isText(name);
    // Two text types never conflict, and the name comes first: a "notes.txt"
    // that starts with "%" is no MATLAB file.
    if (named.size() == 1 && nameIsText && contentIsText) {
        return finish(name, Mismatch::None);
    }
    // The content's type, where it is a kind of the name's (an OpenDocument
    // text called ".zip").
    for (const Text& type : named) {
        if (!IsOneOf(kAnyContent, type) && types.inherits(content.type, type)) {
            return finish(content.type, Mismatch::None);
        }
    }

    const bool signature = content.priority >= kSignaturePriority && !contentIsText;
    const bool ambiguous = IsOneOf(kAmbiguousExtensions, text::lower(extension)) ||
                           std::any_of(named.begin(), named.end(),
                                       [](const Text& type) { return IsOneOf(kAnyContent, type); });

    if (!signature) {
        // No evidence against the name, unless the name is of a format that
        // always shows its signature.
        const bool signedName = std::all_of(named.begin(), named.end(), [](const Text& type) {
            return IsOneOf(kSignedFormats, type);
        });
        if (signedName && !ambiguous) {
            return finish(content.type, Mismatch::NotThatFormat);
        }
        // Without evidence against it the name decides; of several types
        // the name gives, the ones of the content's kind (text or not, XML
        // only when it looks like XML), the registry's class first.
        if (ambiguous) {
            return finish(content.type, Mismatch::None);
        }
        std::vector<Text> candidates;
        for (const Text& type : named) {
            if (judge.isText(type) == contentIsText &&
                (!types.inherits(type, "application/xml") || LooksLikeXml(head))) {
                candidates.push_back(type);
            }
        }
        if (named.size() == 1 || (!candidates.empty() && candidates.front() == name)) {
            return finish(name, Mismatch::None);
        }
        return finish(candidates.size() == 1 ? candidates.front() : content.type, Mismatch::None);
    }
    if (ambiguous) {
        return finish(content.type, Mismatch::None);
    }
    return finish(content.type, named.size() > 1 ? Mismatch::NoneOfItsMeanings : Mismatch::Renamed);
}

Text ContentStatusText(const ContentVerdict& verdict) {
    return Gbk("文件内容：") + verdict.description + " (" + verdict.type + ")";
}

Text MismatchWarning(const Text& extension, const ContentVerdict& verdict) {
    const Text content = verdict.description + " (" + verdict.type + ")";
    switch (verdict.mismatch) {
        case Mismatch::None:
            break;
        case Mismatch::Renamed:
            return Gbk("该文件的扩展名是“") + extension + Gbk("”（") +
                   verdict.extensionDescription + Gbk("），但内容实际上是：") + content +
                   Gbk("。它可能被改过名字，请谨慎打开。");
        case Mismatch::NotThatFormat:
            return Gbk("该文件的扩展名是“") + extension + Gbk("”（") +
                   verdict.extensionDescription +
                   Gbk("），但内容开头没有这种格式必有的标志，并不是这种文件，实际内容是：") +
                   content + Gbk("。它可能已损坏或被改过名字，请谨慎打开。");
        case Mismatch::NoneOfItsMeanings:
            return Gbk("该文件的扩展名“") + extension + Gbk("”有多种含义（如") +
                   verdict.extensionDescription + Gbk("），但内容实际上是：") + content +
                   Gbk("，不是其中任何一种。请谨慎打开。");
    }
    return {};
}

FileJudgement JudgeFile(ContentTypes& types, const std::filesystem::path& file) {
    FileJudgement judgement;
    const FileHead head = ReadFileHead(file, kContentHeadBytes);
    if (head.problem != FileHeadProblem::None) {
        judgement.problem = ProblemText(head.problem, PathForDisplay(file));
        return judgement;
    }
    judgement.extension = ExtensionOfName(PathForDisplay(file.filename()));
    judgement.verdict =
        JudgeContent(types, judgement.extension, head.bytes, head.bytes.size() < kContentHeadBytes);
    return judgement;
}

void IdentifyFile(FileIdentityContext& context, const std::filesystem::path& file) {
    const FileJudgement judgement = JudgeFile(context.types, file);
    if (!judgement.problem.empty()) {
        context.messages.show(MessageKind::Warning, judgement.problem);
        return;
    }
    context.extensionBox.setText(judgement.extension);
    const ContentVerdict& verdict = judgement.verdict;
    context.showStatus(ContentStatusText(verdict), [&] {
        if (verdict.mismatch != Mismatch::None) {
            context.messages.show(MessageKind::Warning,
                                  MismatchWarning(judgement.extension, verdict));
        }
    });
}

}  // namespace kavrun
