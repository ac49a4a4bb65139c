#!/bin/bash
# Times `morv-cli wt list` on a repository with 50 linked worktrees against
# the git commands it runs (the top-level query, the listing, then one
# status per worktree), the status runs spread by `xargs -P` over the
# processors, and prints "wt-list: <ratio>": the median wall time of ours
# over the peer's. Wall time, since both sides run their work in parallel.
# Usage: apps/morv_cli/bench/run.sh BUILD_DIR   (a Release build)
set -euo pipefail

build=${1:?usage: run.sh BUILD_DIR}
runs=${MORV_BENCH_RUNS:-11}

if ! log=$(cmake --build "$build" --target morv-cli 2>&1); then
  echo "$log" >&2
  echo "run.sh: building morv-cli failed" >&2
  exit 1
fi
cli=$(find "$build" -type f -name morv-cli -perm -u+x | head -n 1)
if [[ -z "$cli" ]]; then
  echo "run.sh: morv-cli not built" >&2
  exit 1
fi

work=$(mktemp -d "$build/wt-list-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/home"
export HOME="$work/home" GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null

repo="$work/repo"
git init -q -b main "$repo"
for i in $(seq 1 40); do echo "line $i" >"$repo/file$i.txt"; done
git -C "$repo" add -A
git -C "$repo" -c user.name=bench -c user.email=bench@example.invalid commit -q -m first
for i in $(seq 1 50); do
  git -C "$repo" worktree add -q -b "w$i" "$work/wt/w$i" main
  # A few dirty worktrees, so some status runs have something to report.
  if ((i % 5 == 0)); then echo changed >>"$work/wt/w$i/file1.txt"; fi
done

peer() {
  git -C "$repo" rev-parse --show-toplevel >/dev/null
  git -C "$repo" worktree list --porcelain -z | tr '\0' '\n' | sed -n 's/^worktree //p' |
    xargs -d '\n' -P "$(nproc)" -I{} git -C {} status --porcelain=v1 -z --untracked-files=all \
      >/dev/null
}
ours() { "$cli" wt list --repo "$repo" >/dev/null; }

# Wall time in milliseconds of one run of a function.
wall_ms() {
  local TIMEFORMAT='%3R' times
  times=$({ time "$@" >/dev/null 2>&1 || true; } 2>&1)
  awk -v t="$times" 'BEGIN { print t * 1000 }'
}

median() { sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }

ours
peer
: >"$work/ours"
: >"$work/peer"
for ((i = 0; i < runs; i++)); do
  wall_ms ours >>"$work/ours"
  wall_ms peer >>"$work/peer"
done
a=$(median <"$work/ours")
b=$(median <"$work/peer")
awk -v a="$a" -v b="$b" 'BEGIN { printf "wt-list: %.2f\n", a / b }'
if [[ -n "${MORV_BENCH_VERBOSE:-}" ]]; then
  echo "  ours ${a} ms, git with xargs -P ${b} ms (wall time, median of $runs)" >&2
fi
