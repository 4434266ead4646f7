#!/bin/sh
# Installs the npm package into a scratch folder as a user would, offline (a package file
# without dependencies needs no registry), and runs the module's tests there against the
# installed 'quenmoor'.
#
#     web/tests/installed_package.sh build/wasm/quenmoor-<version>.tgz
#
# QUENMOOR_PROGRAM, the native program the module is compared with, is passed on to the tests
# (see module.test.mjs).
set -eu
[ $# -eq 1 ] && [ -f "$1" ] || { echo "usage: $0 <the package's .tgz>" >&2; exit 2; }
package=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
tests=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$tests/module.test.mjs" "$scratch/"
cd "$scratch"
printf '{ "name": "quenmoor-user", "private": true }\n' > package.json
npm install --offline --no-audit --no-fund --silent "$package"

version=$(node -p "require('./node_modules/quenmoor/package.json').version")
echo "installed quenmoor $version:" $(ls node_modules/quenmoor)
QUENMOOR_BENCH_SIGNATURES=$tests/../../dist/bench_signatures node --test module.test.mjs
