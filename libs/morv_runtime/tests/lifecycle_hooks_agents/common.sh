# Shared by the stand-in agents: argument logging and the turn loop.
#
# MORV_TEST_AGENT_LOG  when set, each argument is appended to it on its own
#                      line after a line "<agent> <count>"
# MORV_TEST_AGENT_STAY when set, one turn runs per line read from standard
#                      input until end of input; otherwise one turn runs and
#                      the agent exits 0

log_args() {
  name=$1
  shift
  if [ -n "${MORV_TEST_AGENT_LOG:-}" ]; then
    printf '%s %s\n' "$name" "$#" >>"$MORV_TEST_AGENT_LOG"
    for arg in "$@"; do printf '%s\n' "$arg" >>"$MORV_TEST_AGENT_LOG"; done
  fi
}

# Runs `turn` once, or once per input line.
run_turns() {
  if [ -n "${MORV_TEST_AGENT_STAY:-}" ]; then
    while IFS= read -r _prompt; do turn; done
  else
    turn
  fi
}

# Decodes the body of one JSON string (no surrounding quotes): enough for
# \" \\ and \/ escapes, which is all a file path needs.
json_unescape() {
  printf '%s' "$1" | sed -e 's/\\\\/\x01/g' -e 's/\\"/"/g' -e 's/\\\//\//g' -e 's/\x01/\\/g'
}
