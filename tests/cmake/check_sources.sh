#!/usr/bin/env bash
# scripts/check-sources.sh on the tree forgotten_include, behind its unified
# build (which compiles): each of its sources must be reported, with the
# header's error.
# Usage: check_sources.sh <project source folder> <work folder>
set -euo pipefail
project=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
cp -r "$project/tests/cmake/forgotten_include" "$work/tree"
mv "$work/tree/project.cmake" "$work/tree/CMakeLists.txt"
cmake -S "$work/tree" -B "$work/unity" -G Ninja -DVANTREL_UNITY=ON -DVANTREL_PCH=ON >/dev/null
cmake --build "$work/unity" >/dev/null
if SOURCE_DIR="$work/tree" SOURCES_BUILD_DIR="$work/sources" UNITY_BUILD_DIR="$work/unity" \
  bash "$project/scripts/check-sources.sh" >"$work/output" 2>&1; then
  cat "$work/output"
  echo "the check passed sources that do not compile on their own" >&2
  exit 1
fi
cat "$work/output"
missed=0
for source in First.cpp Second.cpp; do
  grep -A1 -F "In file included from $work/tree/$source:1:" "$work/output" |
    grep -qF "$work/tree/Forgetful.h:4:" || { echo "not reported: $source" >&2; missed=1; }
done
exit $missed
