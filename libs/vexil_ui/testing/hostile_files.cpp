#include "vexil_ui/testing/hostile_files.h"

#include <gtest/gtest.h>

#include "vexil_app/shot_package/zip_archive.h"

namespace vexil_ui::testing::hostile {

namespace {

void be16(std::string& b, uint32_t v) { b += {char(v >> 8), char(v)}; }
void be32(std::string& b, uint32_t v) {
  for (int s : {24, 16, 8, 0}) b.push_back(static_cast<char>(v >> s));
}
void le16(std::string& b, uint32_t v) { b += {char(v), char(v >> 8)}; }

}  // namespace

std::string truncated_jpeg() {
  std::string jpeg("\xff\xd8\xff\xc0", 4);
  be16(jpeg, 11);
  jpeg.push_back(8);
  be16(jpeg, 16000);
  be16(jpeg, 16000);
  jpeg += std::string("\x01\x01\x11\x00", 4);
  jpeg.resize(5900, '\x55');
  return jpeg;
}

std::string gif_with_a_huge_frame() {
  std::string gif("GIF89a", 6);
  le16(gif, 1);
  le16(gif, 1);
  gif += std::string("\x80\0\0\0\0\0\xff\xff\xff,", 10);
  for (int i = 0; i < 2; ++i) le16(gif, 0);
  for (int i = 0; i < 2; ++i) le16(gif, 65535);
  gif += std::string("\0\x02", 2);
  gif.resize(64 << 10, '\0');
  return gif;
}

std::string tiff_with_an_eight_byte_entry() {
  std::string tiff("II*\0\x08\0\0\0\x02\0", 10);
  for (uint16_t tag : {256, 257})
    tiff += std::string{char(tag & 0xff), char(tag >> 8), 16, 0, 1, 0, 0, 0, '\xa0', '\x86', 1, 0};
  return tiff;
}

std::string png_header(uint32_t w, uint32_t h) {
  std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  be32(b, w);
  be32(b, h);
  b += std::string("\x08\x06\0\0\0", 5);
  return b;
}

std::string tiny_package() {
  vexil_app::shot_package::ZipArchiveWriter zip;
  EXPECT_TRUE(zip.add("project.json", R"({"meta":{"canvas":[16384,16384]},"background":{}})").ok());
  EXPECT_TRUE(zip.add("background.png", png_header(16384, 16384) + std::string(64, '\0')).ok());
  const auto bytes = zip.finish().value();
  return {bytes.begin(), bytes.end()};
}

}  // namespace vexil_ui::testing::hostile
