#!/usr/bin/env bash
# Installs the Debian 12 (bookworm) packages Quillon needs. Idempotent: packages
# already present are left alone.
#
#   install-deps.sh          to build, run and test (developers, CI)
#   install-deps.sh --run    only to build and run the program (start.sh)
#   install-deps.sh --fuzz   also clang and its runtime, for scripts/fuzz.sh
set -euo pipefail

# Building and running the program.
RUN=(
  build-essential cmake ninja-build pkg-config ccache
  libjsoncpp-dev libpugixml-dev
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins
  libasound2-dev libpulse-dev libudev-dev libfftw3-dev libsystemd-dev
  libx11-dev libxi-dev
  fonts-noto-cjk fonts-noto-core
)
# The test suite, the benchmarks and the checks of the packaging files.
TEST=(
  git libgtest-dev libgmock-dev googletest libbenchmark-dev
  desktop-file-utils appstream clang-format clang-tidy
  xvfb xauth librsvg2-bin
)
# libFuzzer comes with clang's runtime (libclang-rt-dev names the current one).
FUZZ=(clang libclang-rt-dev)

case ${1:-} in
  --run) PACKAGES=("${RUN[@]}") ;;
  --fuzz) PACKAGES=("${RUN[@]}" "${TEST[@]}" "${FUZZ[@]}") ;;
  "") PACKAGES=("${RUN[@]}" "${TEST[@]}") ;;
  *)
    echo "usage: install-deps.sh [--run | --fuzz]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
