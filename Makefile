# The project's commands. Each build tree configures itself on first use.
JOBS  ?= $(shell nproc)
WERROR := $(if $(CI),ON,OFF)
CMAKE_COMMON := -G Ninja -DTESSAR_WERROR=$(WERROR)
CTEST := ctest --output-on-failure -j $(JOBS)

.PHONY: all build test arm test-arm test-sanitize bench fuzz fuzz-smoke demo format clean

all: build

build/build.ninja:
	cmake -S . -B build $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release

build: build/build.ninja
	cmake --build build -j $(JOBS)

test: build
	cd build && $(CTEST)

build-arm/build.ninja:
	cmake -S . -B build-arm $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake

arm: build-arm/build.ninja
	cmake --build build-arm -j $(JOBS)

test-arm: arm
	cd build-arm && $(CTEST)

build-sanitize/build.ninja:
	cmake -S . -B build-sanitize $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTESSAR_SANITIZE=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g"

test-sanitize: build-sanitize/build.ninja
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && $(CTEST)

build-bench/build.ninja:
	cmake -S . -B build-bench $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release \
	  -DTESSAR_TESTS=OFF -DTESSAR_BENCH=ON

bench: build build-bench/build.ninja
	cmake --build build-bench -j $(JOBS)
	@set -e; for b in build-bench/bench/bench_*; do "$$b"; done
	bench/program.sh

build-fuzz/build.ninja:
	CXX=clang++ cmake -S . -B build-fuzz $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTESSAR_TESTS=OFF -DTESSAR_FUZZ=ON -DTESSAR_SANITIZE=ON

fuzz: build-fuzz/build.ninja
	cmake --build build-fuzz -j $(JOBS)

# Every fuzzer for FUZZ_SECONDS, from a fresh corpus seeded with the bundled
# pictures and the target's own seeds (fuzz/seeds/<target>/). The default keeps
# the build and all the fuzzers under five minutes.
FUZZ_SECONDS ?= 50
fuzz-smoke: fuzz
	@set -e; for f in build-fuzz/fuzz/fuzz_*; do \
	  name=$$(basename $$f); corpus=build-fuzz/corpus-$$name; rm -rf $$corpus; mkdir -p $$corpus; \
	  cp examples/*.ans tests/art/*/*.ans tests/art/*/*.ANS $$corpus/; \
	  if [ -d fuzz/seeds/$$name ]; then cp fuzz/seeds/$$name/* $$corpus/; fi; \
	  echo "fuzzing $$f for $(FUZZ_SECONDS) s"; \
	  "$$f" -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -print_final_stats=1 \
	    -artifact_prefix=build-fuzz/ $$corpus; \
	done

demo: build
	@sh examples/demo.sh build/tessar

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf build build-arm build-sanitize build-bench build-fuzz
