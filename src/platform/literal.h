#pragma once

// The program's own texts are written in UTF-8 in the source and used as GBK.

#include "platform/text.h"

namespace kavrun {

Text Gbk(std::string_view utf8);

}  // namespace kavrun
