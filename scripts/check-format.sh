#!/usr/bin/env bash
# Fails, naming each file, when a C++ source of the tree does not follow
# .clang-format. clang-format comes from the distribution (scripts/install-deps.sh);
# `clang-format -i FILE` puts a file right.
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format || true)
[ -n "$format" ] || { echo "clang-format is missing: run scripts/install-deps.sh" >&2; exit 2; }
bad=()
while IFS= read -r -d '' file; do
  "$format" --dry-run --Werror "$file" >/dev/null 2>&1 || bad+=("$file")
done < <(git ls-files -z '*.cpp' '*.h')
if ((${#bad[@]})); then
  printf 'not formatted as .clang-format says (%d):\n' "${#bad[@]}" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "format: every C++ file follows .clang-format"
