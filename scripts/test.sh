#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once plainly, then
# once more under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$(nproc)" --timeout 600

# Any sanitizer finding ends its test program with a failure; leaks count too,
# except those of the libraries in .ci/lsan.supp.
asan_build="${ASAN_BUILD_DIR:-build-asan}"
BUILD_DIR="$asan_build" BUILD_TYPE=Debug CMAKE_ARGS="-DVANTREL_SANITIZE=ON -DVANTREL_BENCHMARKS=OFF" \
    bash scripts/build.sh
ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:print_stacktrace=1:detect_stack_use_after_return=1"
export ASAN_OPTIONS="$ASAN_OPTIONS:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/.ci/lsan.supp:print_suppressions=0"
ctest --test-dir "$asan_build" --output-on-failure -j "$(nproc)" --timeout 600
