# Thin wrapper over CMake.  `make run ARGS="perft 5"` builds and starts the engine;
# `make test` builds everything and runs every test.
BUILD_DIR ?= build/release
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=
CMAKE_EXTRA ?=

.PHONY: all build run test asan tsan clean fuzz fuzz-regression

all: build

build:
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DQUENMOOR_TESTS=ON $(CMAKE_EXTRA) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run:
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_EXTRA) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target quenmoor >/dev/null
	@$(BUILD_DIR)/quenmoor $(ARGS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --no-tests=error

asan:
	@$(MAKE) --no-print-directory test BUILD_DIR=build/asan CMAKE_EXTRA="-DQUENMOOR_ASAN=ON"

tsan:
	@$(MAKE) --no-print-directory test BUILD_DIR=build/tsan CMAKE_EXTRA="-DQUENMOOR_TSAN=ON"

clean:
	rm -rf build

# Fuzz targets (clang, libFuzzer, ASan and UBSan): `make fuzz` builds them into $(FUZZ_DIR);
# `make fuzz-regression` replays every seed corpus and fuzzes each target for FUZZ_SECONDS.
FUZZ_DIR ?= build/fuzz
FUZZ_SECONDS ?= 30

fuzz:
	@cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ -DQUENMOOR_FUZZ=ON -DQUENMOOR_TESTS=OFF $(CMAKE_EXTRA) >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets

fuzz-regression: fuzz
	@fuzz/run_fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS)
