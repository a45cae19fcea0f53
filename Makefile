# make run   - set up, build and run the sample game: in a window when a display is present,
#              otherwise headless for a few seconds, writing a screenshot of the last frame
# make screenshot - regenerate docs/hall.png, the sample game's hall drawn headless
# make pond-screenshot - regenerate docs/pond.png, the fish pond after Start and a few shots
# make test  - set up, build and run every test (ONLY=<regex>: only the tests it matches)
# make api   - regenerate docs/api.md, the script API reference, from the registrations
# make fuzz  - build the fuzz targets with clang and run each for FUZZ_SECONDS (60) seconds
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
# Line tables (-g1) rather than full debug information: stack traces and sanitizer reports keep
# their files and lines, and builds take about a quarter less time.
DEBUG_INFO = -g1
RELEASE_FLAGS = -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 $(DEBUG_INFO) -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 $(DEBUG_INFO) -DNDEBUG"
# The sanitizer and PUC builds: quick to build, fast enough to run.
CHECK_FLAGS = -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 $(DEBUG_INFO) -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 $(DEBUG_INFO) -DNDEBUG"
# The sanitizer, PUC and fuzz builds compile each target's sources as one file (unity builds;
# UNITY_BATCH=N: batches of N sources), so names in anonymous namespaces must be unique within a
# target; UNITY=OFF builds them one source at a time.
UNITY ?= ON
UNITY_BATCH ?= 0
UNITY_FLAGS = -DCMAKE_UNITY_BUILD=$(UNITY) -DCMAKE_UNITY_BUILD_BATCH_SIZE=$(UNITY_BATCH)
JOBS ?= $(shell nproc)
RUN_ARGS ?= --seconds 3
WINDOW_ARGS ?=

.PHONY: all bootstrap configure build run screenshot pond-screenshot test api asan tsan puc fuzz repeat layers bench clean

all: build

bootstrap:
	@scripts/bootstrap

configure: bootstrap
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(RELEASE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

SCREENSHOT ?= $(BUILD)/reef-run.png
# Only the binary and the sample game, not the tests and benchmarks.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target reef sample_game
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  $(BUILD)/app/reef run --window $(WINDOW_ARGS); \
	else \
	  echo "run: no display, running headless"; \
	  $(BUILD)/app/reef run $(RUN_ARGS) --screenshot $(SCREENSHOT) && \
	  echo "run: the last frame is $(SCREENSHOT)"; \
	fi

# The hall as docs/hall.png: a fixed number of frames on the manual clock, a fresh data folder.
screenshot: build
	@rm -rf $(BUILD)/screenshot-data
	$(BUILD)/app/reef run --fast --frames 10 --size 1280x720 --quiet \
	  --persistent $(BUILD)/screenshot-data --screenshot docs/hall.png

# The fish pond as docs/pond.png: Start pressed and shots fired by the replay docs/pond_input.json.
pond-screenshot: build
	@rm -rf $(BUILD)/pond-screenshot-data
	$(BUILD)/app/reef run --fast --frames 200 --size 1280x720 --quiet \
	  --persistent $(BUILD)/pond-screenshot-data --input docs/pond_input.json --screenshot docs/pond.png

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)$(if $(ONLY), -R '$(ONLY)')

# The script API reference: every bound class and table with its members.
api: build
	$(BUILD)/app/reef api > docs/api.md.tmp && mv docs/api.md.tmp docs/api.md

# Unit tests under AddressSanitizer and UndefinedBehaviorSanitizer.
asan: bootstrap
	@cmake -S . -B $(BUILD)-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DREEF_SANITIZE=ON -DREEF_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O0 $(DEBUG_INFO)" -DCMAKE_C_FLAGS_DEBUG="-O0 $(DEBUG_INFO)" \
	  $(UNITY_FLAGS) > /dev/null
	@cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp ctest --output-on-failure -j $(JOBS) -LE slow

# The tests of the layers that run threads (the kernel's any-thread log, the worker pool and web
# requests, bundle loads, log, net, unpacking, downloads, the update, module downloads, the
# development servers of tools) under ThreadSanitizer.
TSAN_LAYERS = engine_core engine_io engine_assets engine_bundle log net install download update modules tools
tsan: bootstrap
	@cmake -S . -B $(BUILD)-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREEF_TSAN=ON -DREEF_BENCH=OFF \
	  $(CHECK_FLAGS) $(UNITY_FLAGS) > /dev/null
	@cmake --build $(BUILD)-tsan -j $(JOBS) $(foreach l,$(TSAN_LAYERS),--target reef_$(l)_tests)
	@TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" REEF_TEST_TMP=$(CURDIR)/$(BUILD)-tsan/test-tmp \
	  scripts/each-test tsan $(JOBS) $(foreach l,$(TSAN_LAYERS),$(BUILD)-tsan/tests/reef_$(l)_tests) \
	  -- --gtest_brief=1

# The binding, the engine rooms' script exposure and the script-host tests on PUC Lua 5.1.
PUC_LAYERS = binding engine_ui engine_controls engine_render script util ui_binding
puc: bootstrap
	@cmake -S . -B $(BUILD)-puc -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREEF_LUA=puc -DREEF_BENCH=OFF \
	  $(CHECK_FLAGS) $(UNITY_FLAGS) > /dev/null
	@cmake --build $(BUILD)-puc -j $(JOBS) $(foreach l,$(PUC_LAYERS),--target reef_$(l)_tests)
	@REEF_TEST_TMP=$(CURDIR)/$(BUILD)-puc/test-tmp scripts/each-test puc $(JOBS) \
	  $(foreach l,$(PUC_LAYERS),$(BUILD)-puc/tests/reef_$(l)_tests) -- --gtest_brief=1 \
	  --gtest_filter=-*TwoGigabytes*

# The readers of outside bytes under libFuzzer, ASan and UBSan (clang, a build folder of their
# own): each target runs FUZZ_SECONDS, two at a time; any finding fails (FUZZ_ONLY=<names>).
FUZZ_SECONDS ?= 60
# clang 16: clang 14 cannot capture structured bindings in lambdas (C++20).
FUZZ_CC ?= clang-16
FUZZ_CXX ?= clang++-16
fuzz: bootstrap
	@cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=$(FUZZ_CC) \
	  -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DREEF_FUZZ=ON -DREEF_TESTS=OFF -DREEF_BENCH=OFF -DREEF_WERROR=OFF \
	  $(CHECK_FLAGS) $(UNITY_FLAGS) > /dev/null
	@cmake --build $(BUILD)-fuzz -j $(JOBS) $(if $(FUZZ_ONLY),$(foreach n,$(FUZZ_ONLY),--target reef_fuzz_$(n)),--target reef_fuzz)
	@fuzz/run $(BUILD)-fuzz $(FUZZ_SECONDS) $(FUZZ_ONLY)

# Every unit test executable run twice in one process: no test may leak state into the next
# (JOBS executables at a time).
repeat: build
	@REEF_TEST_TMP=$(CURDIR)/$(BUILD)/test-tmp scripts/each-test repeat $(JOBS) $(BUILD)/tests/reef_*_tests \
	  -- --gtest_repeat=2 --gtest_brief=1 --gtest_filter=-*TwoGigabytes*

layers:
	@scripts/check-layers

bench: build
	$(BUILD)/bench/reef_bench

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-tsan $(BUILD)-puc $(BUILD)-fuzz
