#!/bin/bash
# Builds and runs the desktop program's benchmarks: the frame benchmarks
# ("frame: <ratio>", "diff-view: <ratio>") and, each on a private Xvfb
# beside its peers, the window's idle cost, start-up, key echo and memory
# ("idle-cpu-agent:", "idle-cpu-empty:", "start-up:", "start-up-cpu:",
# "tui-flood:", "key-echo:", "memory-pss:", "memory-private:"; the README
# says what each compares).
# Usage: apps/morv_gpui/bench/run.sh BUILD_DIR   (configured with
# -DMORV_BUILD_BENCHMARKS=ON)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: run.sh BUILD_DIR}
if ! log=$(cmake --build "$build" --target morv-native morv_native_frame_bench morv_native_diff_bench 2>&1); then
  echo "$log" >&2
  echo "run.sh: building the frame benchmark failed" >&2
  exit 1
fi
find_exe() { find "$build" -type f -name "$1" -perm -u+x | head -n 1; }
XDG_DATA_HOME=$(mktemp -d) "$(find_exe morv_native_frame_bench)"
"$(find_exe morv_native_diff_bench)"

xprobe=$build/xprobe
cc -O2 -Wall -o "$xprobe" "$here/desktop/xprobe.c" -lX11 -lXtst -lXdamage
native=$(find_exe morv-native)
status=0
for bench in idle_cpu start_up tui_flood key_echo rss_sessions; do
  bash "$here/desktop/$bench.sh" "$native" "$xprobe" || {
    echo "run.sh: $bench failed" >&2
    status=1
  }
done
exit $status
