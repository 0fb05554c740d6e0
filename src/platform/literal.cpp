/*
 * Converts a UTF-8 literal to the program's GBK text by way of a UTF-16 QString.
 */
#include "platform/literal.h"

#include "platform/gbk.h"

namespace kavrun {

Text Gbk(std::string_view utf8) {
    return gbk::fromUnicode(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

}  // namespace kavrun
