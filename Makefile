# Mirvalo: make run | make test | make bench | make fuzz
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

FUZZ_DIR ?= build-fuzz
FUZZ_TARGETS = fuzz_icalreader fuzz_database fuzz_inifile fuzz_cipher

.PHONY: all deps configure build run test bench fuzz clean

all: build

deps:
	./scripts/install-deps

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

configure: deps $(BUILD_DIR)/CMakeCache.txt

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/mirvalo

# The discovered tests keep only the first variable of their registered environment,
# so the test run itself sets the locale and the time zone the tests expect.
test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 TZ=Europe/Berlin ctest --output-on-failure -j $(JOBS)

bench: build
	./$(BUILD_DIR)/bench/mirvalo_bench --benchmark_min_time=0.2

# libFuzzer targets with AddressSanitizer and UBSan, built with clang in their own
# folder; run one with e.g. ./build-fuzz/fuzz_database fuzz/corpus/database (see fuzz/README.md).
fuzz:
	MIRVALO_WITH_CLANG=1 ./scripts/install-deps
	test -f $(FUZZ_DIR)/CMakeCache.txt || CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRVALO_FUZZ=ON -DMIRVALO_SANITIZE=ON \
		-DMIRVALO_TESTS=OFF -DMIRVALO_BENCH=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR)
