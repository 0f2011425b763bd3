# make run   - install what is missing, build, start the magazine
# make test  - install what is missing, build, run every test (plus a sanitized unit-test build
#              and a short fuzzing run of the music kit)
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan

.PHONY: run test setup build build-asan soak clean

setup:
	@bash scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

build-asan: setup
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVELDRUNE_SANITIZE=ON -DVELDRUNE_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

run: build
	./$(BUILD)/veldrune

test: build build-asan
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	bash kit/fuzz/run.sh 10
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) -L unit

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

# make soak  - the long run of the scripted reader against the real binary (five minutes;
#              SOAK_SECONDS=N to change); tests/e2e/soak.sh says what it checks
SOAK_SECONDS ?= 300
soak: build
	bash tests/e2e/soak.sh $(SOAK_SECONDS) $(BUILD)/veldrune $(BUILD)
