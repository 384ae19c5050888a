# tickerloom: the two everyday commands are `make demo` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# make demo PROTOCOL=quic runs the demo over QUIC.
PROTOCOL ?= ws
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
# Where `make install` puts the client and its manual page; DESTDIR stages the whole tree.
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps build client test demo bench install deb clean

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

test: deps build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j$(JOBS)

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
	rm -rf $(BUILD_DIR)
