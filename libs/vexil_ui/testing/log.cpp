#include "vexil_ui/testing/log.h"

#include <algorithm>

#include "vexil_ui/shell/dlog.h"

namespace vexil_ui::testing {

bool logged(const std::string& message, bool anywhere) {
  const auto crumbs = shell::dlog::breadcrumbs();
  return std::any_of(crumbs.begin(), crumbs.end(), [&](const std::string& c) {
    if (anywhere) return c.find(message) != std::string::npos;
    return c.size() >= message.size() &&
           c.compare(c.size() - message.size(), message.size(), message) == 0;
  });
}

}  // namespace vexil_ui::testing
