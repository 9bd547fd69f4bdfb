// The tray agent: the whole program with its Qt user interface, started by the entry (main.cpp)
// once it knows that no other instance runs.
#include "vexil_ui/run/run.h"
#include "vexil_ui/run/shell_hooks.h"

int main(int argc, char** argv) {
  return vexil_ui::run::run(argc, argv, vexil_ui::run::shell_hooks());
}
