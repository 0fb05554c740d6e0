#pragma once

#include "platform/seams.h"

namespace kavrun {

// The desktop clipboard; GBK text goes there as Unicode.
class QtClipboard : public Clipboard {
  public:
    bool setText(const Text& text) override;
};

}  // namespace kavrun
