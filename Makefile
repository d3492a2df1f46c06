# Quorvix build wrapper: `make test`, `make run`, `make bench`.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all setup configure build test run bench clean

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

clean:
	rm -rf $(BUILD_DIR)
