// Runs saved inputs through the fuzz target's function, one file after
// another, as an ordinary program: the inputs the fuzzer found faults with
// stay tested in every build. Exit status 0 when every file was read.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

int main(int argc, char **argv) {
  if (argc < 2) {
    std::cerr << "usage: varnek-compare-replay FILE...\n";
    return 2;
  }
  for (int a = 1; a < argc; ++a) {
    std::ifstream in(argv[a], std::ios::binary);
    if (!in) {
      std::cerr << "varnek-compare-replay: " << argv[a] << ": cannot be opened\n";
      return 2;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    std::vector<std::uint8_t> input(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::cout << "replayed " << argc - 1 << " inputs\n";
  return 0;
}
