# Shared by the stand-in tools: log the call, refuse argument lists the
# real tool would not be given by the updater. Sourced as
# "${0%/*}/standin_common.sh": the updater runs every tool by its full path,
# and the expansion spares a process per call.
log_call() {
  if [ -n "${MORV_STANDIN_LOG:-}" ]; then
    printf '%s' "$(basename "$0")" >> "$MORV_STANDIN_LOG"
    for a in "$@"; do printf ' %s' "$a" >> "$MORV_STANDIN_LOG"; done
    printf '\n' >> "$MORV_STANDIN_LOG"
  fi
}
unexpected() {
  echo "stand-in $(basename "$0"): unexpected arguments: $*" >&2
  exit 99
}
