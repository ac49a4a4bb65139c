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
runs=${MORV_BENCH_RUNS:-11}

if ! log=$(cmake --build "$build" --target morv_git_diff_driver morv_git_bench_inputs 2>&1); then
  echo "$log" >&2
  echo "run.sh: building the benchmark programs failed" >&2
  exit 1
fi
driver=$(find "$build" -type f -name morv_git_diff_driver -perm -u+x | head -n 1)
inputs=$(find "$build" -type f -name morv_git_bench_inputs -perm -u+x | head -n 1)
if [[ -z "$driver" || -z "$inputs" ]]; then
  echo "run.sh: benchmark programs not built" >&2
  exit 1
fi

work=$(mktemp -d "$build/diff-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$inputs" "$work"

# git without the user's or the system's configuration.
mkdir "$work/home"
export HOME="$work/home" GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null

# Processor time in milliseconds of one run of the command.
cpu_ms() {
  local TIMEFORMAT='%3U %3S' times
  times=$({ time "$@" >/dev/null 2>&1 || true; } 2>&1)
  awk -v t="$times" 'BEGIN { split(t, p, " "); print (p[1] + p[2]) * 1000 }'
}

median() { sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }

for case in scattered unrelated insert-top two-letter words; do
  old="$work/$case.old"
  new="$work/$case.new"
  # One untimed run each, so both start with the files in the page cache.
  "$driver" "$old" "$new" >/dev/null
  git diff --no-index --no-color "$old" "$new" >/dev/null || true
  # Alternate the two, so a change in the machine's load hits both alike.
  : >"$work/ours"
  : >"$work/git"
  for ((i = 0; i < runs; i++)); do
    cpu_ms "$driver" "$old" "$new" >>"$work/ours"
    cpu_ms git diff --no-index --no-color "$old" "$new" >>"$work/git"
  done
  ours=$(median <"$work/ours")
  theirs=$(median <"$work/git")
  awk -v name="$case" -v a="$ours" -v b="$theirs" 'BEGIN { printf "diff-%s: %.2f\n", name, a / b }'
  if [[ -n "${MORV_BENCH_VERBOSE:-}" ]]; then
    echo "  ours ${ours} ms, git ${theirs} ms (processor time, median of $runs)" >&2
  fi
done
