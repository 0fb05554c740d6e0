#pragma once

// How the bytes of a file loaded into the text input dialog become text.

#include <string_view>

#include "platform/text.h"

namespace kavrun {

// The bytes up to the first zero byte, read as UTF-8 or as GBK:
// - a file that starts with the UTF-8 byte order mark is UTF-8 (bytes that
//   are not show as U+FFFD);
// - otherwise it is UTF-8 when all of it is valid UTF-8 and it holds a
//   character from U+0800 up that code page 936 has (outside its private-use
//   area): every Chinese character and Chinese punctuation mark is one;
// - anything else is GBK, as the program saves it.
// Why a text the program saved stays GBK: UTF-8 writes a character from
// U+0800 up in three or four bytes, the first E0..F4 and the next 80..BF.
// Read as GBK, what comes before it in valid UTF-8 (ASCII, and two-byte
// sequences C2..DF 80..BF) pairs up the same way, so that first byte is a
// lead byte and makes a double-byte character E080..F4BF with the next one.
// A GBK text can thus be read as UTF-8 only if it holds one of those 1 344
// characters (less common ones of rows E0..F4) and all its bytes also happen
// to form valid UTF-8; every other text the program saves loads back as it was.
// The price: a UTF-8 file without such a character (only accented Latin
// letters, say, or only emoji) reads as GBK.
Text DecodeLoadedText(std::string_view bytes);

}  // namespace kavrun
