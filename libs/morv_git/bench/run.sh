#!/bin/sh
# Times the diff engine against git's own diff on the same two files, each
# as a whole process run, and prints one "diff-<case>: <ratio>" line per
# case (our median time over git's; below 1.0 means we are faster).
# Usage: libs/morv_git/bench/run.sh BUILD_DIR   (a Release build configured
# with -DMORV_BUILD_BENCHMARKS=ON)
set -eu

build=${1:?usage: run.sh BUILD_DIR}
runs=${MORV_BENCH_RUNS:-9}

cmake --build "$build" --target morv_git_diff_driver morv_git_bench_inputs >/dev/null
driver=$(find "$build" -type f -name morv_git_diff_driver -perm -u+x | head -n 1)
inputs=$(find "$build" -type f -name morv_git_bench_inputs -perm -u+x | head -n 1)
[ -n "$driver" ] && [ -n "$inputs" ] || { echo "run.sh: benchmark programs not built" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$inputs" "$work"

# git without the user's or the system's configuration.
mkdir "$work/home"
export HOME="$work/home" GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null

now() { date +%s%N; }

# Median wall time in nanoseconds of $runs runs of the command.
median() {
  i=0
  : >"$work/times"
  while [ "$i" -lt "$runs" ]; do
    start=$(now)
    "$@" >/dev/null 2>&1 || true
    end=$(now)
    echo $((end - start)) >>"$work/times"
    i=$((i + 1))
  done
  sort -n "$work/times" | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}

for case in scattered unrelated insert-top; do
  old="$work/$case.old"
  new="$work/$case.new"
  # One untimed run each, so both start with the files in the page cache.
  "$driver" "$old" "$new" >/dev/null
  git diff --no-index --no-color "$old" "$new" >/dev/null || true
  ours=$(median "$driver" "$old" "$new")
  theirs=$(median git diff --no-index --no-color "$old" "$new")
  awk -v case="$case" -v a="$ours" -v b="$theirs" \
    'BEGIN { printf "diff-%s: %.2f\n", case, a / b }'
  if [ -n "${MORV_BENCH_VERBOSE:-}" ]; then
    echo "  ours ${ours} ns, git ${theirs} ns" >&2
  fi
done
