#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexil_ui/run/run.h"

namespace {

using vexil_ui::run::url_arguments;

std::vector<std::string> urls_of(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return url_arguments(static_cast<int>(argv.size()), argv.data());
}

TEST(StartupTest, UrlArgumentsAreQueuedInOrderAndOthersIgnored) {
  EXPECT_EQ(urls_of({"glimmet", "glimmet:x", "GLIMMET:x", "file:///a", "/a.png",
                     "vexil:", "quorrel://open", "--verbose"}),
            (std::vector<std::string>{"glimmet:x", "file:///a", "vexil:", "quorrel://open"}));
  EXPECT_TRUE(urls_of({"glimmet"}).empty());
  // The program name is never a URL; text that is not UTF-8 is kept, for the hand-off to refuse
  // with its reason.
  EXPECT_EQ(urls_of({"glimmet:self", "file:///\xff", "file:///ok"}),
            (std::vector<std::string>{"file:///\xff", "file:///ok"}));
  // Blanks and controls in front of a link leave it a link, passed on as it came.
  EXPECT_EQ(urls_of({"glimmet", "\nglimmet://pin", " \tfile:///a", "\x1bglimmet://x",
                     "\x7f\rvexil:", "\n/a.png", "\n"}),
            (std::vector<std::string>{"\nglimmet://pin", " \tfile:///a", "\x1bglimmet://x",
                                      "\x7f\rvexil:"}));
}

}  // namespace
