#!/usr/bin/env bash
# Builds the self-extracting installation package of Vantrel.
#   make-package.sh <setup program> <Vantrel program> <staging folder> <package file> <version>
# The staging folder is emptied and filled anew on every run: the setup, its
# description Setup.dat and the payload (the monitor, the image of its icon and
# its help page). The package, made with makeself, unpacks them into a fresh
# temporary folder and starts the setup there; the folder is removed when the
# setup ends.
set -euo pipefail
if [ $# -ne 5 ]; then
  echo "usage: $0 <setup program> <Vantrel program> <staging folder> <package file> <version>" >&2
  exit 2
fi
setup_exe=$1 vantrel_exe=$2 stage=$3 out=$4 version=$5
here="$(cd "$(dirname "$0")/.." && pwd)"
sources="$here/setup/package"

command -v makeself >/dev/null || { echo "makeself is missing: run scripts/install-deps.sh" >&2; exit 1; }
for f in "$setup_exe" "$vantrel_exe" "$sources/Setup.dat.in" "$sources/Vantrel.png" "$sources/Vantrel-Help.htm"; do
  [ -f "$f" ] || { echo "missing: $f" >&2; exit 1; }
done

case "$stage" in
  ""|"/") echo "refusing to use '$stage' as the staging folder" >&2; exit 1 ;;
esac
rm -rf -- "$stage"
mkdir -p -- "$stage"
install -m 0755 "$setup_exe" "$stage/setup"
install -m 0755 "$vantrel_exe" "$stage/Vantrel"
install -m 0644 "$sources/Vantrel.png" "$stage/Vantrel.png"
install -m 0644 "$sources/Vantrel-Help.htm" "$stage/Vantrel-Help.htm"

# The installation folder receives the payload and a copy of the setup and its description.
payload_bytes=$(( $(stat -c %s "$stage/Vantrel") + $(stat -c %s "$stage/Vantrel.png") + $(stat -c %s "$stage/Vantrel-Help.htm") ))
setup_bytes=$(stat -c %s "$stage/setup")
template_bytes=$(stat -c %s "$sources/Setup.dat.in")
local_bytes=$(( payload_bytes + setup_bytes + template_bytes ))
sed -e "s/@VERSION@/$version/" -e "s/@LOCAL_BYTES@/$local_bytes/" "$sources/Setup.dat.in" > "$stage/Setup.dat"

mkdir -p -- "$(dirname -- "$out")"
makeself --quiet --nox11 --sha256 "$stage" "$out" "Vantrel $version Setup" ./setup
echo "$out"
