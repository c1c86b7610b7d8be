# Zantorel developer entry points.
#   make run    install what is missing, build, start the program with a sample PDF
#   make demo   run the developer commands over the sample PDF
#   make test   install what is missing, build with AddressSanitizer and UBSan (warnings are
#               errors; the benchmarks and fuzz targets are compiled too), run every test
#   make bench  build optimised and run the benchmarks against peer tools (BENCHES="render.sh ..." runs only those)
#   make fuzz   build the libFuzzer targets with clang and run each for FUZZ_SECONDS
#   make clang-check  compile every source, test and header with clang-19 (syntax only); fails on a warning

JOBS        ?= $(shell nproc)
# The optimised compilers (the release and bench builds) hold up to 2-3 GB each (half of them over
# 1.3 GB): no more of them at once than one per 2 GiB of the machine's memory.
RELEASE_JOBS ?= $(shell m=$$(awk '/^MemTotal:/ { print int($$2 / 2097152) }' /proc/meminfo); \
	j=$(JOBS); [ $$m -lt 1 ] && m=1; [ $$m -lt $$j ] && j=$$m; echo $$j)
FUZZ_SECONDS ?= 60
RELEASE_DIR := build/release
# The benches' own optimised tree: the release build plus the test hooks several benches
# drive the window with (scripted file dialogs, a short autosave interval), which the
# build users run never has.
BENCH_DIR   := build/bench
TEST_DIR    := build/asan
FUZZ_DIR    := build/fuzz
SAMPLE_PDF  ?= /usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf

export CCACHE_DIR ?= $(HOME)/.cache/zantorel-ccache
# Let clones in other folders (CI) share cached objects.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1
# Room for about two builds of every kind: a cache that grows without end fills the disk the
# build itself needs.
export CCACHE_MAXSIZE ?= 12G

.PHONY: deps run demo build test bench fuzz clang-check clean

deps:
	@scripts/install-deps

# The build users run: no tests, no benches (they live in make bench's tree) and no test
# hooks, so that its update service and signing key are only the build's own. The options
# are given again whenever this file changes, so that a tree configured by an older one
# (with the benches and their hooks) is set up anew.
RELEASE_OPTIONS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZT_TESTS=OFF -DZT_BENCH=OFF -DZT_TEST_HOOKS=OFF

$(RELEASE_DIR)/build.ninja: Makefile
	cmake -S . -B $(RELEASE_DIR) -G Ninja $(RELEASE_OPTIONS)
	@touch $@

# The program and the developer commands.
build: deps $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(RELEASE_JOBS)

# Only the program: it starts no other program of ours but itself (the update's installer).
run: deps $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(RELEASE_JOBS) --target zantorel
	$(RELEASE_DIR)/apps/zantorel/zantorel "$(SAMPLE_PDF)"

# The developer commands over the sample PDF.
demo: deps $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(RELEASE_JOBS) --target ztpdf ztrender
	$(RELEASE_DIR)/tools/ztpdf/ztpdf info "$(SAMPLE_PDF)"
	$(RELEASE_DIR)/tools/ztpdf/ztpdf load-all "$(SAMPLE_PDF)"
	$(RELEASE_DIR)/tools/ztpdf/ztpdf roundtrip "$(SAMPLE_PDF)"
	$(RELEASE_DIR)/tools/ztrender/ztrender "$(SAMPLE_PDF)" 1 1.5 build/sample-page1.png
	@echo "Page 1 drawn into build/sample-page1.png"

$(TEST_DIR)/build.ninja:
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DZT_SANITIZE=ON -DZT_WERROR=ON

# The sanitizers' own tracking of __tls_get_addr guesses where a thread's dynamic TLS block
# starts from the 16 bytes before it; when the block is an ordinary heap block that happens
# to start 16 bytes into a page, those bytes are the allocator's chunk header, and the leak
# check at exit scans from a small bogus address and dies ("Tracer caught signal 11"). The
# blocks are heap blocks reachable from each thread's TLS, so the leak check sees them anyway.
SANITIZER_RUN := ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# A test that skips is a failure here: scripts/install-deps installs every tool and
# document the tests need.
test: deps $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && $(SANITIZER_RUN) \
	  ctest --output-on-failure -j $(JOBS) --output-log ctest.log
	@if grep -q '\*\*\*Skipped' $(TEST_DIR)/ctest.log; then \
	  echo "make test: these tests skipped, though scripts/install-deps installs what they need:"; \
	  grep '\*\*\*Skipped' $(TEST_DIR)/ctest.log; exit 1; fi

bench:
	@scripts/install-deps --bench
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZT_TESTS=OFF -DZT_BENCH=ON -DZT_TEST_HOOKS=ON
	cmake --build $(BENCH_DIR) -j $(RELEASE_JOBS)
	bench/run-all $(BENCH_DIR) $(BENCHES)

fuzz:
	@scripts/install-deps --fuzz
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-19 \
	  -DCMAKE_CXX_COMPILER=clang++-19 -DZT_TESTS=OFF -DZT_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets
	fuzz/run-all $(FUZZ_DIR) $(FUZZ_SECONDS)

clang-check:
	scripts/clang-check --jobs $(JOBS)

clean:
	rm -rf build
