#!/usr/bin/env bash
# Builds the profile document fuzzer with clang and libFuzzer (ASan + UBSan)
# and runs it for a minute, seeded with the shipped default data; the other
# targets are run by scripts/fuzz.sh, which this calls.
# QUILLON_FUZZ_SECONDS changes the duration; extra arguments go to libFuzzer.
set -euo pipefail
exec "$(dirname "$0")/fuzz.sh" profile_document -- "$@"
