#pragma once

#include "platform/text.h"

namespace kavrun {

// The last encyclopedia answer and the extension text it belongs to.
struct EncyclopediaCache {
    Text link;
    Text text;
    Text keyword;
};

}  // namespace kavrun
