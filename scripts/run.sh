#!/usr/bin/env bash
# Installs what is missing, builds, and starts the monitor. Without a desktop
# session (no DISPLAY or WAYLAND_DISPLAY) the monitor runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exe="${BUILD_DIR:-build}/monitor/app/Vantrel"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No desktop session found: starting Vantrel under Xvfb." >&2
  exec xvfb-run -a "$exe" "$@"
fi
exec "$exe" "$@"
