// The executable's entry. The application shell (tray agent, windows) is not built yet;
// until then the program only names itself.
#include <cstdio>

int main() {
  std::puts("Glimmet: the application shell is not built yet; run scripts/test for the libraries.");
  return 0;
}
