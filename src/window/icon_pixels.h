#pragma once

#include <cstdint>

namespace kavrun {

// The program's icon, written out at build time (icon_pixels_gen.cpp) from
// the packaged 256 px PNG: width x height pixels, line by line, each a
// premultiplied ARGB value.
struct IconPixels {
    int width;
    int height;
    const std::uint32_t* pixels;
};
extern const IconPixels kIconPixels;

}  // namespace kavrun
