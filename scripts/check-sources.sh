#!/usr/bin/env bash
# Checks that every C++ source of the tree compiles on its own, as the
# configuration -DVANTREL_UNITY=OFF builds it: the unified build compiles
# sources in batches, where a header that an earlier source of the batch
# included stands in for one that a later source forgot. Each source is only
# checked (-fsyntax-only); nothing links. It is checked by its own compile
# command with nothing put in front of it: a header read first (a precompiled
# one too), even one that the source includes later anyway, would stand in
# the same way for an include that one of its headers forgot. The check
# configures its own folder (SOURCES_BUILD_DIR, default build-sources);
# SOURCE_DIR names another tree to check (default this one).
#
# A source that the unified build in UNITY_BUILD_DIR (default build; run the
# check after building it) compiles first in its batch, with no header forced
# in front of the batch (-include, as a precompiled header is), was compiled
# on its own there and is not checked again.
set -euo pipefail
cd "${SOURCE_DIR:-$(dirname "$0")/..}"
top=$(pwd)
build="${SOURCES_BUILD_DIR:-build-sources}"
unity="${UNITY_BUILD_DIR:-build}"
# A build type of its own, without optimisation or debugging flags, and no
# precompiled headers.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Check -DVANTREL_UNITY=OFF -DVANTREL_PCH=OFF \
  -DVANTREL_SYNTAX_ONLY=ON >/dev/null
generated="$(cd "$build" && pwd)"
work="$generated/check-sources"
rm -rf "$work"
mkdir -p "$work"
# The sources compiled first in a batch of the unified build, from the
# batches whose compile command forces no header in front of them.
if [ -f "$unity/compile_commands.json" ]; then
  awk '/^ *"command": / { forced = / -(include|imacros) / }
       /^ *"file": ".*\/Unity\/unity_[^"]*"/ && !forced { sub(/^ *"file": "/, ""); sub(/",?$/, ""); print }' \
    "$unity/compile_commands.json" | xargs -r sed -s -n '0,/^#include "\(.*\)"$/s//\1/p' | sort -u
fi >"$work/first-in-batch"
# One compile command per source of the tree still to check, as the
# configuration wrote it (JSON escapes undone); files generated in the build
# folder are left out.
sed -n 's/^ *"command": "\(.*\)",$/\1/p' "$build/compile_commands.json" | sed 's/\\\(.\)/\1/g' |
  grep -F -- "-c $top/" | grep -vF -- "-c $generated/" |
  awk -v first="$work/first-in-batch" 'BEGIN { while ((getline line < first) > 0) skip[line] = 1 }
    !(substr($0, index($0, " -c ") + 4) in skip)' >"$work/commands" || true
count=$(wc -l <"$work/commands")
((count)) || { echo "sources: nothing to check" >&2; exit 0; }
# The meta-object code that a source to check includes ("X.moc",
# "moc_X.cpp") is generated first, for the targets of those sources only.
mapfile -t generators < <(sed 's/.* -c //' "$work/commands" |
  xargs grep -lE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(moc_[^"]*|[^"]*\.moc)"' | sed 's/^/ -c /' |
  grep -hFf - "$work/commands" | grep -o '[A-Za-z0-9_]*_autogen/include' | sed 's,/include$,,' | sort -u)
((${#generators[@]} == 0)) || ninja -C "$build" --quiet "${generators[@]}"
cd "$build"
# A source's messages are printed together, not among those of the sources
# checked beside it.
tr '\n' '\0' <"$work/commands" |
  xargs -0 -P "$(nproc)" -n 1 sh -c 'out=$(eval "$1" 2>&1); status=$?; [ -z "$out" ] || printf "%s\n" "$out"; exit $status' check ||
  { echo "a source above does not compile on its own" >&2; exit 1; }
echo "sources: each of the $count that the unified build does not compile alone compiles on its own"
