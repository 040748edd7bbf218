# Mirvalo: make run | make test | make bench | make fuzz | make install | make package
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
RELEASE_DIR ?= build-release

FUZZ_DIR ?= build-fuzz
FUZZ_TARGETS = fuzz_icalreader fuzz_database fuzz_inifile fuzz_cipher fuzz_syncanswer

.PHONY: all deps configure build run test bench fuzz release install package clean

all: build

deps:
	./scripts/install-deps

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRVALO_WERROR=ON $(CMAKE_FLAGS)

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

# The program as a packager builds it: Release, without tests and benchmarks.
$(RELEASE_DIR)/CMakeCache.txt:
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DMIRVALO_TESTS=OFF -DMIRVALO_BENCH=OFF $(CMAKE_FLAGS)

release: deps $(RELEASE_DIR)/CMakeCache.txt
	cmake --build $(RELEASE_DIR) -j $(JOBS)

install: release
	cmake --install $(RELEASE_DIR) --prefix $(PREFIX)

# A Debian package in $(RELEASE_DIR): apt install ./$(RELEASE_DIR)/mirvalo_*.deb
package: release
	cd $(RELEASE_DIR) && cpack -G DEB

# libFuzzer targets with AddressSanitizer and UBSan, built with clang in their own
# folder; run one with e.g. ./build-fuzz/fuzz_database fuzz/corpus/database (see fuzz/README.md).
fuzz:
	MIRVALO_WITH_CLANG=1 ./scripts/install-deps
	test -f $(FUZZ_DIR)/CMakeCache.txt || CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRVALO_FUZZ=ON -DMIRVALO_SANITIZE=ON \
		-DMIRVALO_TESTS=OFF -DMIRVALO_BENCH=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD_DIR) $(RELEASE_DIR) $(FUZZ_DIR)
