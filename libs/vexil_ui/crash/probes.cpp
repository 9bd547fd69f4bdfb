// What a report says about the machine, read once by init(): /etc/os-release, uname, /proc/cpuinfo,
// sysconf and the locale variables.
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "vexil_core/fs.h"
#include "vexil_core/utf8.h"
#include "vexil_ui/crash/internal.h"

namespace vexil_ui::crash::internal {

namespace {

// The value of `key` in a file of `key<sep>value` lines, trimmed and unquoted.
std::string field_of(std::string_view text, std::string_view key, char sep) {
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    size_t at = line.find(sep);
    if (at == std::string_view::npos || vexil_core::utf8::trim(line.substr(0, at)) != key) continue;
    std::string_view value = vexil_core::utf8::trim(line.substr(at + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    if (!value.empty()) return std::string(value);
  }
  return "unknown";
}

std::string file_field(const char* path, std::string_view key, char sep) {
  // A few lines of the system's; a longer file is not read.
  auto text = vexil_core::fs::read_file(path, 64 * 1024);
  return text.ok() ? field_of(*text, key, sep) : "unknown";
}

}  // namespace

SystemFacts probe_system() {
  SystemFacts facts;
  facts.os_version = file_field("/etc/os-release", "PRETTY_NAME", '=');
  struct utsname name {};
  if (::uname(&name) == 0) facts.arch = name.machine;
  facts.cpu = file_field("/proc/cpuinfo", "model name", ':');
  long pages = ::sysconf(_SC_PHYS_PAGES);
  long page_size = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && page_size > 0)
    facts.memory_bytes = static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v == nullptr || *v == '\0') continue;
    std::string tag(v);
    tag = tag.substr(0, tag.find_first_of(".@"));
    for (char& c : tag)
      if (c == '_') c = '-';
    if (!tag.empty() && tag != "C" && tag != "POSIX") facts.locale = tag;
    break;
  }
  return facts;
}

}  // namespace vexil_ui::crash::internal
