# Kestro Blocks — the two commands that matter: `make run` and `make test`.
# Both install what is missing (scripts/install-deps.sh), configure, build and go.

JOBS ?= $(shell nproc)
WERROR := $(if $(CI),-DKB_WERROR=ON,)
ARGS ?=

.PHONY: run test test-slow bench fuzz fuzz-run deps build-release build-dev clean format

deps:
	@bash scripts/install-deps.sh

build-release: deps
	cmake --preset release $(WERROR) -DKB_BUILD_TESTS=OFF -DKB_BUILD_BENCH=OFF
	cmake --build --preset release -j $(JOBS)

build-dev: deps
	cmake --preset dev $(WERROR)
	cmake --build --preset dev -j $(JOBS)

run: build-release
	./build/release/bin/kestro-blocks $(ARGS)

# The cases labelled "slow" (a full grading of every shipped level) run only in `make test-slow`.
test: build-dev
	ctest --preset dev -j $(JOBS) -LE slow

test-slow: build-dev
	ctest --preset dev -j $(JOBS) -L slow

bench: deps
	cmake --preset release $(WERROR) -DKB_BUILD_TESTS=OFF -DKB_BUILD_BENCH=ON
	cmake --build --preset release -j $(JOBS)
	@set -e; for b in build/release/bench/*; do if [ -f "$$b" ] && [ -x "$$b" ]; then echo "== $$b"; "$$b"; fi; done
	@python3 bench/budgets.py --build build/release --runs 3

fuzz:
	@bash scripts/install-deps.sh --fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	@ls build/fuzz/fuzz/

# Every fuzz target for MINUTES minutes at once (at most 8 cores), then a table of runs, exec/s and findings.
MINUTES ?= 10
fuzz-run: fuzz
	@bash fuzz/run.sh $(MINUTES)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
