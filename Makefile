# Entry points for a new user: make demo, make test, make bench.
JOBS ?= $(shell nproc)
WERROR ?= OFF
CMAKE_FLAGS ?=

.PHONY: deps build build-asan demo test tsan bench install clean

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B build -DQUELLOR_WERROR=$(WERROR) $(CMAKE_FLAGS) >/dev/null
	cmake --build build -j $(JOBS)

build-asan: deps
	cmake -S . -B build-asan -DQUELLOR_SANITIZE=ON -DQUELLOR_WERROR=$(WERROR) $(CMAKE_FLAGS) >/dev/null
	cmake --build build-asan -j $(JOBS)

demo: build
	@scripts/demo.sh build

test: build build-asan
	cd build && ctest --output-on-failure -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)
	@scripts/fuzz-smoke.sh build-asan

# The concurrency tests (names with "Concurrent") under ThreadSanitizer; a race fails the run.
tsan: deps
	cmake -S . -B build-tsan -DQUELLOR_TSAN=ON -DQUELLOR_FUZZ=OFF -DQUELLOR_WERROR=$(WERROR) $(CMAKE_FLAGS) >/dev/null
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS) -R Concurrent

bench: deps
	cmake -S . -B build-bench -DQUELLOR_BENCH=ON -DQUELLOR_FUZZ=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build build-bench -j $(JOBS)
	@scripts/bench.sh build-bench

install: build
	cmake --install build --prefix $(or $(PREFIX),/usr/local)

clean:
	rm -rf build build-asan build-tsan build-bench out
