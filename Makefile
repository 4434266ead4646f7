# Thin wrapper over CMake for machines that have the tools (./build.sh installs them first).
# `make run ARGS="perft 5"` builds and starts the engine; `make test` builds everything and runs
# every test; `make asan` and `make tsan` run the suite under the sanitizers.
# WERROR=ON turns warnings into errors (CI sets it); JOBS sets the parallelism.
BUILD_DIR ?= build/release
BUILD_TYPE ?= Release
WERROR ?= OFF
CONFIGURE = cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DQUENMOOR_WERROR=$(WERROR)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=
CMAKE_EXTRA ?=

.PHONY: all build run test asan tsan clean

all: build

build:
	@$(CONFIGURE) -DQUENMOOR_TESTS=ON $(CMAKE_EXTRA) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run:
	@$(CONFIGURE) $(CMAKE_EXTRA) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target quenmoor >/dev/null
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

clean:
	rm -rf build
