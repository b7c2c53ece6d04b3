#!/usr/bin/env bash
# Builds Quillon and runs the whole test suite; exits non-zero on any failure.
# QUILLON_SANITIZE=address|thread selects a sanitizer build in its own folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
san=${QUILLON_SANITIZE:-}
if [ -n "$san" ]; then
  export QUILLON_BUILD_DIR=${QUILLON_BUILD_DIR:-$root/build-$san}
  # The programs that draw through Qt get tests/tsan.supp from their ctest
  # environment; every other program runs without suppressions.
  "$root/scripts/build.sh" -DQUILLON_WERROR=ON -DQUILLON_SANITIZE="$san" -DQUILLON_BUILD_BENCH=OFF
else
  export QUILLON_BUILD_DIR=${QUILLON_BUILD_DIR:-$root/build}
  "$root/scripts/build.sh" -DQUILLON_WERROR=ON -DQUILLON_BUILD_TESTS=ON
fi
cd "$QUILLON_BUILD_DIR"
# Tests must never see the developer's own session folders.
unset XDG_RUNTIME_DIR XDG_DATA_HOME XDG_CONFIG_HOME
# Nor the developer's language: the program follows it until a language is chosen.
unset LC_ALL LC_MESSAGES
export LANG=C.UTF-8
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure -j "${QUILLON_JOBS:-$(nproc)}" --timeout 300
