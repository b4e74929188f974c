# make run    build the program and start the animation
# make test   build it and run every test
# make check  the unit tests alone, in build-check/: needs only a compiler,
#             CMake and GoogleTest
# make test-sanitize  build it with AddressSanitizer and
#             UndefinedBehaviorSanitizer into build-sanitize/ and run every
#             test there but the ones that only time what make test ran
# make bench  build and run the benchmarks; with MODEL='COMMAND ARGS' the
#             headless run's processor time is compared with that command's
# make fuzz   fuzz the key decoder, the query's answer reader and the layout code
# make test-cross ARCH=A  cross-build for the Debian architecture A (arm64,
#             armhf, i386, riscv64, s390x, ppc64el, mips64el) into build-A/
#             and run the unit tests, the whole-run proof and the headless
#             end-to-end tests there: under qemu-user, i386 on this CPU
# make test-arm64  the same as make test-cross ARCH=arm64
# make test-clang  build everything with clang++ into build-clang/ and run
#             the unit tests
# make bench-arm64  the aarch64 program's drawing phase under qemu-aarch64
# make whole-run-record  write tests/fixtures/whole_run.txt anew (x87 only,
#             and only with a deliberate change of what the program draws)
# make deb    build the Debian package into $(BUILD_DIR)
# make test-package  build the package and test it in a fresh Debian root
# make icons  draw the icons in data/icons again
# make clean  remove every build directory
# make web        build the web page into build-web/
# make web-serve  build it and serve it on 127.0.0.1 (WEB_PORT, 8000)
# make test-web   the core's tests under Node.js and the page in headless Chromium
# make bench-web  sizes, time to the first picture and processor share of the
#             page, written into docs/web.md
# make windows       cross-build build-windows/ringsweep.exe with mingw-w64
# make windows-zip   the download: build-windows/ringsweep-<version>-windows.zip
# make test-windows  the Windows build's tests under wine
# make bench-windows  the window's appearance and replay share under wine and
#             the download's sizes, written into docs/windows.md

# Each build is configured through a preset of CMakePresets.json (IDEs and
# `cmake --preset NAME` take the same); the variables here override it.
BUILD_DIR ?= build
CHECK_DIR ?= build-check
BENCH_DIR ?= build-bench
FUZZ_DIR ?= build-fuzz
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# How many tests run at once in `make test` and `make test-sanitize`: most of
# them wait on the program's pace rather than use a core.
TEST_JOBS ?= $(JOBS)
# More for ctest in `make test`, such as "-L unit" for the unit tests alone.
CTEST_FLAGS ?=

.PHONY: run test test-sanitize check check-deps test-cross test-arm64 test-clang bench bench-arm64 fuzz build deps test-deps \
	cross-deps cross-configure cpu-check clean format \
	format-check whole-run-record deb test-package package-deps icons web web-serve test-web \
	bench-web windows windows-zip test-windows bench-windows

run: build
	./$(BUILD_DIR)/ringsweep

# A compiler named on the command line (make test CXX=clang++) is the build's.
CXX_FLAG = $(if $(filter command line,$(origin CXX)),-DCMAKE_CXX_COMPILER=$(CXX))

test: test-deps
	cmake --preset default -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CXX_FLAG) \
	  $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(TEST_JOBS) -LE package $(CTEST_FLAGS)

# No window back-end and no end-to-end tests, so nothing but GoogleTest (and
# libpng, when it is there, for the kitty canvas's and the icons' tests).
check: check-deps
	cmake --preset check -B $(CHECK_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CXX_FLAG) $(CMAKE_FLAGS)
	cmake --build $(CHECK_DIR) -j $(JOBS)
	ctest --test-dir $(CHECK_DIR) --output-on-failure -j $(JOBS) -L unit

# The sanitizers look at the code that runs, not at how long it takes: the
# tests that time the replay's pace, its longest pauses and its processor
# share run no code that the shorter ones leave out, and the real terminal
# emulators run the program's terminal code that the terminal tests run too.
# They are left to make test, which is where their timing means something.
SANITIZE_DIR ?= build-sanitize
SANITIZE_SKIPS := Emulators/|ArrowsChangeThePaceOfTheReplay|PersonPresses.*LongestPause
SANITIZE_SKIPS := $(SANITIZE_SKIPS)|FourSingleLeftPresses|TheReplayUsesLittleOfACore
SANITIZE_SKIPS := $(SANITIZE_SKIPS)|ClosingEndsTheRunAtOnceEvenInALongPause
test-sanitize: test-deps
	cmake --preset default -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  -DRINGSWEEP_SANITIZE=ON $(CXX_FLAG) $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(TEST_JOBS) -LE package \
	  -E '$(SANITIZE_SKIPS)' $(CTEST_FLAGS)

