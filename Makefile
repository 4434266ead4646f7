# Thin wrapper over CMake for machines that have the tools (./build.sh installs them first).
# `make run ARGS="perft 5"` builds and starts the engine; `make test` builds everything and runs
# every test; `make asan` and `make tsan` run the suite under the sanitizers.
# `make pgo` builds the profile-guided engine in build/pgo (see the pgo rule).
# `make install` builds the engine and its library alone and installs them under PREFIX
# (/usr/local), inside DESTDIR when that is set; `make uninstall` (with the same DESTDIR) removes
# what the last install put there; `make package` builds the Debian package of the engine in
# its own build directory, build/package/quenmoor_<stamp>_amd64.deb.
# WERROR=ON turns warnings into errors (CI sets it); JOBS sets the parallelism; LTO=ON adds
# link-time optimisation to any of the builds.
# `make wasm` builds the WebAssembly engine with Emscripten into build/wasm, and the module for
# JavaScript and its npm package beside it (see the wasm rule); `make web-test` runs the
# module's tests in Node, from the package installed in a scratch folder, and the analysis
# page's in Chromium. `make web` builds the analysis page into build/web/page, which
# `node web/server.mjs` serves at localhost:8080.
# `make EXE=<name>` builds the release engine alone and copies it to <name> in this folder, the
# build line of distributed testing frameworks, whose workers then run `<name> bench`.
BUILD_DIR ?= build/release
BUILD_TYPE ?= Release
WERROR ?= OFF
LTO ?= OFF
CONFIGURE = cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DQUENMOOR_WERROR=$(WERROR) \
	-DQUENMOOR_LTO=$(LTO)
PGO_DIR ?= build/pgo
PGO_TRAINING ?= bench
# The profile pays off most when the optimiser can also inline across files.
PGO_LTO ?= ON
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=
CMAKE_EXTRA ?=
EXE ?=

PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all build exe run test asan tsan pgo pgo-pass clean fuzz fuzz-regression install uninstall \
	train-smoke package package-pass wasm web web-test

# Plain `make` builds everything, the tests too; with EXE it builds and copies the engine alone.
ifeq ($(EXE),)
all: build
else
all: exe
endif

build:
	@$(CONFIGURE) -DQUENMOOR_TESTS=ON $(CMAKE_EXTRA) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# A copy rather than a link: the worker may run or delete it after the build folder is gone.
exe:
	@test -n "$(EXE)" || { echo "make exe needs EXE=<name>" >&2; exit 2; }
	@$(CONFIGURE) $(CMAKE_EXTRA) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target quenmoor
	@cp $(BUILD_DIR)/quenmoor "$(EXE)"
	@echo "Built $(EXE)"

