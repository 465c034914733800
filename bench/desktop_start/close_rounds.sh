#!/usr/bin/env bash
# The desktop program started, signed in and closed 50 times in a row under Xvfb, screenshots
# taken meanwhile; every round must end within 5 s with port 8765 free (./scripts/test runs 5).
# Usage: bench/desktop_start/close_rounds.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build/test}"
exec /usr/bin/python3 "$root/apps/desktop/tests/smoke/desktop_smoke.py" signed-in-close \
  --rounds "${2:-50}" --desktop "$build/bin/teskar-operations-desktop" --api "$build/bin/teskar-api" \
  --artifacts "$build/apps/desktop/tests/artifacts"
