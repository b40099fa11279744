# Two commands:
#   make run   installs what is missing, builds and starts velmora3
#   make test  installs what is missing, builds and runs every test
# Both work as root on a fresh Debian machine.

PACKAGES := cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev \
            libgtest-dev libgmock-dev libbenchmark-dev fonts-noto-cjk \
            shared-mime-info desktop-file-utils qt6-translations-l10n locales mold
JOBS     := $(shell nproc 2>/dev/null || echo 2)
SUDO     := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: run test deps test-setup build-release build-asan build-tsan bench fuzz

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi

build-release: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build/release -j $(JOBS)

# Only the program and the board simulator: the tests are built by make test.
run: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build/release -j $(JOBS) --target velmora3 boardsim
	./build/release/src/program/velmora3

build-asan: deps
	cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVLM_SANITIZE=address,undefined
	cmake --build build/asan -j $(JOBS)

build-tsan: deps
	cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVLM_SANITIZE=thread
	cmake --build build/tsan -j $(JOBS) --target tsan_tests

# Every case runs once: a test that fails counts, on a loaded machine too.
# Each test suite runs in one process. The suites mostly wait (for the
# simulated board, its time-outs, the pauses of opening and closing a port),
# so twice as many run at once as there are cores. The thread sanitizer runs
# the tests labelled tsan (serial link, protocol, board simulator).
#
# A case that skips (GTEST_SKIP) still leaves its suite "Passed": each test
# program appends "Suite.Case: reason" to the file VLM_SKIPPED_CASES names,
# and the list is printed at the end, after a failure too.
TEST_JOBS := $(shell echo $$(( $(JOBS) * 2 )))
test: build-asan build-tsan test-setup
	@rm -f build/asan/skipped-cases.txt build/tsan/skipped-cases.txt; \
	failed=0; \
	( cd build/asan && QT_QPA_PLATFORM=offscreen VLM_SKIPPED_CASES=$(CURDIR)/build/asan/skipped-cases.txt \
	  ctest --output-on-failure -j $(TEST_JOBS) ) || failed=1; \
	if [ $$failed = 0 ]; then \
	  ( cd build/tsan && QT_QPA_PLATFORM=offscreen VLM_SKIPPED_CASES=$(CURDIR)/build/tsan/skipped-cases.txt \
	    ctest --output-on-failure -j $(TEST_JOBS) -L tsan --no-tests=ignore ) || failed=1; \
	fi; \
	skipped=$$(for b in asan tsan; do \
	  [ -f build/$$b/skipped-cases.txt ] && sed "s/^/  $$b: /" build/$$b/skipped-cases.txt; done); \
	if [ -n "$$skipped" ]; then echo "Test cases that skipped:"; echo "$$skipped"; \
	else echo "No test case skipped."; fi; \
	exit $$failed

# What some cases need from the machine beyond the packages: the German
# locale (decimal comma) that the number and rate cases run under.
test-setup: deps
	@if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then \
	  echo "Generating the locale de_DE.UTF-8"; \
	  if grep -q '^[# ]*de_DE\.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then \
	    $(SUDO) sed -i 's/^[# ]*de_DE\.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen; \
	  else \
	    echo 'de_DE.UTF-8 UTF-8' | $(SUDO) tee -a /etc/locale.gen >/dev/null; \
	  fi; \
	  $(SUDO) locale-gen; \
	fi

# Only the benchmark programs and the libraries they link are built, in
# their own folder: optimised as the program is (-O2), but without debug
# information, which takes a third of an optimised build's time and changes
# no instruction. A benchmark that measures nothing (it stopped with an
# error) makes its program fail, naming it; make bench stops there.
bench: deps
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"
	cmake --build build/bench -j $(JOBS) --target benchmarks
	@for b in build/bench/bench/bench_*; do \
	  if [ -f "$$b" ] && [ -x "$$b" ]; then \
	    echo "== $$b"; \
	    QT_QPA_PLATFORM=offscreen "$$b" || { echo "make bench: $${b##*/} failed (exit $$?), see above" >&2; exit 1; }; \
	  fi; \
	done

# make fuzz [FUZZ_SECONDS=n] [FUZZERS="ChartFile Cp932 ..."]: builds the
# fuzzers of fuzz/ with clang and runs each for FUZZ_SECONDS, starting from
# its seeds in fuzz/corpus/<name> (read only) and the inputs found by earlier
# runs in build/fuzz/corpus/<name>. A crash or broken round trip is written
# to build/fuzz/crashes/ and fails the target; see fuzz/README.md.
FUZZ_SECONDS := 180
FUZZERS      := $(patsubst fuzz/targets/%Target.cpp,%,$(wildcard fuzz/targets/*Target.cpp))

# Only the fuzzers need clang and its libFuzzer runtime.
fuzz: PACKAGES += clang libclang-rt-dev
fuzz: deps
	cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVLM_SANITIZE=address,undefined -DVLM_FUZZ=ON
	cmake --build build/fuzz -j $(JOBS) --target fuzzers
	@failed=""; \
	for f in $(FUZZERS); do \
	  mkdir -p build/fuzz/corpus/$$f build/fuzz/crashes; \
	  echo "== fuzz_$$f for $(FUZZ_SECONDS) s"; \
	  QT_QPA_PLATFORM=offscreen ./build/fuzz/fuzz/fuzz_$$f -max_total_time=$(FUZZ_SECONDS) -timeout=20 \
	    -print_final_stats=1 -artifact_prefix=build/fuzz/crashes/$$f- \
	    build/fuzz/corpus/$$f fuzz/corpus/$$f || failed="$$failed $$f"; \
	done; \
	if [ -n "$$failed" ]; then echo "Fuzzers that failed:$$failed (inputs in build/fuzz/crashes)"; exit 1; fi
