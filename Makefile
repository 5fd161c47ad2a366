# Thin wrapper around CMake. `make run` and `make test` are the two commands
# that a fresh checkout needs; each installs the missing Debian packages of
# its own group first (scripts/install-deps.sh).
BUILD    ?= build
ASAN     ?= build-asan
CLANG    ?= build-clang
JOBS     ?= $(shell nproc)
CMAKE    ?= cmake
GEN      := -G Ninja
RUNARGS  ?=
VIDEOARGS ?=
WEBBUILD ?= $(BUILD)/web-build
WEBOUT   ?= $(BUILD)/web
PORT     ?= 8000
# The test builds (make test) treat warnings as errors, so that CI fails on a
# new one; make run's own configure of build/ does not, so that a user's
# newer compiler never stops the program from being built over a warning.
# WERROR=OFF, given to make test or make run, turns it off again in build/.
WERROR   ?= ON
# Debian's emcc runs its helpers with whatever node is on PATH.
EMENV    := NODE_PATH=/usr/share/nodejs

.PHONY: all deps deps-check deps-test deps-bench build build-asan build-clang test-clang style run test test-normal test-asan bench fuzz fuzz-build video deb clean web serve test-web bench-web

all: build

deps:
	@bash scripts/install-deps.sh

deps-check:
	@bash scripts/install-deps.sh check

deps-test:
	@bash scripts/install-deps.sh test

deps-bench:
	@bash scripts/install-deps.sh bench

# A build folder configured before a group's packages were installed (make
# run on a fresh machine has no GoogleTest) is configured again once they are,
# so that the tests or the benchmarks become part of it.
reconfigure = @if grep -qs '^\($(2)\)_DIR:PATH=.*NOTFOUND' $(1)/CMakeCache.txt; then $(CMAKE) -S . -B $(1); fi
# A test build folder configured without WERROR's setting (by make run, or
# before the setting changed) is configured again with it.
werror = @grep -qs '^VELLORUM_WERROR:BOOL=$(WERROR)$$' $(1)/CMakeCache.txt || $(CMAKE) -S . -B $(1) -DVELLORUM_WERROR=$(WERROR)

$(BUILD)/build.ninja:
	$(CMAKE) -S . -B $(BUILD) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN)/build.ninja:
	$(CMAKE) -S . -B $(ASAN) $(GEN) -DCMAKE_BUILD_TYPE=Debug -DVELLORUM_SANITIZE=ON -DVELLORUM_BENCH=OFF -DVELLORUM_WERROR=$(WERROR)

build: deps $(BUILD)/build.ninja
	$(if $(filter command line,$(origin WERROR)),$(call werror,$(BUILD)))
	$(CMAKE) --build $(BUILD) -j $(JOBS)

$(CLANG)/build.ninja:
	CC=clang CXX=clang++ $(CMAKE) -S . -B $(CLANG) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLORUM_BENCH=OFF -DVELLORUM_WERROR=ON

# The same tree built with clang, warnings as errors, beside the GCC build.
build-clang: deps deps-check $(CLANG)/build.ninja
	$(CMAKE) --build $(CLANG) -j $(JOBS)

test-clang: build-clang
	cd $(CLANG) && ctest --output-on-failure -j $(JOBS)

# clang-format and shellcheck over every tracked source and script.
style: deps-check
	bash scripts/check-style.sh

build-asan: deps $(ASAN)/build.ninja
	$(CMAKE) --build $(ASAN) -j $(JOBS)

# Runs the program on the sample report and the sample module in a window.
run: build
	./$(BUILD)/vellorum -C $(BUILD)/sample $(RUNARGS)

test-normal: deps-test $(BUILD)/build.ninja
	$(call reconfigure,$(BUILD),GTest)
	$(call werror,$(BUILD))
	$(CMAKE) --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps-test $(ASAN)/build.ninja
	$(call reconfigure,$(ASAN),GTest)
	$(call werror,$(ASAN))
	$(CMAKE) --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# Every test in a normal build, then again under the sanitizers.
test: test-normal test-asan

bench: deps-bench $(BUILD)/build.ninja
	$(call reconfigure,$(BUILD),GTest\|benchmark)
	$(CMAKE) --build $(BUILD) -j $(JOBS)
	@bash bench/run.sh $(BUILD)

fuzz:
	@bash scripts/install-deps.sh fuzz
	@bash scripts/fuzz.sh

# The fuzz targets built and not run, as CI builds them so they cannot rot.
fuzz-build:
	@bash scripts/install-deps.sh fuzz
	@FUZZ_SECONDS=0 bash scripts/fuzz.sh

# VIDEOARGS: the recorder's options, as --cfr for a constant frame rate.
video: build
	@bash scripts/install-deps.sh video
	@bash generators/record/make_video.sh $(BUILD) $(VIDEOARGS)

# The package, with the web player, then lintian on it: an error fails the target.
deb: web
	@bash scripts/install-deps.sh deb
	cd $(BUILD) && cpack -G DEB
	lintian --fail-on error $$(ls -t $(BUILD)/vellorum_*.deb | head -n1)

# A build folder set up for another source folder (the web build once had
# a project of its own in host/web) is set up again.
other-source = if grep -qs '^CMAKE_HOME_DIRECTORY:INTERNAL=' $(1)/CMakeCache.txt && \
	  ! grep -qsx 'CMAKE_HOME_DIRECTORY:INTERNAL=$(CURDIR)' $(1)/CMakeCache.txt; then rm -rf $(1); fi

# The web player in build/web: the page and the program, with the sample
# report and module published by vlt web as any report is. The same project
# as the native build, with Emscripten: the native build comes first, as its
# generators write the data set and the text font, and vlt publishes.
web: build
	@bash scripts/install-deps.sh web
	@$(call other-source,$(WEBBUILD))
	$(EMENV) emcmake $(CMAKE) -S . -B $(WEBBUILD) $(GEN) -DCMAKE_BUILD_TYPE=Release -DVELLORUM_WEB=ON \
	  -DVELLORUM_NATIVE_BUILD=$(CURDIR)/$(BUILD) -DVELLORUM_WEB_OUTPUT=$(CURDIR)/$(WEBBUILD)/player >/dev/null
	$(EMENV) $(CMAKE) --build $(WEBBUILD) -j $(JOBS)
	$(BUILD)/tools/vlt/vlt web -q $(BUILD)/sample/report.vlt $(BUILD)/sample/amu-liz.mod \
	  --player $(WEBBUILD)/player -o $(WEBOUT)

# The page on http://localhost:$(PORT)/ for a person to try.
serve: web
	@echo "Open http://localhost:$(PORT)/ (Ctrl+C to stop)"
	cd $(WEBOUT) && python3 -m http.server $(PORT) --bind 127.0.0.1

# The page in a real headless chromium (not part of make test).
test-web: web
	python3 tests/web/test_web.py $(BUILD)

# The web build's figures: download, start, idle processor, dropped frames.
bench-web: web
	python3 tests/web/bench_web.py $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN)
