# Pendrel: `make run` builds and starts the program on sample data; `make test` builds and runs every test.
BUILD      := build
NATIVE     := $(BUILD)/native
PROGRAM    := $(NATIVE)/pendrel
DATA_DIR   := $(NATIVE)/assets
CMAKE_TYPE ?= RelWithDebInfo
# WERROR=1 turns the compiler's warnings into errors (CI sets it).
WERROR     ?=

.PHONY: all setup page native build data run test test-native test-asan test-page test-e2e bench \
        fuzz clean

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

# The native unit tests once more, built with AddressSanitizer and UndefinedBehaviorSanitizer in a
# folder of their own: a memory fault or undefined behaviour fails the run. The tests that need a
# display run in the main build only. The main build holds the warnings to account: under the
# sanitizers the compiler warns of uninitialised values in the standard library that are none.
ASAN       := $(BUILD)/asan
SANITIZE   := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
test-asan: page
	cmake -S native -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DCMAKE_CXX_FLAGS="$(SANITIZE) -Wno-maybe-uninitialized" \
	      -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE)" -DCMAKE_SHARED_LINKER_FLAGS="$(SANITIZE)" \
	      -DCMAKE_MODULE_LINKER_FLAGS="$(SANITIZE)" -DWARNINGS_AS_ERRORS=OFF >/dev/null
	cmake --build $(ASAN)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	ctest --test-dir $(ASAN) -L unit --output-on-failure -j $$(nproc)

test-page: setup
	npx vitest run

test-e2e: build
	node --test e2e/*.e2e.mjs

test: test-native test-asan test-page test-e2e

# libFuzzer targets over the native parsers, built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer in a folder of their own; each runs FUZZ_RUNS executions. Not part
# of `make test`.
FUZZ       := $(BUILD)/fuzz
FUZZ_RUNS  ?= 10000000
FUZZ_FLAGS := -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all \
              -fno-omit-frame-pointer
fuzz: page
	@scripts/setup fuzz
	cmake -S native -B $(FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZING=ON \
	      -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)" \
	      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
	cmake --build $(FUZZ) --target fuzzers
	FUZZ_RUNS=$(FUZZ_RUNS) scripts/run-fuzz $(FUZZ) $(FUZZ_TARGETS)

# measurements of the real program against floors and a browser, not part of the tests: one
# table on standard output, figures in build/bench/results.json (BENCH_SCALE=1 adds the full set)
bench: build
	@scripts/setup bench
	node scripts/bench.mjs

clean:
	rm -rf $(BUILD) dist
