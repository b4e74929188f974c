# make run    build the program and start the animation
# make test   build it and run every test
# make bench  build and run the benchmarks
# make fuzz   fuzz the terminal key decoder
# make clean  remove every build directory

BUILD_DIR ?= build
BENCH_DIR ?= build-bench
FUZZ_DIR ?= build-fuzz
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test bench fuzz build deps test-deps clean format format-check

run: build
	./$(BUILD_DIR)/ringsweep

test: test-deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DBUILD_TESTING=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

bench: test-deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	  -DRINGSWEEP_BENCHMARKS=ON $(CMAKE_FLAGS)
	cmake --build $(BENCH_DIR) -j $(JOBS) --target ringsweep_bench ringsweep
	env -u DISPLAY -u WAYLAND_DISPLAY ./$(BENCH_DIR)/bench/ringsweep_bench \
	  --benchmark_filter='-Present|DrawingInTheWindow'
	./bench/window_desktops.sh $(BENCH_DIR)/bench/ringsweep_bench $(BENCH_DIR)/ringsweep

# The terminal key decoder under libFuzzer, for FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
fuzz: test-deps
	CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DRINGSWEEP_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target key_decoder_fuzz
	mkdir -p $(FUZZ_DIR)/corpus
	./$(FUZZ_DIR)/key_decoder_fuzz -max_total_time=$(FUZZ_SECONDS) $(FUZZ_DIR)/corpus tests/fuzz/seeds

# Only the program: the test libraries need not be there.
build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DBUILD_TESTING=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target ringsweep

deps:
	./scripts/install-deps

test-deps:
	./scripts/install-deps test

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# Fails when a tracked source is not formatted as .clang-format says.
format-check: test-deps
	clang-format --dry-run -Werror $$(git ls-files '*.cpp' '*.h')

# Every build directory: the program's, the benchmarks', the fuzzer's and any
# other a BUILD_DIR made (build-sanitize in CI).
clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR) $(FUZZ_DIR) build build-*/
