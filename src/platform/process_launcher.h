#pragma once

#include <string>
#include <vector>

#include "platform/text.h"

namespace kavrun {

// Starts a program with its arguments, each handed over as it is (never
// through a shell); does not wait for it to end.
class ProcessLauncher {
  public:
    virtual ~ProcessLauncher() = default;
    // True when the process started.
    virtual bool start(const std::string& program, const std::vector<Text>& arguments) = 0;
};

class QtProcessLauncher : public ProcessLauncher {
  public:
    bool start(const std::string& program, const std::vector<Text>& arguments) override;
};

}  // namespace kavrun
