/*
 * Reads the process's present virtual size from /proc and caps its address space a fixed headroom
 * above that; a separate call prepares the sanitizer options.
 */
#include "support/address_space.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr rlim_t Headroom = rlim_t(256) << 20;

// The current virtual size of this process.
rlim_t currentAddressSpace() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  rlim_t kilobytes = 0;
  while (std::fgets(line, sizeof line, status))
    if (std::strncmp(line, "VmSize:", 7) == 0) kilobytes = std::strtoull(line + 7, nullptr, 10);
  std::fclose(status);
  // The kernel reports kilobytes: "VmSize: 5000 kB" gives 5120000 bytes.
  return kilobytes * 1024;
}

}  // namespace

void allowFailedAllocations() {
  for (const char* name : {"ASAN_OPTIONS", "TSAN_OPTIONS"}) {
    const char* old = std::getenv(name);
    // Options already set stay in front, separated by a colon.
    std::string options = old ? std::string(old) + ":" : std::string();
    setenv(name, (options + "allocator_may_return_null=1").c_str(), 1);
  }
}

void limitAddressSpace() {
  const rlim_t limit = currentAddressSpace() + Headroom;
  // Lowering the hard limit too keeps an unprivileged process from raising it again.
  const rlimit tight{limit, limit};
  setrlimit(RLIMIT_AS, &tight);
}
