# Two commands do everything on a fresh Debian machine:
#   make run   installs what is missing, builds and starts the app
#   make test  installs what is missing, builds and runs every test
# One more looks for faults, in a build folder of its own:
#   make test-sanitize  every test under AddressSanitizer and UndefinedBehaviorSanitizer
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build test test-sanitize bench run clean format

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

# LeakSanitizer stays on: the suite leaks nothing, Qt, X11 and fontconfig included.
test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DQM_SANITIZE=ON -DQM_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	bash scripts/run-benchmarks.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i
