#!/usr/bin/env bash
# Checks the C++ sources the way the project's .clang-format and .clang-tidy say,
# before you stop: clang-format over src/, tests/, tools/ and bench/, clang-tidy
# over src/ with Clang's thread-safety analysis on (-Wthread-safety: a member
# GUARDED_BY a lock touched without it, a lock not given back, a function that
# REQUIRES a lock called without it; see src/platform/thread_annotations.h).
# Exits non-zero on any finding.
#
#   scripts/lint.sh          the files changed since main (committed or not)
#   scripts/lint.sh --all    every file (clang-tidy over all of src/ takes minutes)
#   scripts/lint.sh FILE...  the files given
#
# clang-tidy reads build/compile_commands.json (or $QUILLON_BUILD_DIR's): build
# first. QUILLON_JOBS sets how many files it checks at once (default 2).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLON_BUILD_DIR:-$root/build}
jobs=${QUILLON_JOBS:-2}
cd "$root"

pick() {  # the C++ files among the paths on stdin that the checks cover
  grep -E '^(src|tests|tools|bench)/.*\.(cpp|h)$' | sort -u | while read -r f; do
    [ -f "$f" ] && printf '%s\n' "$f"
  done
}

if [ "${1:-}" = --all ]; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard | pick)
elif [ $# -gt 0 ]; then
  mapfile -t files < <(for f in "$@"; do realpath --relative-to="$root" "$f"; done | pick)
else
  base=$(git merge-base HEAD main)
  mapfile -t files < <({ git diff --name-only "$base"; git ls-files --others --exclude-standard; } | pick)
fi
if [ ${#files[@]} -eq 0 ]; then
  echo "lint: no C++ files to check"
  exit 0
fi

tool() {  # the version 14 tool, which the configuration files are written for
  for t in "$1-14" "$1"; do
    if command -v "$t" >/dev/null && "$t" --version | grep -q 'version 14\.'; then
      echo "$t"
      return
    fi
  done
  echo "lint: $1 14 is not installed (apt-get install $1-14)" >&2
  exit 2
}
format=$(tool clang-format)
tidy=$(tool clang-tidy)

status=0
echo "lint: clang-format over ${#files[@]} files"
if ! "$format" --dry-run --Werror "${files[@]}"; then
  echo "lint: run $format -i on the files above" >&2
  status=1
fi

# clang-tidy checks translation units: the changed sources of src/, and for a
# changed header the sources of src/ that include it.
db=$build/compile_commands.json
if [ ! -f "$db" ]; then
  echo "lint: $db is missing; build first (scripts/build.sh)" >&2
  exit 2
fi
mapfile -t units < <(
  for f in "${files[@]}"; do
    case "$f" in
      src/*.cpp) echo "$f" ;;
      src/*.h) grep -rlF "#include \"${f#src/}\"" src --include='*.cpp' || true ;;
    esac
  done | sort -u)
# Only what the build compiles has the flags clang-tidy needs.
mapfile -t units < <(for u in "${units[@]}"; do
  grep -qF "\"$root/$u\"" "$db" && echo "$u"
done)
if [ ${#units[@]} -gt 0 ]; then
  echo "lint: clang-tidy over ${#units[@]} sources, $jobs at a time"
  log=$(mktemp)
  trap 'rm -f "$log"' EXIT
  runner=$(command -v run-clang-tidy-14 || command -v run-clang-tidy || true)
  if [ -n "$runner" ]; then
    # run-clang-tidy keeps each file's output together; it takes path patterns.
    mapfile -t patterns < <(for u in "${units[@]}"; do
      printf '^%s$\n' "$(printf '%s' "$root/$u" | sed 's/[.[\*^$+?(){}|]/\\&/g')"
    done)
    "$runner" -clang-tidy-binary "$(command -v "$tidy")" -p "$build" -j "$jobs" -quiet \
      -extra-arg=-Wthread-safety "${patterns[@]}" >"$log" 2>&1 || status=1
  else
    printf '%s\n' "${units[@]}" |
      xargs -P "$jobs" -n 1 "$tidy" -p "$build" --quiet --extra-arg=-Wthread-safety \
        >"$log" 2>&1 || status=1
  fi
  # Keep the findings, without colours and the "N warnings generated" chatter.
  sed -i 's/\x1b\[[0-9;]*m//g' "$log"
  grep -vE '^/[^ ]*clang-tidy[^ ]* |^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Use -system-headers' "$log" || true
  if grep -qE ': (warning|error): ' "$log"; then
    status=1
  fi
fi

if [ $status -eq 0 ]; then
  echo "lint: clean"
else
  echo "lint: findings above" >&2
fi
exit $status
