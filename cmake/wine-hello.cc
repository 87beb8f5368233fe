// Tried at configure time under each Wine that might run the build's
// programs: a program of the build's own architecture, built with its
// toolchain, that says one word.
#include <cstdio>

int main() { return std::puts("hello") < 0 ? 1 : 0; }
