// The built-in network: the build turns networks/default.qnet into the list of its bytes
// (networks/network.cmake), so that the program needs no file beside it.
#include "eval/network.h"

namespace {

alignas(64) const uint8_t DefaultNetworkFile[] = {
#include "default_network.inc"
};

}  // namespace

std::span<const uint8_t> builtInNetworkFile() { return DefaultNetworkFile; }
