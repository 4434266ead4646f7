#!/bin/sh
# Builds Quenmoor from a fresh clone, first installing the tools that are missing.
#
#   ./build.sh run [ARGS...]   build the engine and start it; with ARGS, run them as one
#                              command line and exit (./build.sh run perft 5)
#   ./build.sh test            build everything and run every test
#   ./build.sh asan | tsan     the same suite under AddressSanitizer+UBSan or ThreadSanitizer
#   ./build.sh pgo             the profile-guided engine, build/pgo/quenmoor (trained on bench)
#   ./build.sh fuzz            the fuzz targets (clang, libFuzzer): replay their corpora and fuzz
#                              each for FUZZ_SECONDS (30)
#
# The tools are Debian's make, cmake, g++, (for the tests) libgtest-dev and (for fuzzing) clang. As root they are
# installed with apt-get; otherwise the script prints the one line that installs them and stops.
# Once they are there, all the work is make's: see the Makefile for JOBS and the rest.
set -eu
cd "$(dirname "$0")"

usage() {
  echo "usage: $0 run [engine arguments...] | test | asan | tsan | pgo | fuzz" >&2
  exit 2
}

[ $# -ge 1 ] || usage
target=$1
shift
case $target in
  run) ;;
  test | asan | tsan | pgo | fuzz) [ $# -eq 0 ] || usage ;;
  *) usage ;;
esac

have() { command -v "$1" >/dev/null 2>&1; }

missing=
have make || missing="$missing make"
have cmake || missing="$missing cmake"
have c++ || have g++ || have clang++ || missing="$missing g++"
case $target in
  test | asan | tsan)
    if [ ! -f /usr/include/gtest/gtest.h ] && [ ! -f /usr/local/include/gtest/gtest.h ]; then
      missing="$missing libgtest-dev"
    fi
    ;;
  fuzz)
    have clang++ || missing="$missing clang"
    # libFuzzer lives in clang's runtime package, which clang only recommends.
    ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
      missing="$missing libclang-rt-dev"
    ;;
esac

if [ -n "$missing" ]; then
  if [ "$(id -u)" -eq 0 ] && have apt-get; then
    echo "Installing the build tools:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    # shellcheck disable=SC2086  # one word per package
    apt-get install -y --no-install-recommends $missing
  else
    echo "Building Quenmoor needs these packages, which are not installed:$missing" >&2
    echo "Install them with this line, then run $0 $target again:" >&2
    echo "" >&2
    echo "    sudo apt-get install$missing" >&2
    exit 1
  fi
fi

if [ "$target" = run ]; then
  exec make --no-print-directory run ARGS="$*"
fi
if [ "$target" = fuzz ]; then
  exec make --no-print-directory fuzz-regression
fi
exec make --no-print-directory "$target"
