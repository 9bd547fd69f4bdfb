// The libraries the program is built on, each with its licence and the texts that go with it: the
// copyright file its Debian package ships and the full texts of the common licences it names.
// The data is generated at build time from libraries.tsv and the system's package documentation.
#pragma once

#include <span>
#include <string_view>

namespace vexil_ui::windows::app::about {

struct LicenceText {
  std::string_view title;  // the package ("libqt6core6") or the licence ("LGPL-3")
  std::string_view text;
};

struct Library {
  std::string_view link_name;  // the library's file name up to ".so"; "-" when not linked directly
  std::string_view name;       // as shown
  std::string_view licence;    // SPDX expression
  std::span<const int> texts;  // indices into licence_texts()
};

std::span<const Library> libraries();
std::span<const LicenceText> licence_texts();

}  // namespace vexil_ui::windows::app::about
