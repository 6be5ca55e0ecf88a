# Two entry points: `make run` starts the companion, `make test` runs every suite.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: all deps build run test bench shots fuzz clean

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

# Screenshots in the real host under Xvfb: the mascot in its looks, the studio, the quick panel, the chat
# window, the chat client's data-layer pieces and its files screen, light and dark; the profit report screen in Chromium.
shots: test-deps build
	@node tools/shots.js $(BUILD) out/shots
	@node tools/quick_shots.js $(BUILD) out/shots
	@node tools/chat_shots.js $(BUILD) out/shots
	@node tools/client_shots.js $(BUILD) out/shots
	@node tools/flow68_shots.js $(BUILD) out/shots
	@node tools/sync_shots.js $(BUILD) out/shots
	@node tools/daily_shots.js $(BUILD) out/shots
	@node tools/files_shots.js $(BUILD) out/shots
	@node tools/personal_shots.js $(BUILD) out/shots
	@node tools/send_shots.js $(BUILD) out/shots
	@node tools/connections_shots.js $(BUILD) out/shots
	@node tools/local39_shots.js $(BUILD) out/shots
	@node tools/tools65_shots.js $(BUILD) out/shots
	@IRTA_PAGES=$(CURDIR)/$(BUILD)/pages node tools/sales_shots.js out/shots

bench: build
	@bench/run.sh $(BUILD)

# Every fuzz target for FUZZ_SECONDS each (default 60), instrumented with clang's sanitizers,
# in its own build folder; not part of `make test`.
FUZZ_SECONDS ?= 60
FUZZ_BUILD   ?= build-fuzz
fuzz:
	@scripts/deps.sh fuzz
	@cmake -S . -B $(FUZZ_BUILD) -DIRTA_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@tests/fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD)
