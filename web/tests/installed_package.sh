#!/bin/sh
# Installs the npm package into a scratch folder as a user would, offline (a package file
# without dependencies needs no registry), checks that its version is the engine's build date,
# and runs the module's tests there against the installed 'quenmoor'.
#
#     web/tests/installed_package.sh build/wasm/quenmoor-<version>.tgz
#
# QUENMOOR_PROGRAM, when set, is passed on to the tests (see module.test.mjs).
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

# The stamp yymmdd of the identification line, as npm's year.month.day without leading zeros.
stamp=$(node --input-type=module -e "
  import { createEngine } from 'quenmoor';
  const engine = await createEngine();
  engine.onLine((line) => {
    console.log(line.split(/ +/)[1]);
    engine.terminate();
  });")
expected=$(echo "$stamp" | sed -n 's/^\([0-9][0-9]\)\([0-9][0-9]\)\([0-9][0-9]\)$/20\1 \2 \3/p' |
  awk '{ print $1 "." $2 + 0 "." $3 + 0 }')
version=$(node -p "require('./node_modules/quenmoor/package.json').version")
echo "installed quenmoor $version (engine stamp $stamp):" $(ls node_modules/quenmoor)
if [ -z "$expected" ] || [ "$version" != "$expected" ]; then
  echo "the package's version $version is not the build stamp's, $expected" >&2
  exit 1
fi
node --test module.test.mjs
