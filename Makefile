# Mirvalo: make run | make test | make bench
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test bench clean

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

clean:
	rm -rf $(BUILD_DIR)
