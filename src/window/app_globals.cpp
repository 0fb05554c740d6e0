/*
 * Holds the single AppGlobals behind a function-local static pointer: AllocateGlobals replaces it,
 * ReleaseGlobals destroys it, and Globals gives null outside that span.
 */
#include "window/app_globals.h"

namespace kavrun {

namespace {
std::unique_ptr<AppGlobals>& Records() {
    static std::unique_ptr<AppGlobals> records;
    return records;
}
}  // namespace

void AllocateGlobals() {
    Records() = std::make_unique<AppGlobals>();
}

void ReleaseGlobals() {
    Records().reset();
}

AppGlobals* Globals() {
    return Records().get();
}

}  // namespace kavrun
