#!/usr/bin/env bash
# Mutation check of the host's frame code: each mutation changes one thing in
# src/transport/ (a command code, the order of the offset bytes, the check
# word, a chunk size) in a copy of the tree, builds the transport and
# simulator tests there and runs them. The tests must fail for every one; a
# mutation they survive is a mistake in the frame code nobody would notice.
#
#   scripts/mutation-check.sh              every mutation
#   scripts/mutation-check.sh NAME...      only these (--list names them)
#
# The tree it runs from is only read: the current files (tracked and new,
# changes included) are copied to a temporary folder, which is removed at the
# end unless QUILLON_MUTATION_DIR names a folder to keep (and reuse) instead.
# Exit status: 0 when every mutation was caught, 1 when one survived or could
# not be applied, 2 when the unchanged copy does not build or pass.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${QUILLON_JOBS:-$(nproc)}
# A test binary that hangs counts as failing, after this long.
test_timeout=${QUILLON_MUTATION_TIMEOUT:-600}

targets=(command_frame_tests device_protocol_tests golden_frames_tests hid_channel_tests
         sim_tests devsim_tests)

# name|file below src/transport/|text to find|text to put instead
mutations=(
    "code-end-transfer|command_frame.h|EndTransfer = 0x02,|EndTransfer = 0x04,"
    "code-light-frame|command_frame.h|StreamLightFrame = 0x12,|StreamLightFrame = 0x13,"
    "code-key-table-2|command_frame.h|WriteKeyTable2 = 0x27,|WriteKeyTable2 = 0x26,"
    "code-begin-transfer|command_frame.h|BeginTransfer = 0x01,|BeginTransfer = 0x11,"
    "code-read-status|command_frame.h|ReadStatus = 0x1A,|ReadStatus = 0x1B,"
    "code-check-link|command_frame.h|CheckLink = 0xAA,|CheckLink = 0xAB,"
    "report-id|command_frame.h|kCommandReportId = 0x04;|kCommandReportId = 0x05;"
    "offset-bytes-swapped|command_frame.h|kOffsetLow = 5;
inline constexpr std::size_t kOffsetHigh = 6;|kOffsetLow = 6;
inline constexpr std::size_t kOffsetHigh = 5;"
    "checksum-from-byte-4|command_frame.cpp|for (std::size_t i = fo::kCommand; i < kFrameSize; ++i)|for (std::size_t i = fo::kLength; i < kFrameSize; ++i)"
    "checksum-high-byte-first|command_frame.cpp|frame[fo::kChecksumLow] = static_cast<uint8_t>(sum & 0xFF);
    frame[fo::kChecksumHigh] = static_cast<uint8_t>(sum >> 8);|frame[fo::kChecksumLow] = static_cast<uint8_t>(sum >> 8);
    frame[fo::kChecksumHigh] = static_cast<uint8_t>(sum & 0xFF);"
    "checksum-8-bit|command_frame.cpp|sum & 0xFFFFu|sum & 0xFFu"
    "chunk-cable-48|device_protocol.h|kCableChunkSize = 56;|kCableChunkSize = 48;"
    "chunk-receiver-32|device_protocol.h|kReceiverChunkSize = 24;|kReceiverChunkSize = 32;"
    "chunk-receiver-20|device_protocol.h|kReceiverChunkSize = 24;|kReceiverChunkSize = 20;"
    "chunk-shoot-per-link|device_protocol.cpp|.command = Command::WriteShootData,
                     .chunkSize = kCableChunkSize,|.command = Command::WriteShootData,
                     .chunkSize = ChunkSize(),"
)

name_of() { printf '%s' "${1%%|*}"; }

if [[ ${1:-} == --list ]]; then
    for m in "${mutations[@]}"; do name_of "$m"; echo; done
    exit 0
fi
selected=("$@")
for want in "${selected[@]}"; do
    found=0
    for m in "${mutations[@]}"; do [[ $(name_of "$m") == "$want" ]] && found=1; done
    if (( !found )); then
        echo "mutation-check: no mutation named '$want' (see --list)" >&2
        exit 2
    fi
done

if [[ -n ${QUILLON_MUTATION_DIR:-} ]]; then
    work=$QUILLON_MUTATION_DIR
    mkdir -p "$work"
else
    work=$(mktemp -d "${TMPDIR:-/tmp}/quillon-mutation.XXXXXX")
    trap 'rm -rf "$work"' EXIT
fi
case $(realpath "$work")/ in
    "$root"/*) echo "mutation-check: the work folder must lie outside the tree" >&2; exit 2 ;;
esac
tree=$work/tree
build=$work/build
logs=$work/logs
mkdir -p "$logs"

echo "mutation-check: copying $root to $tree"
rm -rf "$tree"
mkdir -p "$tree"
(cd "$root" && git ls-files -z --cached --others --exclude-standard) |
    while IFS= read -r -d '' f; do
        [[ -e $root/$f ]] && printf '%s\0' "$f"
    done |
    (cd "$root" && tar --null -T - -cf -) | tar -xf - -C "$tree"

build_and_test() {  # log file, then options for the test binaries; prints the failing ones
    local log=$1 failed=()
    local options=("${@:2}")
    if ! cmake --build "$build" -j "$jobs" --target "${targets[@]}" >"$log" 2>&1; then
        echo "(build failed)"
        return 1
    fi
    for t in "${targets[@]}"; do
        if ! timeout "$test_timeout" "$build/tests/$t" --gtest_brief=1 "${options[@]}" >>"$log" 2>&1; then
            failed+=("$t")
        fi
    done
    echo "${failed[*]}"
    (( ${#failed[@]} == 0 ))
}

echo "mutation-check: configuring in $build"
cmake -S "$tree" -B "$build" -G Ninja -DQUILLON_BUILD_BENCH=OFF -DQUILLON_WERROR=ON >"$logs/configure.log" 2>&1 || {
    echo "mutation-check: configure failed, see $logs/configure.log" >&2
    exit 2
}
echo "mutation-check: building and running the unchanged tests"
if ! out=$(build_and_test "$logs/unchanged.log"); then
    echo "mutation-check: the unchanged tree fails already ($out); see $logs/unchanged.log" >&2
    exit 2
fi

survived=0
for m in "${mutations[@]}"; do
    IFS='|' read -r -d '' name file find replace <<<"$m" || true
    replace=${replace%$'\n'}
    if (( ${#selected[@]} )); then
        keep=0
        for want in "${selected[@]}"; do [[ $want == "$name" ]] && keep=1; done
        (( keep )) || continue
    fi
    target=$tree/src/transport/$file
    original=$(<"$target")
    mutated=${original/"$find"/"$replace"}
    if [[ $mutated == "$original" ]]; then
        printf '%-26s NOT APPLIED: "%s" is not in src/transport/%s\n' "$name" "${find%%$'\n'*}" "$file"
        survived=1
        continue
    fi
    cp "$target" "$work/original"
    printf '%s\n' "$mutated" >"$target"
    if out=$(build_and_test "$logs/$name.log" --gtest_fail_fast); then
        printf '%-26s SURVIVED: every test passed (%s)\n' "$name" "$logs/$name.log"
        survived=1
    elif [[ $out == "(build failed)" ]]; then
        printf '%-26s DOES NOT BUILD: fix the mutation (%s)\n' "$name" "$logs/$name.log"
        survived=1
    else
        printf '%-26s caught by %s\n' "$name" "$out"
    fi
    cp "$work/original" "$target"
done

if (( survived )); then
    echo "mutation-check: some mutations were not caught"
    exit 1
fi
echo "mutation-check: every mutation was caught"
