#!/bin/bash
# Times the diff engine against git's own diff on the same two files, each
# as a whole process run, and prints one "diff-<case>: <ratio>" line per
# case: the median processor time (user + system) of our driver over git's.
# Below 1.0 means we are faster. Processor time rather than wall time, so a
# busy machine skews both sides alike.
# Usage: libs/morv_git/bench/run.sh BUILD_DIR   (a Release build configured
# with -DMORV_BUILD_BENCHMARKS=ON)
set -euo pipefail

build=${1:?usage: run.sh BUILD_DIR}
runs=${MORV_BENCH_RUNS:-9}

cmake --build "$build" --target morv_git_diff_driver morv_git_bench_inputs >/dev/null
driver=$(find "$build" -type f -name morv_git_diff_driver -perm -u+x | head -n 1)
inputs=$(find "$build" -type f -name morv_git_bench_inputs -perm -u+x | head -n 1)
if [[ -z "$driver" || -z "$inputs" ]]; then
  echo "run.sh: benchmark programs not built" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$inputs" "$work"

# git without the user's or the system's configuration.
mkdir "$work/home"
export HOME="$work/home" GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null

# Median processor time in milliseconds of $runs runs of the command.
median_ms() {
  local i
  : >"$work/times"
  for ((i = 0; i < runs; i++)); do
    local TIMEFORMAT='%3U %3S'
    { time "$@" >/dev/null 2>&1 || true; } 2>>"$work/times"
  done
  awk '{ print ($1 + $2) * 1000 }' "$work/times" | sort -n |
    awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}

for case in scattered unrelated insert-top; do
  old="$work/$case.old"
  new="$work/$case.new"
  # One untimed run each, so both start with the files in the page cache.
  "$driver" "$old" "$new" >/dev/null
  git diff --no-index --no-color "$old" "$new" >/dev/null || true
  ours=$(median_ms "$driver" "$old" "$new")
  theirs=$(median_ms git diff --no-index --no-color "$old" "$new")
  awk -v name="$case" -v a="$ours" -v b="$theirs" 'BEGIN { printf "diff-%s: %.2f\n", name, a / b }'
  if [[ -n "${MORV_BENCH_VERBOSE:-}" ]]; then
    echo "  ours ${ours} ms, git ${theirs} ms (processor time, median of $runs)" >&2
  fi
done
