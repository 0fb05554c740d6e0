#pragma once

#include <QString>

namespace kavrun {

// A caption as a screen reader should say it: "打开(&D)..." is "打开", without
// the access key (which assistive tools announce on their own) or the dots.
QString SpokenCaption(QString caption);

}  // namespace kavrun
