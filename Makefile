# Two commands:
#   make run   installs what is missing, builds and starts velmora3
#   make test  installs what is missing, builds and runs every test
# Both work as root on a fresh Debian machine.

PACKAGES := cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev \
            libgtest-dev libgmock-dev libbenchmark-dev fonts-noto-cjk \
            shared-mime-info desktop-file-utils qt6-translations-l10n
JOBS     := $(shell nproc 2>/dev/null || echo 2)
SUDO     := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: run test deps build-release build-asan build-tsan bench fuzz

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

run: build-release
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
TEST_JOBS := $(shell echo $$(( $(JOBS) * 2 )))
test: build-asan build-tsan
	cd build/asan && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(TEST_JOBS)
	cd build/tsan && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(TEST_JOBS) -L tsan --no-tests=ignore

# Only the benchmark programs and the libraries they link are built.
bench: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build/release -j $(JOBS) --target benchmarks
	@for b in build/release/bench/bench_*; do \
	  if [ -f "$$b" ] && [ -x "$$b" ]; then echo "== $$b"; QT_QPA_PLATFORM=offscreen "$$b" || exit 1; fi; \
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
