#pragma once

#include "platform/text.h"

namespace kavrun {

// True for an absolute http or https address with a host: the only kind the
// program hands to a browser.
bool IsWebAddress(const Text& address);

}  // namespace kavrun
