#pragma once

// The rules of stored text: what a field of a given width keeps of a value,
// and the index key of a text. Both count bytes of GBK text and never split a
// double-byte character.

#include <cstddef>
#include <string_view>

#include "platform/text.h"

namespace kavrun {

constexpr int kFixedTextType = 10;
constexpr int kExtensionField = 1;
constexpr int kAnnotationField = 2;
constexpr int kExtensionWidth = 50;
constexpr int kAnnotationWidth = 512;

enum IndexFlag : int { IgnoreCase = 1, IgnoreSpaces = 2 };

// The index key of a text: cut to `width` bytes as the storage rule cuts it,
// read up to the first zero byte, half- and full-width blanks dropped, ASCII
// letters upper-cased, the two bytes of a double-byte character kept unchanged.
Text NormaliseKey(std::string_view text, int flags = IgnoreCase | IgnoreSpaces,
                  int width = kExtensionWidth);

// What is stored of a value for a field of `width` bytes: the value up to the
// first zero byte, cut to at most `width` bytes on a character boundary (a
// double-byte character that would be split is left out whole, and so is a
// lead byte that ends the value without its trail byte).
Text StoredValue(std::string_view value, int width);
// The number of bytes StoredValue keeps.
std::size_t StoredLength(std::string_view value, int width);

}  // namespace kavrun
