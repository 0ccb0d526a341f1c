# Two commands do everything on a fresh Debian machine:
#   make run   installs what is missing, builds and starts the app
#   make test  installs what is missing, builds and runs every test
# make install puts the app under PREFIX (default /usr/local).
# Three more look for faults, each in a build folder of its own:
#   make test-sanitize  every test under AddressSanitizer and UndefinedBehaviorSanitizer
#   make fuzz           the libFuzzer targets under fuzz/ (clang), FUZZ_RUNS inputs each
#   make fuzz-ui        the app under both sanitizers, driven by random input for
#                       FUZZ_UI_SECONDS (scripts/fuzz-ui.py)
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
JOBS ?= $(shell nproc)
# Most tests wait on a window manager, a bus or a timer rather than compute:
# at twice as many at once as there are build jobs, two cores stood idle two
# fifths of the time, so `make test` runs three times as many.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 3 )))
CMAKE_FLAGS ?=
FUZZ_RUNS ?=
FUZZ_UI_SECONDS ?=
FUZZ_UI_SEED ?=
FUZZ_UI_REPLAY ?=
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: deps configure build test test-sanitize fuzz fuzz-ui bench run install clean format

deps:
	bash scripts/install-deps.sh

# The benchmarks are built for `make bench` (and a plain `make build`), not for
# `make test`, which runs none of them: on a two-core machine they would add
# minutes to every test run.
BENCH ?= ON
test: BENCH = OFF
bench: BENCH = ON

# clang compiles the tests' code in about half the time GCC takes, and the
# libraries' in a tenth less: on two cores a clean `make test` builds in four
# minutes less. `make test-sanitize` keeps GCC and its sanitizers.
COMPILER ?= clang++

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_CXX_COMPILER=$(COMPILER) -DQM_BUILD_BENCH=$(BENCH) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS) --timeout 300

# Builds the two programs only (not the tests) and starts the app from the
# build tree, where the browser host lies beside it.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target Quellmarch
	$(BUILD)/bin/Quellmarch

# bin/Quellmarch, libexec/quellmarch/QuellmarchBrowserHost, the desktop entry
# and the icon under PREFIX (sudo for a system prefix).
install: configure
	cmake --build $(BUILD) -j $(JOBS) --target Quellmarch
	cmake --install $(BUILD) --prefix $(PREFIX)

# LeakSanitizer stays on: the suite leaks nothing, Qt and X11 included; the one
# exception, fontconfig patterns Qt leaves behind, is in scripts/lsan-suppressions.txt.
test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DQM_SANITIZE=ON -DQM_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && UBSAN_OPTIONS=print_stacktrace=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan-suppressions.txt \
		ctest --output-on-failure -j $(JOBS) --timeout 600

# Not part of `make test`: CI never builds or runs the fuzz targets.
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DQM_FUZZ=ON \
		-DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	FUZZ_RUNS=$(FUZZ_RUNS) bash scripts/run-fuzzers.sh $(FUZZ_BUILD)

# Not part of `make test` either. The app and the helper programs the desktop
# needs, built in the sanitizer folder, then random input to the real program
# under Xvfb for FUZZ_UI_SECONDS (default 600) with seed FUZZ_UI_SEED (random
# when empty); FUZZ_UI_REPLAY=<input.log> performs a run's input again. Each
# run's log, reports and home are kept in $(SANITIZE_BUILD)/fuzz-ui/.
fuzz-ui: deps
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DQM_SANITIZE=ON -DQM_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target Quellmarch QuellmarchBrowserHost \
		qm_fake_desktop_services qm_test_x11_window
	FUZZ_UI_SECONDS=$(FUZZ_UI_SECONDS) FUZZ_UI_SEED=$(FUZZ_UI_SEED) FUZZ_UI_REPLAY=$(FUZZ_UI_REPLAY) \
		python3 scripts/fuzz-ui.py $(SANITIZE_BUILD)

bench: build
	bash scripts/run-benchmarks.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i
