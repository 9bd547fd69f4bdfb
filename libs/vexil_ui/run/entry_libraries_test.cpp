// The program's entry (glimmet) starts once for every link a user or script sends, before the
// running agent takes over: it must load no more than the C and C++ runtimes. One object of the
// interface library too many brings in Qt and some two hundred shared libraries with it, which
// costs every hand-off tens of milliseconds.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "vexil_ui/testing/linked_libraries.h"

namespace {

TEST(EntryLibraries, TheEntryLoadsOnlyTheRuntimes) {
  const std::set<std::string> needed = vexil_ui::testing::needed_libraries(VEXIL_GLIMMET_EXE);
  ASSERT_FALSE(needed.empty()) << "cannot read the link line of " << VEXIL_GLIMMET_EXE;
  // The sanitizer build adds its runtimes.
  const std::set<std::string> allowed = {"libc",     "libm",    "libstdc++",
                                         "libgcc_s", "libasan", "libubsan"};
  for (const auto& lib : needed) EXPECT_TRUE(allowed.count(lib)) << lib << " is linked";
}

}  // namespace
