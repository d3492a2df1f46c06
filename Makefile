# Quorvix build wrapper: `make test`, `make run`, `make bench`, `make fuzz`.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# `make fuzz`: a clang build with libFuzzer, ASan and UBSan of its own, each
# target run for FUZZ_SECONDS (see scripts/run-fuzzers).
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 120
FUZZ_TARGETS ?= map_reader container_reader pasteboard_parcel

.PHONY: all setup configure build test run bench fuzz clean

all: build

setup:
	@bash scripts/setup

configure: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

run: build
	@$(BUILD_DIR)/src/quorvix $(ARGS)

bench: build
	@for b in $(BUILD_DIR)/benchmarks/bench_*; do \
	  [ -f $$b ] && [ -x $$b ] || continue; echo "== $$(basename $$b)"; \
	  QT_QPA_PLATFORM=offscreen $$b --benchmark_counters_tabular=true || exit 1; done

fuzz: setup
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE= -DQUORVIX_FUZZ=ON \
	  -DQUORVIX_BUILD_TESTS=OFF -DQUORVIX_BUILD_BENCHMARKS=OFF >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	@bash scripts/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR)
