#!/usr/bin/env bash
# Checks that every C++ source of the tree compiles on its own, as the
# configuration -DVANTREL_UNITY=OFF builds it: the unified build compiles
# sources in batches, where a header that an earlier source of the batch
# included stands in for one that a later source forgot. Each source is only
# checked (-fsyntax-only), which costs a fraction of a build; nothing links.
# The check configures its own folder (SOURCES_BUILD_DIR, default build-sources).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${SOURCES_BUILD_DIR:-build-sources}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTREL_UNITY=OFF -DVANTREL_SYNTAX_ONLY=ON >/dev/null
# The meta-object code that some sources include is generated first.
mapfile -t generators < <(ninja -C "$build" -t targets all | sed -n 's/^\([A-Za-z0-9_]*_autogen\): phony.*/\1/p')
ninja -C "$build" --quiet "${generators[@]}"
# One compile command per source of the tree, as the configuration wrote it
# (JSON escapes undone); files generated in the build folder are left out.
top=$(pwd)
mapfile -t commands < <(sed -n 's/^ *"command": "\(.*\)",$/\1/p' "$build/compile_commands.json" |
  sed 's/\\\(.\)/\1/g' | grep -F -- "-c $top/")
((${#commands[@]})) || { echo "no compile commands in $build/compile_commands.json" >&2; exit 1; }
cd "$build"
printf '%s\0' "${commands[@]}" | xargs -0 -P "$(nproc)" -n 1 sh -c 'eval "$1"' check ||
  { echo "a source above does not compile on its own" >&2; exit 1; }
echo "sources: each of the ${#commands[@]} compiles on its own"
