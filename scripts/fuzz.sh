#!/usr/bin/env bash
# Builds every fuzz target with clang and libFuzzer (ASan + UBSan) and runs
# each in turn, seeded with its kept inputs (fuzz/corpus/<target>/, and the
# shipped files the target reads), then prints the executions each reached.
#   scripts/fuzz.sh                  every target for QUILLON_FUZZ_SECONDS (60) each
#   scripts/fuzz.sh --smoke          every target for 8 seconds (under a minute in all)
#   scripts/fuzz.sh bus_packet ...   only the named targets
# New inputs grow in the build folder's fuzz/corpus/<target>/; copy the ones
# worth keeping (crashes once fixed, above all) into fuzz/corpus/<target>/.
# Extra libFuzzer options go after "--".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLON_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${QUILLON_FUZZ_SECONDS:-60}
all=(report_descriptor answer_frame bus_packet skin_xml settings_store profile_document)
targets=()
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) seconds=8 ;;
    --) shift; extra=("$@"); break ;;
    *) targets+=("$1") ;;
  esac
  shift
done
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

if ! command -v clang++ >/dev/null; then
  echo "fuzz: needs clang and its runtime: scripts/install-deps.sh --fuzz" >&2
  exit 2
fi
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_BUILD_FUZZ=ON -DQUILLON_BUILD_BENCH=OFF -DQUILLON_WERROR=ON \
  -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j "${QUILLON_JOBS:-$(nproc)}" \
  --target $(printf '%s_fuzz ' "${targets[@]}")

# Inputs each target is seeded with besides its corpus folders.
seeds() {
  case "$1" in
    profile_document) echo "$root/tests/profiles/fuzz_seeds $root/DefaultData" ;;
    skin_xml) echo "$root/fuzz/corpus/skin_xml $root/skin/XML" ;;
    *) echo "$root/fuzz/corpus/$1" ;;
  esac
}
max_len() {
  case "$1" in
    bus_packet) echo 66000 ;;
    skin_xml) echo 65536 ;;
    *) echo 16384 ;;
  esac
}

cd "$build/fuzz"
summary=()
failed=0
for t in "${targets[@]}"; do
  corpus=$build/fuzz/corpus/$t
  mkdir -p "$corpus" "$build/fuzz/artifacts/$t"
  log=$build/fuzz/$t.log
  echo "== $t: ${seconds}s"
  # shellcheck disable=SC2046
  if ./"${t}_fuzz" -max_total_time="$seconds" -max_len="$(max_len "$t")" -timeout=10 \
       -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/fuzz/artifacts/$t/" \
       ${extra[@]+"${extra[@]}"} "$corpus" $(seeds "$t") >"$log" 2>&1; then
    result=clean
  else
    result="FAILED (see $log)"
    failed=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  summary+=("$(printf '%-18s %12s executions  %s' "$t" "${runs:-?}" "$result")")
done
echo
printf '%s\n' "${summary[@]}"
exit $failed