# Standard output is the engine's alone, so the build reports its progress on standard error:
# the first build of a clone takes a while, and silence would look like a hang.
run:
	@echo "Building $(BUILD_DIR)/quenmoor" >&2
	@$(CONFIGURE) $(CMAKE_EXTRA) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target quenmoor >&2
	@$(BUILD_DIR)/quenmoor $(ARGS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --no-tests=error

# Sanitizer builds keep the asserts and the debug information (see CMakeLists.txt).
asan:
	@$(MAKE) --no-print-directory test BUILD_DIR=build/asan BUILD_TYPE=RelWithDebInfo \
		CMAKE_EXTRA="-DQUENMOOR_ASAN=ON"

tsan:
	@$(MAKE) --no-print-directory test BUILD_DIR=build/tsan BUILD_TYPE=RelWithDebInfo \
		CMAKE_EXTRA="-DQUENMOOR_TSAN=ON"

# The profile-guided engine, $(PGO_DIR)/quenmoor: an instrumented build runs the training
# command (`bench` unless PGO_TRAINING says otherwise), then the same directory is rebuilt from
# the profile it wrote. The stale profile goes first, as GCC would merge the new one into it.
# It is link-time optimised as well unless PGO_LTO=OFF.
pgo:
	@rm -rf $(PGO_DIR)/profile
	@$(MAKE) --no-print-directory BUILD_DIR=$(PGO_DIR) LTO=$(PGO_LTO) \
		CMAKE_EXTRA="-DQUENMOOR_TESTS=OFF -DQUENMOOR_PGO=GENERATE $(CMAKE_EXTRA)" pgo-pass
	@echo "Training the instrumented engine: $(PGO_TRAINING)"
	@$(PGO_DIR)/quenmoor $(PGO_TRAINING) >/dev/null 2>&1
	@$(MAKE) --no-print-directory BUILD_DIR=$(PGO_DIR) LTO=$(PGO_LTO) \
		CMAKE_EXTRA="-DQUENMOOR_TESTS=OFF -DQUENMOOR_PGO=USE $(CMAKE_EXTRA)" pgo-pass
	@echo "Built $(PGO_DIR)/quenmoor"

pgo-pass:
	@$(CONFIGURE) $(CMAKE_EXTRA) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target quenmoor >/dev/null

# Install needs only the engine, its manual page and the library, and the package only the
# first two, so GoogleTest is not needed. CMake lists every file it installed in
# install_manifest.txt, which uninstall reads.
install:
	@$(CONFIGURE) $(CMAKE_EXTRA) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target quenmoor quenmoor_manual quenmoor_library
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

uninstall:
	@DESTDIR="$(DESTDIR)" cmake -DMANIFEST=$(BUILD_DIR)/install_manifest.txt -P dist/uninstall.cmake

# The package has its own build directory, so that it is a plain Release build whatever the
# other builds are configured with, and without the tests, which CPack would otherwise build.
PACKAGE_DIR ?= build/package

package:
	@$(MAKE) --no-print-directory BUILD_DIR=$(PACKAGE_DIR) BUILD_TYPE=Release \
		CMAKE_EXTRA="-DQUENMOOR_TESTS=OFF -DQUENMOOR_NATIVE=OFF $(CMAKE_EXTRA)" package-pass

package-pass:
	@$(CONFIGURE) $(CMAKE_EXTRA) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target quenmoor quenmoor_manual
	@cd $(BUILD_DIR) && cpack -G DEB

clean:
	rm -rf build

# The WebAssembly engine, $(WASM_DIR)/quenmoor.js with its quenmoor.wasm and the script its
# threads start from, all three kept together: `node --no-experimental-fetch
# $(WASM_DIR)/quenmoor.js bench` runs it. Beside it the module for JavaScript, in
# $(WASM_DIR)/npm: quenmoor.mjs, the worker it starts, and the module it loads (see
# web/module.cmake), which `npm pack` packs into $(WASM_DIR)/quenmoor-<version>.tgz. Emscripten's JavaScript optimiser needs the parser that Debian installs as a
# Node.js module of its own (node-acorn), outside Node's own search.
WASM_DIR ?= build/wasm
WASM_NODE_PATH ?= /usr/share/nodejs
WASM_ENV = NODE_PATH="$(WASM_NODE_PATH)$${NODE_PATH:+:$$NODE_PATH}"

wasm:
	@$(WASM_ENV) emcmake cmake -S . -B $(WASM_DIR) -DCMAKE_BUILD_TYPE=Release \
		-DQUENMOOR_WERROR=$(WERROR) -DQUENMOOR_TESTS=OFF $(CMAKE_EXTRA) >/dev/null
	@$(WASM_ENV) cmake --build $(WASM_DIR) -j $(JOBS) --target quenmoor quenmoor_npm
	@rm -f $(WASM_DIR)/quenmoor-*.tgz
	@cd $(WASM_DIR)/npm && npm pack --silent --pack-destination .. >/dev/null
	@echo "Built $(WASM_DIR)/quenmoor.js, the module for JavaScript in $(WASM_DIR)/npm and its" \
		"npm package $$(cd $(WASM_DIR) && echo quenmoor-*.tgz)"

# The analysis page, built into $(WEB_PAGE_DIR), which `node web/server.mjs` serves with no
# network: `npm ci` installs what web/package-lock.json pins (chessground and chess.js, which the
# page bundles, esbuild, which bundles them, typescript and puppeteer-core for the tests) into
# web/node_modules, the one step that needs the npm registry; web/build_page.mjs then bundles
# the page with its licence notices and prints what each library costs.
WEB_PAGE_DIR ?= build/web/page
WEB_INSTALL = cd web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --silent

# The network's whole pipeline in small: a few thousand self-play positions, a few seconds of
# training, and a search with the network that comes out (tools/train/smoke_test.sh).
train-smoke:
	@$(CONFIGURE) $(CMAKE_EXTRA) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target quenmoor quenmoor-datagen
	@tools/train/smoke_test.sh $(BUILD_DIR)/quenmoor $(BUILD_DIR)/quenmoor-datagen

web:
	@$(WEB_INSTALL)
	@node web/build_page.mjs $(WEB_PAGE_DIR)

# The web tests: the module's in Node (web/tests/module.test.mjs), run in a scratch folder where
# the npm package is installed, beside the native engine (built first), whose answers to bad
# input the module's must be; the server's under hostile requests and the page's own
# modules, in Node; the declarations, compiled by `tsc --strict --noEmit` from a file that uses
# every member and compared with the module's exports at run time; then the page in headless
# Chromium (web/tests/browser.test.mjs), driven by puppeteer-core, which uses the Chromium on
# the PATH (or CHROMIUM) and never downloads one. Its screenshots go to $(WEB_SCREENSHOTS).
WEB_PROGRAM = $(abspath $(BUILD_DIR)/quenmoor)
WEB_SCREENSHOTS ?= build/web

web-test: wasm web
	@$(CONFIGURE) $(CMAKE_EXTRA) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target quenmoor
	@QUENMOOR_PROGRAM=$(WEB_PROGRAM) web/tests/installed_package.sh $(WASM_DIR)/quenmoor-*.tgz
	@node --test web/tests/server.test.mjs web/tests/page/*.test.mjs
	@cd web && node_modules/.bin/tsc -p tests/declarations/tsconfig.json && echo "declarations: tsc --strict passed"
	@QUENMOOR_MODULE=$(WASM_DIR)/npm/quenmoor.mjs node --test web/tests/declarations.test.mjs
	@QUENMOOR_MODULE_FOLDER=$(WASM_DIR)/npm QUENMOOR_PAGE_FOLDER=$(WEB_PAGE_DIR) \
		QUENMOOR_SCREENSHOTS=$(WEB_SCREENSHOTS) node --test web/tests/browser.test.mjs

# Fuzz targets (clang, libFuzzer, ASan and UBSan): `make fuzz` builds them into $(FUZZ_DIR);
# `make fuzz-regression` replays every seed corpus and fuzzes each target for FUZZ_SECONDS.
FUZZ_DIR ?= build/fuzz
FUZZ_SECONDS ?= 30

fuzz:
	@cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ -DQUENMOOR_FUZZ=ON -DQUENMOOR_TESTS=OFF $(CMAKE_EXTRA) >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets

fuzz-regression: fuzz
	@fuzz/run_fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS)
