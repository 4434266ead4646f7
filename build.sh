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
#   ./build.sh install         build the engine alone and install it under PREFIX (/usr/local),
#                              inside DESTDIR when that is set; ./build.sh uninstall removes it
#   ./build.sh package         the Debian package, build/package/quenmoor_<stamp>_amd64.deb
#   ./build.sh wasm            the WebAssembly engine, build/wasm/quenmoor.js (run with node),
#                              the module for JavaScript beside it, build/wasm/npm, and its npm
#                              package, build/wasm/quenmoor-<version>.tgz
#   ./build.sh train-smoke     the network's pipeline in small: self-play data, a few seconds of
#                              training (Debian's python3-torch), a search with the result
#   ./build.sh web-test        the wasm build, then the module's tests in Node, from the package
#                              installed in a scratch folder, and the analysis page's test in
#                              headless Chromium
#
# The tools are Debian's make, cmake, g++, (for the tests) libgtest-dev, (for fuzzing) clang,
# (for the package) dpkg-dev and file, and (for WebAssembly) emscripten, which brings Node.js,
# and npm, and (for the analysis page's test) chromium.
# As root they are installed with apt-get; otherwise the script prints the one line that
# installs them and stops. The tests also drive the engine through polyglot, CI checks the
# package's manual page with groff and links programs with the installed library through
# pkg-config: as root these are installed with the rest; without them that test or check is
# skipped (or, for pkg-config, done with the paths written out).
# Once they are there, all the work is make's: see the Makefile for JOBS and the rest.
set -eu
cd "$(dirname "$0")"

usage() {
  echo "usage: $0 run [engine arguments...] | test | asan | tsan | pgo | fuzz | install | uninstall | package | wasm | web-test | train-smoke" >&2
  exit 2
}

[ $# -ge 1 ] || usage
target=$1
shift
case $target in
  run) ;;
  test | asan | tsan | pgo | fuzz | install | uninstall | package | wasm | web-test | train-smoke)
    [ $# -eq 0 ] || usage ;;
  *) usage ;;
esac

have() { command -v "$1" >/dev/null 2>&1; }

missing=
# Installed along with the missing tools when the script can, but not worth stopping for.
optional=
have make || missing="$missing make"
have cmake || missing="$missing cmake"
have c++ || have g++ || have clang++ || missing="$missing g++"
case $target in
  test | asan | tsan)
    if [ ! -f /usr/include/gtest/gtest.h ] && [ ! -f /usr/local/include/gtest/gtest.h ]; then
      missing="$missing libgtest-dev"
    fi
    # Debian's polyglot lives in /usr/games, which root's PATH often leaves out.
    have polyglot || [ -x /usr/games/polyglot ] || optional="$optional polyglot"
    ;;
  package)
    # CPack finds the package's dependencies with dpkg-shlibdeps, and the programs with file.
    have dpkg-shlibdeps || missing="$missing dpkg-dev"
    have file || missing="$missing file"
    # CI checks the manual page with groff.
    have groff || optional="$optional groff-base"
    ;;
  install)
    # CI builds programs against the installed library through its pkg-config file.
    have pkg-config || optional="$optional pkg-config"
    ;;
  fuzz)
    have clang++ || missing="$missing clang"
    # libFuzzer lives in clang's runtime package, which clang only recommends.
    ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
      missing="$missing libclang-rt-dev"
    ;;
  train-smoke)
    # The trainer runs on Debian's PyTorch, which only the system's own Python imports.
    /usr/bin/python3 -c "import torch" >/dev/null 2>&1 || missing="$missing python3-torch"
    ;;
  wasm | web-test)
    # Debian's emscripten depends on nodejs, which runs its tools and the engine it builds;
    # npm packs the module for JavaScript.
    have em++ || missing="$missing emscripten"
    have npm || missing="$missing npm"
    # The analysis page's test runs in Debian's Chromium, or the one CHROMIUM names.
    if [ "$target" = web-test ] && [ -z "${CHROMIUM:-}" ]; then
      have chromium || have chromium-browser || missing="$missing chromium"
    fi
    ;;
esac

if [ "$(id -u)" -eq 0 ] && have apt-get; then
  can_install=yes
else
  can_install=
fi
export DEBIAN_FRONTEND=noninteractive

# What the installing says goes to standard error: the standard output of "run" is the
# engine's alone.
if [ -n "$missing" ]; then
  if [ -n "$can_install" ]; then
    echo "Installing the build tools:$missing$optional" >&2
    apt-get update >&2
    # shellcheck disable=SC2086  # one word per package
    apt-get install -y --no-install-recommends $missing $optional >&2
  else
    echo "Building Quenmoor needs these packages, which are not installed:$missing" >&2
    echo "Install them with this line, as root or with sudo in front, then run $0 $target again:" >&2
    echo "" >&2
    echo "    apt-get install$missing" >&2
    exit 1
  fi
elif [ -n "$optional" ] && [ -n "$can_install" ]; then
  # Only the optional tools are missing: the build goes on without them if they cannot be had.
  echo "Installing:$optional" >&2
  # shellcheck disable=SC2086  # one word per package
  { apt-get update && apt-get install -y --no-install-recommends $optional; } >&2 ||
    echo "Could not install$optional; going on without" >&2
fi

if [ "$target" = run ]; then
  exec make --no-print-directory run ARGS="$*"
fi
if [ "$target" = fuzz ]; then
  exec make --no-print-directory fuzz-regression
fi
exec make --no-print-directory "$target"
