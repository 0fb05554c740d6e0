#pragma once

#include "platform/seams.h"

namespace kavrun {

// Message boxes on Qt: caption "信息：", no owner, modal to the program,
// standard buttons in Chinese with Alt+Y and Alt+N.
class QtMessageBoxes : public MessageBoxes {
  public:
    MessageAnswer show(MessageKind kind, const Text& message) override;
};

}  // namespace kavrun
