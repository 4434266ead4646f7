// Writes the placeholder network to a file:
//
//     build/release/tests/write_placeholder_network networks/default.qnet
//
// The placeholder is the same on every machine (tests/support/network_files.h), so writing it
// again gives the same bytes.
#include <cstdio>
#include <fstream>
#include <vector>

#include "support/network_files.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <file to write>\n", argv[0]);
    return 2;
  }
  const std::vector<uint8_t> bytes = quenmoor_test::networkFileBytes(
      *quenmoor_test::placeholderNetwork());
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  file.close();
  if (!file) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("wrote %s, %zu bytes\n", argv[1], bytes.size());
  return 0;
}
