#!/bin/bash
# Builds and runs the frame benchmark; prints "frame: <ratio>".
# Usage: apps/morv_gpui/bench/run.sh BUILD_DIR   (configured with
# -DMORV_BUILD_BENCHMARKS=ON)
set -euo pipefail
build=${1:?usage: run.sh BUILD_DIR}
if ! log=$(cmake --build "$build" --target morv_native_frame_bench 2>&1); then
  echo "$log" >&2
  echo "run.sh: building the frame benchmark failed" >&2
  exit 1
fi
bench=$(find "$build" -type f -name morv_native_frame_bench -perm -u+x | head -n 1)
XDG_DATA_HOME=$(mktemp -d) "$bench"
