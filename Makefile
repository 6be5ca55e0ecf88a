# Two entry points: `make run` starts the companion, `make test` runs every suite.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: all deps build run test bench shots clean

all: build

deps:
	@scripts/deps.sh

test-deps:
	@scripts/deps.sh test

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run.sh $(BUILD)/irta

test: test-deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@tests/run.sh $(BUILD)

# Screenshots in the real host under Xvfb: the mascot in its looks, the quick panel light and dark.
shots: test-deps build
	@node tools/shots.js $(BUILD) out/shots
	@node tools/quick_shots.js $(BUILD) out/shots

bench: build
	@bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)
