# Pendrel: `make run` builds and starts the program on sample data; `make test` builds and runs every test.
BUILD      := build
NATIVE     := $(BUILD)/native
PROGRAM    := $(NATIVE)/pendrel
DATA_DIR   := $(NATIVE)/assets
CMAKE_TYPE ?= RelWithDebInfo
# WERROR=1 turns the compiler's warnings into errors (CI sets it).
WERROR     ?=

.PHONY: all setup page native build data run test test-native test-page test-e2e bench clean

all: build

setup:
	@scripts/setup

# the page's build output, rebuilt only when one of its sources changed
PAGE_SOURCES := $(shell find src public -type f) index.html vite.config.js package-lock.json
dist/index.html: $(PAGE_SOURCES) | setup
	npm run --silent build

page: setup dist/index.html

native: page
	cmake -S native -B $(NATIVE) -G Ninja -DCMAKE_BUILD_TYPE=$(CMAKE_TYPE) \
	      -DWARNINGS_AS_ERRORS=$(if $(WERROR),ON,OFF) >/dev/null
	cmake --build $(NATIVE)

build: native

# a modest default data set, written only when none is there
data: build
	@[ -f $(DATA_DIR)/tobrin_by_gene.json ] || node scripts/make-sample-data.mjs --out $(DATA_DIR)

run: data
	$(PROGRAM)

test-native: build
	ctest --test-dir $(NATIVE) --output-on-failure

test-page: setup
	npx vitest run

test-e2e: build
	node --test e2e/*.e2e.mjs

test: test-native test-page test-e2e

# measurements of the real program against floors and a browser, not part of the tests: one
# table on standard output, figures in build/bench/results.json (BENCH_SCALE=1 adds the full set)
bench: build
	@scripts/setup bench
	node scripts/bench.mjs

clean:
	rm -rf $(BUILD) dist
