# Junctiometer: the two commands a developer needs are `make run` and
# `make test`. Both install what is missing on a Debian 12 machine first.

BUILD_DIR    ?= build
ASAN_DIR     ?= build-asan
FUZZ_DIR     ?= build-fuzz
FUZZ_SECONDS ?= 60
BUILD_TYPE   ?= RelWithDebInfo
JOBS         ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS  ?=
WERROR       := $(if $(CI),ON,OFF)

# Only the benchmarks use these (the comparison with MINPACK); the build and
# the tests do without them.
BENCH_PACKAGES := libcminpack-dev
DEB_PACKAGES := build-essential cmake ninja-build ccache pkg-config \
                libgtest-dev libgmock-dev libbenchmark-dev \
                qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev \
                locales xauth xvfb clang-14 libclang-rt-14-dev \
                pybind11-dev python3-dev python3-numpy python3-pandas \
                python3-distributed python3-matplotlib appstream \
                $(BENCH_PACKAGES)

.PHONY: all deps configure build run test bench check-sanitize fuzz fuzz-smoke clean

all: build

# Installs the Debian packages the build needs, when any is missing.
deps:
	@./tools/bootstrap.sh $(DEB_PACKAGES)

$(BUILD_DIR)/build.ninja: CMakeLists.txt
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	      -DJM_WERROR=$(WERROR) $(CMAKE_FLAGS)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

run: build
	@./tools/run.sh $(BUILD_DIR)

bench: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	@for b in $(BUILD_DIR)/bench/*_bench; do echo "== $$b"; $$b --benchmark_min_time=0.2; done

# A separate build with AddressSanitizer and UndefinedBehaviorSanitizer that
# runs the tests of the libraries and of the logic layers.
check-sanitize: deps
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DJM_SANITIZE=ON \
	      -DJM_BUILD_GUI=OFF -DJM_BUILD_BENCH=OFF -DJM_WERROR=$(WERROR)
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	      ctest --output-on-failure -j $(JOBS) -L 'lib|logic|cli'

# The fuzz targets (libFuzzer with clang, ASan and UBSan), in their own build.
fuzz: deps
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DCMAKE_CXX_COMPILER=clang++-14 -DJM_FUZZ=ON \
	      -DJM_BUILD_GUI=OFF -DJM_BUILD_BENCH=OFF -DJM_WERROR=$(WERROR)
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz

# Each fuzz target for FUZZ_SECONDS on a fixed seed from its corpus.
fuzz-smoke: fuzz
	./fuzz/run.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR)