# A cross build has no window back-end (no SDL2 for the target here) and
# builds GoogleTest from Debian's sources with the target's compiler; CTest
# runs everything through the toolchain file's runner.
CROSS_ARCHES = arm64 armhf i386 riscv64 s390x ppc64el mips64el
ARCH ?=
CROSS_DIR = build-$(ARCH)
CROSS_CMAKE = ARCH=$(ARCH) cmake --preset cross -B $(CROSS_DIR)
test-cross: cross-deps
	$(CROSS_CMAKE) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)
	cmake --build $(CROSS_DIR) -j $(JOBS)
	ctest --test-dir $(CROSS_DIR) --output-on-failure -j $(JOBS)

test-arm64:
	$(MAKE) test-cross ARCH=arm64

# Emulated: the figure says how the program fares under qemu, not on an ARM CPU.
bench-arm64:
	$(MAKE) cross-deps ARCH=arm64
	$(MAKE) cross-configure ARCH=arm64
	cmake --build build-arm64 -j $(JOBS) --target ringsweep
	./bench/drawing_phase_time.sh build-arm64/ringsweep qemu-aarch64 -L /usr/aarch64-linux-gnu

cross-configure:
	$(CROSS_CMAKE) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

cross-deps:
	@case " $(CROSS_ARCHES) " in *" $(ARCH) "*) ;; \
	  *) echo "ARCH must be one of: $(CROSS_ARCHES)" >&2; exit 2 ;; esac
	./scripts/install-deps cross-$(ARCH)

# The other compiler: every target built with clang++, and the unit tests.
CLANG_DIR ?= build-clang
test-clang: test-deps
	cmake --preset clang -B $(CLANG_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)
	cmake --build $(CLANG_DIR) -j $(JOBS)
	ctest --test-dir $(CLANG_DIR) --output-on-failure -j $(JOBS) -L unit

bench: test-deps
	cmake --preset bench -B $(BENCH_DIR) $(CMAKE_FLAGS)
	cmake --build $(BENCH_DIR) -j $(JOBS) --target ringsweep_bench ringsweep
	env -u DISPLAY -u WAYLAND_DISPLAY ./$(BENCH_DIR)/bench/ringsweep_bench \
	  --benchmark_filter='-Present|DrawingInTheWindow'
	./bench/window_desktops.sh $(BENCH_DIR)/bench/ringsweep_bench $(BENCH_DIR)/ringsweep
	./bench/terminal_cpu_share.sh $(BENCH_DIR)/ringsweep
	./bench/start_up_cost.py $(BENCH_DIR)/ringsweep $(if $(MODEL),--model '$(MODEL)')

# Under libFuzzer, for FUZZ_SECONDS each: the terminal key decoder, the
# reader of the start-up query's answers with keys mixed in, and the layout
# code (window sizes, the scaler, the terminal's pixel layout and canvas).
FUZZ_SECONDS ?= 40
FUZZ_TARGETS = key_decoder:seeds answer_reader:answer_seeds layout:layout_seeds
fuzz: test-deps
	cmake --preset fuzz -B $(FUZZ_DIR)
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(foreach t,$(FUZZ_TARGETS),$(firstword $(subst :, ,$(t)))_fuzz)
	set -e; for t in $(FUZZ_TARGETS); do \
	  name=$${t%%:*}; seeds=$${t#*:}; mkdir -p $(FUZZ_DIR)/corpus/$$name; \
	  ./$(FUZZ_DIR)/$${name}_fuzz -max_total_time=$(FUZZ_SECONDS) $(FUZZ_DIR)/corpus/$$name \
	    tests/fuzz/$$seeds; \
	done

whole-run-record: test-deps
	cmake --preset default -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target record_whole_run
	./$(BUILD_DIR)/tests/record_whole_run tests/fixtures/whole_run.txt

# Only the program: the test libraries need not be there.
build: deps
	cmake --preset program -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CXX_FLAG) \
	  $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target ringsweep

