# make run   - install what is missing, build, start the magazine
# make test  - install what is missing, build, run every test (plus a sanitized unit-test build,
#              the Windows edition under Wine, the web edition in Chromium and a short fuzzing
#              run of the music kit)
# make windows - the Windows edition, cross-compiled: $(BUILD)/windows/veldrune-22-win64.zip
# make web   - the web edition, a static folder: $(WEB_BUILD)/site (index.html, .js, .wasm, the issue's page)
# make serve-web - builds it and serves it on http://localhost:8022/ to try
#
# ISSUE=issues/23 makes any of these for another issue (default issues/22), in folders of
# its own (build-23, build-web-23), named after it (veldrune-23, veldrune-23-win64.zip).
JOBS ?= $(shell nproc)
ISSUE ?= issues/22
PROGRAM := $(shell sed -n 's/^program: //p' $(ISSUE)/issue.txt)
ifeq ($(abspath $(ISSUE)),$(abspath issues/22))
BUILD ?= build
WEB_BUILD ?= build-web
else
BUILD ?= build-$(notdir $(ISSUE))
WEB_BUILD ?= build-web-$(notdir $(ISSUE))
endif
ASAN_BUILD ?= build-asan
# Inside the native build, whose generators it runs and whose tests run it under Wine.
WIN_BUILD ?= $(BUILD)/windows

.PHONY: run test setup build build-asan windows web serve-web soak clean new-issue

# Every build goes through the compiler cache when ccache is installed (scripts/setup.sh
# installs it): the native, sanitized, Windows, web and fuzzing builds alike, so a build
# from a fresh clone reuses what any earlier one compiled. The cache is ccache's own
# (~/.cache/ccache, or $CCACHE_DIR); paths under CCACHE_BASEDIR (this folder unless set)
# are hashed relative to it, and the build folder is left out of the hash of a debug
# build (CCACHE_NOHASHDIR), so another checkout of the same sources hits it too. The
# environment variables reach the trees the scripts configure (web, fuzzing); the
# Makefile's own trees get the setting explicitly, so that a tree configured before
# keeps using it.
CCACHE := $(shell command -v ccache 2>/dev/null)
ifneq ($(CCACHE),)
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= true
export CMAKE_C_COMPILER_LAUNCHER := $(CCACHE)
export CMAKE_CXX_COMPILER_LAUNCHER := $(CCACHE)
CACHE_FLAGS := -DCMAKE_C_COMPILER_LAUNCHER=$(CCACHE) -DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE)
endif

setup:
	@bash scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELDRUNE_ISSUE=$(abspath $(ISSUE)) -DVELDRUNE_WEB_SITE=$(abspath $(WEB_BUILD))/site $(CACHE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The sanitized tree builds only what its tests run (`ctest -L unit`: the target
# unit_test_programs in tests/CMakeLists.txt).
build-asan: setup
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVELDRUNE_SANITIZE=ON -DVELDRUNE_BENCH=OFF $(CACHE_FLAGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) --target unit_test_programs

# SDL2, libxmp and zlib for Windows come from Debian's source packages, built once into a
# cache outside the tree (scripts/windows-deps.sh).
windows: build
	@deps=$$(bash scripts/windows-deps.sh) && \
	  cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
	    -DVELDRUNE_WIN_DEPS="$$deps" -DVELDRUNE_HOST_BUILD="$(abspath $(BUILD))" -DVELDRUNE_ISSUE=$(abspath $(ISSUE)) $(CACHE_FLAGS) >/dev/null
	@cmake --build $(WIN_BUILD) -j $(JOBS)

# Built with Debian's Emscripten; libxmp and zlib come from Debian's source packages, built
# once into a cache outside the tree (scripts/web-deps.sh). The native build runs the
# generators, and its tests load the folder in Chromium.
web: build
	@VELDRUNE_ISSUE=$(abspath $(ISSUE)) bash scripts/web-build.sh $(BUILD) $(WEB_BUILD) >/dev/null

serve-web: web
	node tests/web/serve.mjs $(WEB_BUILD)/site 8022

run: build
	./$(BUILD)/$(PROGRAM)

# Every test runs once, and a failure fails the run. A test that may need a second run
# says so in its own CMake lines (the label `retry`, and VELDRUNE_RETRY_REASON in its
# ENVIRONMENT saying why); scripts/ctest-once.py runs such a test again and names every
# test that passed only then.
test: build build-asan windows web
	@cmake --build $(BUILD) --target issue23 >/dev/null
	python3 scripts/ctest-once.py $(BUILD) -j $(JOBS)
	bash kit/fuzz/run.sh 10
	python3 scripts/ctest-once.py $(ASAN_BUILD) -j $(JOBS) -L unit

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WEB_BUILD)

# make soak - the long run of the scripted reader on every edition, each for SOAK_SECONDS
#             (30 minutes unless set) with four busy loops beside it: the native program
#             (tests/e2e/soak.sh says what it checks), the Windows edition under Wine
#             (tests/windows/soak_windows.sh) and the web edition in Chromium
#             (tests/web/soak_web.mjs). Each runs even when one before it failed; the
#             run fails when any did. Not part of make test.
SOAK_SECONDS ?= 1800
soak: build windows web
	@status=0; \
	SOAK_BUSY=4 bash tests/e2e/soak.sh $(SOAK_SECONDS) $(BUILD)/$(PROGRAM) $(BUILD) || status=1; \
	SOAK_BUSY=4 bash tests/windows/soak_windows.sh $(SOAK_SECONDS) $(WIN_BUILD) $(BUILD) || status=1; \
	SOAK_BUSY=4 bash tests/web/soak_web.sh $(SOAK_SECONDS) $(WEB_BUILD)/site || status=1; \
	exit $$status

# make new-issue DIR=issues/24 - the next issue's folder, made from ISSUE (docs/writing-an-issue.md).
# DIR is a folder's name as it is written: make expands nothing in it ($ and all) and the
# shell gets it quoted, so spaces, quotes and ; are parts of the name.
override DIR := $(value DIR)
shell-quote = '$(subst ','\'',$(1))'
new-issue:
	@[ -n $(call shell-quote,$(DIR)) ] || { echo "make new-issue DIR=issues/NN"; exit 2; }
	@bash tools/newissue/new-issue.sh --from $(call shell-quote,$(ISSUE)) -- $(call shell-quote,$(DIR))
