#include "lookup/file_identity.h"

#include <algorithm>
#include <utility>

#include "platform/file_head.h"
#include "platform/literal.h"

namespace kavrun {

namespace {

constexpr std::string_view kEmptyContent = "application/x-zerosize";
constexpr std::string_view kUnknownBinary = "application/octet-stream";

// Kinships that the MIME database does not state by inheritance: the content
// rules name the container (first), and the name may say what is in it.
constexpr std::pair<std::string_view, std::string_view> kKinships[] = {
    // Every ELF file's content is "executable": programs and libraries alike.
    {"application/x-executable", "application/x-sharedlib"},
    {"application/x-executable", "application/x-pie-executable"},
    // Office 97 documents are OLE compound files, and only some of their
    // types say so.
    {"application/x-ole-storage", "application/vnd.ms-excel"},
    {"application/x-ole-storage", "application/vnd.ms-powerpoint"},
    {"application/x-ole-storage", "application/vnd.visio"},
    {"application/x-ole-storage", "application/vnd.ms-outlook"},
    // Illustrator files are PDF files.
    {"application/pdf", "application/illustrator"},
};

bool AreKin(const Text& container, const Text& member) {
    return std::any_of(std::begin(kKinships), std::end(kKinships), [&](const auto& kinship) {
        return kinship.first == container && kinship.second == member;
    });
}

Text DescriptionOf(ContentTypes& types, const Text& type) {
    const Text description = types.describe(type);
    return description.empty() ? type : description;
}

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

bool ContentAgrees(ContentTypes& types, const Text& contentType, const Text& extensionType) {
    return contentType == kEmptyContent || types.inherits(contentType, extensionType) ||
           types.inherits(extensionType, contentType) || AreKin(contentType, extensionType);
}

ContentVerdict JudgeContent(ContentTypes& types, const Text& extension, std::string_view head) {
    ContentVerdict verdict;
    const Text content = types.typeOfContent(head);
    const std::vector<Text> named =
        extension.empty() ? std::vector<Text>() : types.typesOfExtension(extension);
    verdict.type = content;
    // The name picks among the kinds of file the content can be; it never
    // makes bytes that no rule recognises, or no bytes, into anything.
    if (content != kEmptyContent && content != kUnknownBinary) {
        for (const Text& type : named) {
            if (types.inherits(type, content) || AreKin(content, type)) {
                verdict.type = type;
                break;
            }
        }
    }
    verdict.description = DescriptionOf(types, verdict.type);
    if (!named.empty()) {
        verdict.extensionDescription = DescriptionOf(types, named.front());
        verdict.contradictsExtension =
            std::none_of(named.begin(), named.end(),
                         [&](const Text& type) { return ContentAgrees(types, content, type); });
    }
    return verdict;
}

Text ContentStatusText(const ContentVerdict& verdict) {
    return Gbk("文件内容：") + verdict.description + " (" + verdict.type + ")";
}

Text MismatchWarning(const Text& extension, const ContentVerdict& verdict) {
    return Gbk("该文件的扩展名是“") + extension + Gbk("”（") + verdict.extensionDescription +
           Gbk("），但内容实际上是：") + verdict.description + " (" + verdict.type +
           Gbk(")。它可能被改过名字，请谨慎打开。");
}

void IdentifyFile(FileIdentityContext& context, const std::filesystem::path& file) {
    const FileHead head = ReadFileHead(file, kContentHeadBytes);
    if (head.problem != FileHeadProblem::None) {
        context.messages.show(MessageKind::Warning,
                              ProblemText(head.problem, PathForDisplay(file)));
        return;
    }
    const Text extension = ExtensionOfName(PathForDisplay(file.filename()));
    context.extensionBox.setText(extension);
    const ContentVerdict verdict = JudgeContent(context.types, extension, head.bytes);
    context.showStatus(ContentStatusText(verdict), [&] {
        if (verdict.contradictsExtension) {
            context.messages.show(MessageKind::Warning, MismatchWarning(extension, verdict));
        }
    });
}

}  // namespace kavrun