# The package is built in a tree of its own, configured for /usr with
# Debian's hardening flags, and lands in $(BUILD_DIR) as
# ringsweep_<version>_<arch>.deb.
DEB_BUILD_DIR ?= build-deb
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
deb: package-deps
	cmake --preset package -B $(DEB_BUILD_DIR) -DCMAKE_CXX_FLAGS="$$($(DEB_FLAGS) CPPFLAGS) $$($(DEB_FLAGS) CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)" \
	  -DCMAKE_MODULE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)" $(CMAKE_FLAGS)
	cmake --build $(DEB_BUILD_DIR) -j $(JOBS)
	mkdir -p $(BUILD_DIR)
	cd $(DEB_BUILD_DIR) && cpack -G DEB -B $(abspath $(BUILD_DIR))

# Installs the package in a fresh Debian 12 root (needs root and the Debian
# mirror), with lintian's verdict on it; the root is cached in $(BUILD_DIR).
test-package: deb test-deps
	./scripts/install-deps package-test
	cmake --preset default -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) -L package

icons: test-deps
	cmake --preset default -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target make_icons
	./$(BUILD_DIR)/make_icons data/icons

# Before anything is installed: whether this CPU can run the figures exactly.
cpu-check:
	./scripts/check-cpu

deps: cpu-check
	./scripts/install-deps

test-deps: cpu-check
	./scripts/install-deps test

check-deps: cpu-check
	./scripts/install-deps check

package-deps: cpu-check
	./scripts/install-deps package

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# Fails when a tracked source is not formatted as .clang-format says.
format-check: test-deps
	clang-format --dry-run -Werror $$(git ls-files '*.cpp' '*.h')

# The web page, built with emscripten. Its tools run on Node.js with Debian's
# JavaScript modules, which a Node.js other than Debian's does not look for.
WEB_BUILD_DIR ?= build-wasm
WEB_PORT ?= 8000
WEB_ENV = NODE_PATH=/usr/share/nodejs$(if $(NODE_PATH),:$(NODE_PATH))

web:
	./scripts/install-deps web
	$(WEB_ENV) emcmake cmake --preset web -B $(WEB_BUILD_DIR) $(CMAKE_FLAGS)
	$(WEB_ENV) cmake --build $(WEB_BUILD_DIR) -j $(JOBS) --target ringsweep

web-serve: web
	@echo "ringsweep is at http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C stops the server)"
	/usr/bin/python3 -m http.server --bind 127.0.0.1 --directory build-web $(WEB_PORT)

test-web:
	./scripts/install-deps test-web
	$(WEB_ENV) emcmake cmake --preset web -B $(WEB_BUILD_DIR) $(CMAKE_FLAGS)
	$(WEB_ENV) cmake --build $(WEB_BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(WEB_BUILD_DIR) --output-on-failure --no-tests=error -j 2

bench-web: web
	./scripts/install-deps test-web
	/usr/bin/python3 bench/web_page.py build-web docs/web.md

# Windows, cross-built with mingw-w64 and tried under wine (in a wine prefix
# of the build's own; the first run makes it, in some seconds).
WINDOWS_DIR ?= build-windows
WINDOWS_CMAKE = cmake --preset windows -B $(WINDOWS_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)
WINE_ENV = WINEPREFIX=$(abspath $(WINDOWS_DIR))/wine-prefix WINEDEBUG=-all
windows:
	./scripts/install-deps windows
	$(WINDOWS_CMAKE)
	cmake --build $(WINDOWS_DIR) -j $(JOBS) --target ringsweep

windows-zip: windows
	./scripts/windows-zip $(WINDOWS_DIR)

bench-windows: windows-zip
	./scripts/install-deps test-windows
	./bench/windows_under_wine.sh $(WINDOWS_DIR) docs/windows.md

test-windows:
	./scripts/install-deps test-windows
	$(WINDOWS_CMAKE)
	cmake --build $(WINDOWS_DIR) -j $(JOBS)
	env -u DISPLAY -u WAYLAND_DISPLAY $(WINE_ENV) /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
	ctest --test-dir $(WINDOWS_DIR) --output-on-failure --no-tests=error -j $(JOBS)

# Every build directory: the program's, the benchmarks', the fuzzer's, the
# package's, the web page's and any other a BUILD_DIR made (build-sanitize in
# CI).
clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR) $(FUZZ_DIR) $(DEB_BUILD_DIR) $(WEB_BUILD_DIR) build build-*/
