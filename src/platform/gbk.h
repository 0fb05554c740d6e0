#pragma once

// Conversion between the program's GBK byte strings and Unicode, used only
// where text crosses into a widget, the clipboard, the MIME database or a file
// name. Every GBK string (code page 936, 0x80 included) round-trips; a
// character outside GBK is written in GB18030's four-byte form and read back;
// bytes that do not decode show as U+FFFD.

#include <QString>

#include "platform/text.h"

namespace kavrun::gbk {

QString toUnicode(std::string_view bytes);
Text fromUnicode(const QString& text);

}  // namespace kavrun::gbk
