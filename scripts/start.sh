#!/usr/bin/env bash
# Sets everything up on a Debian 12 machine and starts Quillon: installs the
# packages the program needs, builds only the program and its two helpers
# (no tests, no benchmarks) into build-run/ (or $QUILLON_RUN_BUILD_DIR), and
# starts it. With no supported hardware attached, simulated devices are served
# instead (QUILLON_SIMULATE=0 never simulates, =1 always does).
# Arguments go to quillon (quillon --help lists them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLON_RUN_BUILD_DIR:-$root/build-run}
bin=$build/bin
say() { echo "start: $*"; }

say "checking the Debian packages Quillon needs to build and run"
"$root/scripts/install-deps.sh" --run

if [ -x "$bin/quillon" ]; then
  say "bringing the program in $build up to date"
else
  say "building the program into $build (the first build takes a few minutes)"
fi
QUILLON_BUILD_DIR=$build QUILLON_TARGETS="quillon quillon-devsim quillon-probe" \
  "$root/scripts/build.sh" -DQUILLON_BUILD_TESTS=OFF -DQUILLON_BUILD_BENCH=OFF -DQUILLON_WERROR=OFF

simulate=${QUILLON_SIMULATE:-auto}
if [ "$simulate" = auto ]; then
  say "looking for supported devices (quillon-probe)"
  if report=$("$bin/quillon-probe" --no-virtual 2>&1); then
    simulate=0
  else
    simulate=1
    # What keeps a device that is there from being used, and the fix, in the
    # probe's words (nothing when simply no device is plugged in).
    if grep '^problem:' <<<"$report" | grep -vq 'no supported device is connected'; then
      grep '^problem:' <<<"$report" || true
      sed -n '/^To let the user/,/^then unplug/p' <<<"$report"
    fi
  fi
fi

if [ "$simulate" = 1 ]; then
  say "no supported device in use: serving a simulated keyboard, mouse, headset and mousepad (quillon-devsim)"
  "$bin/quillon-devsim" keyboard mouse mouse-receiver headset mousepad < /dev/null &
  devsim=$!
  trap 'kill "$devsim" 2>/dev/null || true; wait "$devsim" 2>/dev/null || true' EXIT
  say "starting $bin/quillon"
  # The simulated headset goes with a simulated sound chip.
  QUILLON_AUDIO=${QUILLON_AUDIO:-sim} "$bin/quillon" "$@"
else
  say "starting $bin/quillon"
  exec "$bin/quillon" "$@"
fi
