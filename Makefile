# Quorvix build wrapper: `make test`, `make run`, `make bench`, `make fuzz`.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# Libraries compiled a few sources at a time (a cold build reads Qt's headers
# far less often); UNITY=OFF compiles each source on its own.
UNITY ?= ON
# Debug information: "lines" (backtraces and profiles; the build is faster and
# much smaller) or "full" (for a debugger).
DEBUG_INFO ?= lines
# `make fuzz`: a clang build with libFuzzer, ASan and UBSan of its own, each
# target run for FUZZ_SECONDS, FUZZ_JOBS at a time; an input slower than
# FUZZ_TIMEOUT seconds or taking more than FUZZ_RSS_MB counts as a finding
# (see scripts/run-fuzzers). `make fuzz-build` only builds the fuzz programs
# with clang, unoptimised and uninstrumented, as CI does.
FUZZ_DIR ?= build-fuzz
FUZZ_CHECK_DIR ?= build-fuzz-check
FUZZ_SECONDS ?= 120
FUZZ_JOBS ?= 2
FUZZ_TIMEOUT ?= 10
FUZZ_RSS_MB ?= 2048
FUZZ_TARGETS ?= map_reader container_reader pasteboard_parcel older_map_reader opml_import \
  freemind_import text_outline html_to_text pdf_outline store_archive contacts_and_calendars \
  canvas_drop hand_over_message webdav_answers dropbox_answers gdrive_answers onedrive_answers \
  sign_in_request cloud_caches

# `make asan`: test programs built with AddressSanitizer and UBSan in a
# build of their own and run under ctest (slow; CI does not run it).
# ASAN_TARGETS names the programs, ASAN_TESTS narrows the tests by name.
# Leak reports are off: Qt's and the platform's own allocations drown ours.
# test_platform and test_thumbnails are left out: their address-space caps
# leave the sanitizer's shadow memory no room.
ASAN_DIR ?= build-asan
ASAN_TARGETS ?= test_explorers test_store test_app test_ui test_canvas
ASAN_TESTS ?= .
ASAN_FLAGS = -fsanitize=address,undefined

.PHONY: all setup configure build test run bench fuzz fuzz-build asan clean

all: build

setup:
	@bash scripts/setup

configure: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DQUORVIX_UNITY_LIBRARIES=$(UNITY) \
	  -DQUORVIX_DEBUG_INFO=$(DEBUG_INFO) >/dev/null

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
	@FUZZ_JOBS=$(FUZZ_JOBS) FUZZ_TIMEOUT=$(FUZZ_TIMEOUT) FUZZ_RSS_MB=$(FUZZ_RSS_MB) \
	  bash scripts/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

fuzz-build: setup
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_CHECK_DIR) -G Ninja -DCMAKE_BUILD_TYPE= -DQUORVIX_FUZZ=ON \
	  -DQUORVIX_FUZZ_SANITIZERS=OFF -DQUORVIX_BUILD_TESTS=OFF -DQUORVIX_BUILD_BENCHMARKS=OFF \
	  -DQUORVIX_UNITY_LIBRARIES=$(UNITY) >/dev/null
	@cmake --build $(FUZZ_CHECK_DIR) -j $(JOBS) --target fuzz_all

asan: setup
	@cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVIX_UNITY_LIBRARIES=$(UNITY) \
	  -DCMAKE_CXX_FLAGS="$(ASAN_FLAGS) -fno-omit-frame-pointer" -DCMAKE_EXE_LINKER_FLAGS="$(ASAN_FLAGS)" \
	  -DCMAKE_SHARED_LINKER_FLAGS="$(ASAN_FLAGS)" -DQUORVIX_BUILD_BENCHMARKS=OFF >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS) --target $(ASAN_TARGETS)
	@cd $(ASAN_DIR) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) -R '$(ASAN_TESTS)' -E '_NOT_BUILT|^Layers\.'

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR) $(FUZZ_CHECK_DIR) $(ASAN_DIR)
