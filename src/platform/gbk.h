#pragma once

// Conversion between the program's GBK byte strings and Unicode, used only
// where text crosses into a widget, the clipboard, the MIME database or a file
// name. Every GBK string (code page 936, 0x80 included) round-trips; every
// character outside GBK is written in a four-byte form (GB18030's where it has
// one) and reads back as itself; bytes that do not decode, and a lone
// surrogate, show as U+FFFD. The scheme is described in gbk_tables.h. Both
// directions are pure functions of their input: nothing carries over from
// one text to the next, and they may run on any thread.

#include <QString>

#include "platform/text.h"

namespace kavrun::gbk {

QString toUnicode(std::string_view bytes);
Text fromUnicode(const QString& text);

// True for a character code page 936 writes in one or two bytes.
bool isInCodePage936(char32_t character);

}  // namespace kavrun::gbk
