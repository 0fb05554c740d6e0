#include "platform/mime_content_types.h"

#include <algorithm>

#include "platform/gbk.h"

namespace kavrun {

namespace {

QString TypeName(const Text& type) {
    return QString::fromLatin1(type.data(), static_cast<qsizetype>(type.size()));
}

}  // namespace

Text MimeContentTypes::typeOfContent(std::string_view head) {
    const QMimeType type = database_.mimeTypeForData(
        QByteArray::fromRawData(head.data(), static_cast<qsizetype>(head.size())));
    return type.name().toStdString();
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
