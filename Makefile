# make run    build the program and start the animation
# make test   build it and run every test
# make bench  build and run the benchmarks
# make fuzz   fuzz the terminal key decoder

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test bench fuzz build deps test-deps clean format

run: build
	./$(BUILD_DIR)/ringsweep

test: test-deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

bench: test-deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DRINGSWEEP_BENCHMARKS=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target ringsweep_bench ringsweep
	env -u DISPLAY -u WAYLAND_DISPLAY ./$(BUILD_DIR)/bench/ringsweep_bench \
	  --benchmark_filter='-Present|DrawingInTheWindow'
	./bench/window_desktops.sh $(BUILD_DIR)/bench/ringsweep_bench $(BUILD_DIR)/ringsweep

# The terminal key decoder under libFuzzer, for FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
fuzz: test-deps
	CXX=clang++ cmake -S . -B build-fuzz -DRINGSWEEP_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build build-fuzz -j $(JOBS) --target key_decoder_fuzz
	mkdir -p build-fuzz/corpus
	./build-fuzz/key_decoder_fuzz -max_total_time=$(FUZZ_SECONDS) build-fuzz/corpus tests/fuzz/seeds

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target ringsweep

deps:
	./scripts/install-deps

test-deps:
	./scripts/install-deps test

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD_DIR)
