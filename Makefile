# make run   builds vux and starts it
# make test  builds everything and runs every test
BUILD ?= build
SANITIZE ?= OFF
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test run clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DVUX_SANITIZE=$(SANITIZE)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 300

run: build
	@if [ -x $(BUILD)/app/vux ]; then exec $(BUILD)/app/vux; \
	else echo "vux: the program itself is not built yet; 'make test' runs what exists"; exit 1; fi

clean:
	rm -rf $(BUILD)
