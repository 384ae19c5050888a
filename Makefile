# tickerloom: the two everyday commands are `make demo` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Optimised like RelWithDebInfo but without debug info, which costs a third of the compile time
# of the Boost-heavy units; pass CMAKE_FLAGS=-DCMAKE_BUILD_TYPE=RelWithDebInfo for a debugger.
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"
# Objects are shared between build trees and clones through ccache, whatever their paths.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
# Units built on a precompiled header are cached too.
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
# make demo PROTOCOL=quic runs the demo over QUIC.
PROTOCOL ?= ws
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
# Where `make install` puts the client and its manual page; DESTDIR stages the whole tree.
PREFIX ?= /usr/local
DESTDIR ?=

# Sanitizer builds: no debug info keeps their build time down; only the test binaries and the
# client are built, and the tests run the normal build's simulator. The ASan+UBSan build is not
# optimised (its checks make -O1 twice as slow to compile, and the tests mostly wait on the
# clock); ThreadSanitizer, cheap to compile and slow to run, gets light optimisation.
SAN_CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release -DTICKERLOOM_BENCH=OFF \
  -DTICKERLOOM_SIM_PROGRAM=$(abspath $(BUILD_DIR))/tickerloom-sim
ASAN_OPT ?= -O0
TSAN_OPT ?= -O1
SAN_TARGETS := unit_tests e2e_tests tickerloom
ASAN_ENV := ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
TSAN_ENV := TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp"

.PHONY: all deps build client test test-plain test-sanitizers test-asan test-tsan demo bench install deb clean

all: build

deps:
	$(SUDO) scripts/install-deps

build:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j$(JOBS)

# The client and its manual page only, for installing and packaging.
client:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j$(JOBS) --target tickerloom tickerloom_man

# Every test: the normal build with its fuzzers, then the same tests under ASan+UBSan and under
# ThreadSanitizer (on two cores, from an empty ccache: about 9, 8 and 5 minutes, two thirds of
# it compiling).
test: test-plain test-sanitizers

test-sanitizers: test-asan test-tsan

test-plain: deps build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j$(JOBS)

# Address + undefined-behaviour sanitizers (the fuzzers already run under both).
test-asan: deps build
	cmake -S . -B build-asan $(SAN_CMAKE_FLAGS) -DCMAKE_CXX_FLAGS_RELEASE=$(ASAN_OPT) \
	  -DTICKERLOOM_SANITIZE=address,undefined
	cmake --build build-asan -j$(JOBS) --target $(SAN_TARGETS)
	$(ASAN_ENV) ctest --test-dir build-asan --output-on-failure -j$(JOBS) -LE 'fuzz|install'

# ThreadSanitizer; tests/tsan.supp names library code only.
test-tsan: deps build
	cmake -S . -B build-tsan $(SAN_CMAKE_FLAGS) -DCMAKE_CXX_FLAGS_RELEASE=$(TSAN_OPT) \
	  -DTICKERLOOM_SANITIZE=thread
	cmake --build build-tsan -j$(JOBS) --target $(SAN_TARGETS)
	$(TSAN_ENV) ctest --test-dir build-tsan --output-on-failure -j$(JOBS) -LE 'fuzz|install'

demo: deps build
	PROTOCOL=$(PROTOCOL) scripts/demo $(BUILD_DIR)

bench: build
	scripts/bench $(BUILD_DIR)

install: client
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# A Debian package (tickerloom_<version>_<arch>.deb) in $(BUILD_DIR).
deb: client
	cd $(BUILD_DIR) && cpack -G DEB

clean:
	rm -rf $(BUILD_DIR) build-asan build-tsan
