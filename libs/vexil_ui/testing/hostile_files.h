// Hand-made files that lie about the size of their pictures, for the tests that hand them to the
// program: each claims far more pixels than its bytes could hold.
#pragma once

#include <cstdint>
#include <string>

namespace vexil_ui::testing::hostile {

// A JPEG whose header says 16000 x 16000, cut after 5.9 KB.
std::string truncated_jpeg();
// A GIF of a 1 x 1 screen whose frame is 65535 x 65535.
std::string gif_with_a_huge_frame();
// A classic (not Big) TIFF whose last entry is an 8-byte type.
std::string tiff_with_an_eight_byte_entry();
// The signature and header of a PNG of `w` x `h`, 8-bit RGBA, and nothing more.
std::string png_header(uint32_t w, uint32_t h);
// A package of a few hundred bytes whose background claims 16384 x 16384.
std::string tiny_package();

}  // namespace vexil_ui::testing::hostile
