// The tray agent: the whole program with its Qt user interface, started by the entry (main.cpp)
// once it knows that no other instance runs.
#include <malloc.h>

#include "vexil_ui/run/run.h"
#include "vexil_ui/run/shell_hooks.h"

int main(int argc, char** argv) {
  // Pictures of hundreds of megabytes come and go. glibc would raise its mapping threshold to
  // the size of the largest block freed, after which every buffer below 32 MB (stills, thumbnails,
  // PNG rows) lands in heaps that stay resident once freed. A fixed threshold keeps blocks of a
  // megabyte and more in mappings of their own, which go back to the system when freed.
  ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
  return vexil_ui::run::run(argc, argv, vexil_ui::run::shell_hooks());
}
