#include "platform/mime_content_types.h"

#include <algorithm>

#include "platform/gbk.h"

namespace kavrun {

namespace {

QString TypeName(const Text& type) {
    return QString::fromLatin1(type.data(), static_cast<qsizetype>(type.size()));
}

// The shared-mime-info documents' advice for telling text from binary data.
constexpr std::size_t kTextProbeBytes = 128;

bool IsPlainCharacter(unsigned char byte) {
    return byte >= 0x20 || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f';
}

// ASCII text in UTF-16 without a byte-order mark: the high byte of every
// character zero, the low one a plain character.
bool LooksLikeUtf16WithoutMark(std::string_view head) {
    const std::size_t length =
        std::min<std::size_t>(head.size(), kTextProbeBytes) & ~std::size_t{1};
    if (length < 4) {
        return false;
    }
    for (const std::size_t high : {std::size_t{0}, std::size_t{1}}) {
        bool all = true;
        for (std::size_t at = 0; at < length && all; at += 2) {
            const auto low = static_cast<unsigned char>(head[at + 1 - high]);
            all = head[at + high] == '\0' && low != 0 && low < 0x80 && IsPlainCharacter(low);
        }
        if (all) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool LooksLikeText(std::string_view head) {
    if (head.starts_with("\xEF\xBB\xBF") || head.starts_with("\xFF\xFE") ||
        head.starts_with("\xFE\xFF")) {
        return true;
    }
    const std::string_view probe = head.substr(0, kTextProbeBytes);
    if (std::all_of(probe.begin(), probe.end(),
                    [](char byte) { return IsPlainCharacter(static_cast<unsigned char>(byte)); })) {
        return true;
    }
    return LooksLikeUtf16WithoutMark(head);
}

ContentMatch MimeContentTypes::typeOfContent(std::string_view head) {
    if (head.empty()) {
        return {"application/x-zerosize", 0};
    }
    if (!magic_) {
        magic_.emplace();
    }
    MagicMatch match = magic_->bestMatch(head);
    if (!match.type.empty()) {
        // The magic files may name a type by an alias; the name the database
        // gives it is the one the names' globs give.
        const QMimeType type = database_.mimeTypeForName(QString::fromStdString(match.type));
        return {type.isValid() ? type.name().toStdString() : match.type, match.priority};
    }
    return {LooksLikeText(head) ? "text/plain" : "application/octet-stream", 0};
}

std::vector<Text> MimeContentTypes::typesOfExtension(const Text& extension) {
    const Text registryClass = registry_.defaultValue("." + extension);
    if (registryClass.empty()) {
        return {};
    }
    std::vector<Text> types{registryClass};
    // The registry picks one of the equally strong globs; a file of that
    // extension may be any of them.
    const QString fileName = QStringLiteral("x.") + gbk::toUnicode(text::lower(extension));
    for (const QMimeType& type : database_.mimeTypesForFileName(fileName)) {
        if (!type.isValid() || type.isDefault()) {
            continue;
        }
        const Text name = type.name().toStdString();
        if (std::find(types.begin(), types.end(), name) == types.end()) {
            types.push_back(name);
        }
    }
    return types;
}

bool MimeContentTypes::inherits(const Text& type, const Text& ancestor) {
    const QMimeType mime = database_.mimeTypeForName(TypeName(type));
    return mime.isValid() && mime.inherits(TypeName(ancestor));
}

Text MimeContentTypes::describe(const Text& type) {
    // Unlike the registry, which has no class for the default type, this
    // describes every type, "application/octet-stream" included.
    return DescribeMimeType(database_.mimeTypeForName(TypeName(type)));
}

}  // namespace kavrun
