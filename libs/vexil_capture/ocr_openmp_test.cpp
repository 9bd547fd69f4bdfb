#include "vexil_capture/ocr_openmp.h"

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

// The GNU runtime's entry points as this library defines them.
extern "C" {
void GOMP_parallel(void (*fn)(void*), void* data, unsigned num_threads, unsigned flags);
void GOMP_parallel_sections(void (*fn)(void*), void* data, unsigned num_threads, unsigned count,
                            unsigned flags);
unsigned GOMP_sections_next();
void GOMP_sections_end_nowait();
}

namespace vexil_capture::ocr_openmp {
namespace {

// The undefined GOMP_* symbols of an ELF shared object's dynamic symbol table: the runtime entry
// points it calls.
std::set<std::string> gomp_imports(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  std::set<std::string> out;
  if (bytes.size() < sizeof(Elf64_Ehdr)) return out;
  Elf64_Ehdr eh;
  std::memcpy(&eh, bytes.data(), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64)
    return out;
  auto section = [&](size_t i) {
    Elf64_Shdr sh;
    std::memcpy(&sh, bytes.data() + eh.e_shoff + i * eh.e_shentsize, sizeof sh);
    return sh;
  };
  for (size_t i = 0; i < eh.e_shnum; ++i) {
    const Elf64_Shdr symtab = section(i);
    if (symtab.sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr strtab = section(symtab.sh_link);
    for (size_t off = 0; off + sizeof(Elf64_Sym) <= symtab.sh_size; off += sizeof(Elf64_Sym)) {
      Elf64_Sym sym;
      std::memcpy(&sym, bytes.data() + symtab.sh_offset + off, sizeof sym);
      const std::string name = bytes.data() + strtab.sh_offset + sym.st_name;
      if (sym.st_shndx == SHN_UNDEF && name.rfind("GOMP_", 0) == 0) out.insert(name);
    }
  }
  return out;
}

// The program handles only the entry points below; a Tesseract that calls another one (a
// `sections` construct of its own, a `for` loop scheduled by the runtime, a barrier) would mix
// regions run in place with the runtime's bookkeeping. This holds the loaded library to them.
TEST(OcrOpenmp, TesseractCallsOnlyTheRuntimeEntriesRunInPlace) {
  void* api = dlsym(RTLD_DEFAULT, "TessBaseAPICreate");
  ASSERT_NE(api, nullptr) << "libtesseract is not loaded";
  Dl_info info{};
  ASSERT_NE(dladdr(api, &info), 0);
  ASSERT_NE(info.dli_fname, nullptr);
  EXPECT_EQ(gomp_imports(info.dli_fname),
            (std::set<std::string>{"GOMP_parallel", "GOMP_parallel_sections", "GOMP_sections_next",
                                   "GOMP_sections_end_nowait"}))
      << info.dli_fname;
}

// The section numbers the bodies below were handed, in order.
struct Seen {
  std::vector<unsigned> outer;
  std::vector<unsigned> inner;
};
Seen* g_seen = nullptr;

void inner_sections(void*) {
  for (unsigned i = GOMP_sections_next(); i != 0; i = GOMP_sections_next())
    g_seen->inner.push_back(i);
  GOMP_sections_end_nowait();
}

// A plain region inside a section, with a `parallel sections` region of its own.
void plain_region(void*) { GOMP_parallel_sections(inner_sections, nullptr, 0, 2, 0); }

void outer_sections(void*) {
  for (unsigned i = GOMP_sections_next(); i != 0; i = GOMP_sections_next()) {
    g_seen->outer.push_back(i);
    if (i == 2) GOMP_parallel(plain_region, nullptr, 0, 0);
  }
  GOMP_sections_end_nowait();
}

// On a serial thread every region runs in place, and regions nested in a section neither take
// nor lose the outer region's sections.
TEST(OcrOpenmp, NestedRegionsRunInPlaceAndHandOutEachSectionOnce) {
  Seen seen;
  g_seen = &seen;
  std::thread([] {
    const SerialScope alone;
    const uint64_t before = regions_run_in_place();
    GOMP_parallel_sections(outer_sections, nullptr, 0, 3, 0);
    EXPECT_EQ(regions_run_in_place() - before, 3u);
  }).join();
  g_seen = nullptr;
  EXPECT_EQ(seen.outer, (std::vector<unsigned>{1, 2, 3}));
  EXPECT_EQ(seen.inner, (std::vector<unsigned>{1, 2}));
}

// The runtime's settings, through its public functions.
struct Omp {
  int (*max_threads)() = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "omp_get_max_threads"));
  void (*set_threads)(int) = reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT,
                                                                   "omp_set_num_threads"));
  int (*max_levels)() = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT,
                                                          "omp_get_max_active_levels"));
};

// A scope makes the thread's own teams teams of one and gives its setting back; scopes nest; a
// thread made serial for good stays so; no other thread's teams change, nor the process-wide
// limit of active levels (which no thread can set for itself alone).
TEST(OcrOpenmp, SerialScopesAndThreadsChangeOnlyTheirOwnTeams) {
  const Omp omp;
  ASSERT_NE(omp.max_threads, nullptr) << "Tesseract's OpenMP runtime is not in the process";
  ASSERT_NE(omp.set_threads, nullptr);
  ASSERT_NE(omp.max_levels, nullptr);
  const int levels = omp.max_levels();
  const int threads = omp.max_threads();  // what a thread that set nothing gets
  std::thread([&] {
    omp.set_threads(3);
    {
      const SerialScope outer;
      EXPECT_EQ(omp.max_threads(), 1);
      {
        const SerialScope inner;
        EXPECT_EQ(omp.max_threads(), 1);
      }
      EXPECT_EQ(omp.max_threads(), 1) << "the inner scope gave back the outer one's setting";
      EXPECT_EQ(omp.max_levels(), levels);
      std::thread([&] {
        EXPECT_EQ(omp.max_threads(), threads) << "another thread's teams changed";
      }).join();
    }
    EXPECT_EQ(omp.max_threads(), 3);
  }).join();
  std::thread([&] {
    omp.set_threads(4);
    serial_for_good();
    EXPECT_EQ(omp.max_threads(), 1);
  }).join();
  EXPECT_EQ(omp.max_levels(), levels);
}

}  // namespace
}  // namespace vexil_capture::ocr_openmp
