#!/usr/bin/env bash
# Checks that every C++ source of the tree compiles on its own, as the
# configuration -DVANTREL_UNITY=OFF builds it: the unified build compiles
# sources in batches, where a header that an earlier source of the batch
# included stands in for one that a later source forgot. Each source is only
# checked (-fsyntax-only); nothing links. The check configures its own folder
# (SOURCES_BUILD_DIR, default build-sources).
#
# What it costs is kept small in two ways:
# - A source that the unified build in UNITY_BUILD_DIR (default build; run
#   the check after building it) compiles first in its batch was compiled on
#   its own there, and is not checked again.
# - Reading the Qt and GoogleTest headers is most of what a check costs, so
#   the heaviest of them are read once, into precompiled prefixes. A source
#   is checked with a prefix only when it includes every header of that
#   prefix anyway (directly or through other headers, as the preprocessor
#   lists them): the prefix then shows it nothing it would not see on its own.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
build="${SOURCES_BUILD_DIR:-build-sources}"
unity="${UNITY_BUILD_DIR:-build}"
# A build type of its own: no optimisation or debugging flags, which would
# only make the prefixes larger.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Check -DVANTREL_UNITY=OFF -DVANTREL_SYNTAX_ONLY=ON >/dev/null
# The meta-object code that some sources include is generated first.
mapfile -t generators < <(ninja -C "$build" -t targets all | sed -n 's/^\([A-Za-z0-9_]*_autogen\): phony.*/\1/p')
ninja -C "$build" --quiet "${generators[@]}"

generated="$(cd "$build" && pwd)"
work="$generated/check-sources"
rm -rf "$work"
mkdir -p "$work"
# The sources compiled first in a batch of the unified build.
if [ -d "$unity" ]; then
  find "$unity" -path '*/Unity/unity_*.cxx' -exec sed -s -n '0,/^#include "\(.*\)"$/s//\1/p' {} + | sort -u
fi >"$work/first-in-batch"
# One compile command per source of the tree still to check, as the
# configuration wrote it (JSON escapes undone); files generated in the build
# folder are left out.
sed -n 's/^ *"command": "\(.*\)",$/\1/p' "$build/compile_commands.json" | sed 's/\\\(.\)/\1/g' |
  grep -F -- "-c $top/" | grep -vF -- "-c $generated/" |
  awk 'NR == FNR { first[$0] = 1; next } !(substr($0, index($0, " -c ") + 4) in first)' "$work/first-in-batch" - \
    >"$work/commands" || true
count=$(wc -l <"$work/commands")
((count)) || { echo "sources: nothing to check" >&2; exit 0; }
cd "$build"
jobs=$(nproc)

# The prefixes, largest first: a name and the headers it holds.
export prefix_list="widgets-gtest QtWidgets/qwidget.h gtest/gtest.h
widgets QtWidgets/qwidget.h
objects-gtest QtCore/qobject.h gtest/gtest.h
objects QtCore/qobject.h
strings-gtest QtCore/qstring.h gtest/gtest.h
strings QtCore/qstring.h"
export work

# 1. Each source's headers, and the largest prefix it includes whole. A
#    prefix is made for one kind of code (position-independent or not, the
#    language, Qt's own switches), so it is chosen per kind.
choose() {
  local n=$1 command listing kind name
  command=$(sed -n "${n}p" "$work/commands")
  listing=$(printf '%s' "$command" | sed 's/ -fsyntax-only//; s/ -o [^ ]*//')
  if ! eval "$listing -M -MF $work/$n.d"; then
    echo "$n -"
    return 0
  fi
  kind=$(printf '%s\n' $command | grep -E '^-(f|std=|DQT_NO_)' | sort -u | md5sum | cut -c1-8)
  name=$(printf '%s\n' "$prefix_list" | awk -v deps="$work/$n.d" '
    BEGIN { while ((getline line < deps) > 0) listed = listed " " line " " }
    { for (i = 2; i <= NF; i++) if (index(listed, "/" $i " ") == 0) next; print $1; exit }')
  if [ -n "$name" ]; then echo "$n $name-$kind"; else echo "$n -"; fi
}
export -f choose
seq "$count" | xargs -P "$jobs" -I{} bash -c 'choose {}' >"$work/chosen"

# 2. The prefixes that more than one source takes, each made once, with the
#    flags of the first source that takes it (without its own definitions).
make_prefix() {
  local key=$1 n command name base
  n=$(awk -v k="$key" '$2 == k { print $1; exit }' "$work/chosen")
  command=$(sed -n "${n}p" "$work/commands")
  name=${key%-*}
  printf '%s\n' "$prefix_list" | awk -v n="$name" '$1 == n { for (i = 2; i <= NF; i++) print "#include <" $i ">" }' \
    >"$work/$key.h"
  base=$(printf '%s' "$command" | sed 's/ -fsyntax-only//; s/ -o [^ ]*//; s/ -c [^ ]*$//; s/ -D[A-Za-z_]*=\\"[^"]*\\"//g')
  eval "$base -x c++-header $work/$key.h -o $work/$key.h.gch"
}
export -f make_prefix
awk '$2 != "-" { print $2 }' "$work/chosen" | sort | uniq -c | awk '$1 > 1 { print $2 }' >"$work/prefixes"
xargs -P "$jobs" -I{} bash -c 'make_prefix {}' <"$work/prefixes"

# 3. The checks, each source with its prefix where it has one.
check() {
  local n=$1 command key prefix=""
  command=$(sed -n "${n}p" "$work/commands")
  key=$(awk -v n="$n" '$1 == n { print $2 }' "$work/chosen")
  [ -f "$work/$key.h.gch" ] && prefix=" -include $work/$key.h"
  eval "${command/ -fsyntax-only/ -fsyntax-only$prefix}"
}
export -f check
seq "$count" | xargs -P "$jobs" -I{} bash -c 'check {}' ||
  { echo "a source above does not compile on its own" >&2; exit 1; }
echo "sources: each of the $count that the unified build compiles after another compiles on its own"
