// Stand-in coding agents for the end-to-end tests, installed as `pi`,
// `codex` and `claude` in a directory that the test user's login profile
// puts first on PATH. Each prints what it was started with, keeps its
// conversation where the real agent keeps it (so the saved-conversation
// check finds it), reads lines from its terminal, and reports its turns
// through the hooks it was given, the way the real agent does:
//   a line "done"     ends the turn (finished);
//   a line "exit [N]" exits with status N (0 by default);
//   any other line    starts a turn (working) that stays open.
// Each writes its process id to "$MORV_E2E_PID_DIR/<agent>.pid".
#pragma once

#include <filesystem>
#include <string>

#include "runtime_fixture.hpp"

namespace morv_runtime::testing {

inline constexpr const char* kStandInCommon = R"sh(
printf '%s stand-in:' "$agent"; printf ' [%s]' "$@"; printf '\n'
[ -n "${MORV_E2E_PID_DIR:-}" ] && echo $$ >"$MORV_E2E_PID_DIR/$agent.pid"
# The command line of one Claude Code hook event, JSON-decoded.
hook_command() {
  printf '%s' "$settings" |
    sed -n -E 's/.*"'"$1"'":\[\{"hooks":\[\{"command":"(([^"\\]|\\.)*)".*/\1/p' |
    sed -e 's/\\"/"/g' -e 's/\\\\/\\/g'
}
turns() {
  while IFS= read -r line; do
    case $line in
      exit*) code=${line#exit}; exit ${code:-0} ;;
      done) finish ;;
      *) work "$line" ;;
    esac
  done
}
)sh";

inline constexpr const char* kPiStandIn = R"sh(#!/bin/sh
agent=pi
session= extension=
COMMON
while [ $# -gt 0 ]; do
  case $1 in
    --session-id) session=$2; shift 2 ;;
    --extension) extension=$2; shift 2 ;;
    *) shift ;;
  esac
done
grep -q agent_settled "$extension" 2>/dev/null || { echo "pi: no lifecycle extension"; exit 2; }
dir=${PI_CODING_AGENT_SESSION_DIR:-$HOME/.pi/agent/sessions}
file=$dir/2026-12-15_$session.jsonl
if [ -f "$file" ]; then echo "pi: continuing $session"; else
  mkdir -p "$dir"; : >"$file"; echo "pi: new conversation $session"; fi
# What the lifecycle extension does on agent_start and agent_settled.
report() {
  for path in "${MORV_AGENT_ACTIVITY_FILE:-}" "${MORV_AGENT_TURN_EVENT_FILE:-}"; do
    [ -n "$path" ] && printf '%s' "$1" >"$path"
  done
}
work() { report working; echo "pi: working on $1"; }
finish() { report finished; echo "pi: settled"; }
turns
)sh";

inline constexpr const char* kCodexStandIn = R"sh(#!/bin/sh
agent=codex
notify= id= resumed_in=
COMMON
while [ $# -gt 0 ]; do
  case $1 in
    --config) case $2 in notify=*) notify=${2#notify=} ;; esac; shift 2 ;;
    resume) [ "$2" = --cd ] && { resumed_in=$3; shift 2; }; id=$2; shift 2 ;;
    *) shift ;;
  esac
done
if [ -n "$id" ]; then echo "codex: resumed $id in $resumed_in"; else
  id=$(cat /proc/sys/kernel/random/uuid)
  dir=${CODEX_HOME:-$HOME/.codex}/sessions/$(date -u +%Y/%m/%d)
  mkdir -p "$dir"
  stamp=$(date -u +%Y-%m-%dT%H:%M:%S.000Z)
  printf '{"timestamp":"%s","type":"session_meta","payload":{"id":"%s","timestamp":"%s","cwd":"%s"}}\n' \
    "$stamp" "$id" "$stamp" "$(pwd -P)" >"$dir/rollout-$id.jsonl"
  echo "codex: new conversation"
fi
# The notify command is a JSON array; its first element is the program.
program=$(printf '%s' "$notify" | sed -n -E 's/^\["([^"]*)",.*/\1/p')
work() { echo "codex: working on $1"; }
finish() {
  [ -n "$program" ] && "$program" --agent-event finished \
    "{\"type\":\"agent-turn-complete\",\"thread-id\":\"$id\"}"
  echo "codex: turn complete"
}
turns
)sh";

inline constexpr const char* kClaudeStandIn = R"sh(#!/bin/sh
agent=claude
settings= session= resume=
COMMON
while [ $# -gt 0 ]; do
  case $1 in
    --settings) settings=$2; shift 2 ;;
    --session-id) session=$2; shift 2 ;;
    --resume) resume=$2; shift 2 ;;
    *) shift ;;
  esac
done
dir=${CLAUDE_CONFIG_DIR:-$HOME/.claude}/projects/$(pwd -P | tr / -)
if [ -n "$resume" ]; then
  [ -f "$dir/$resume.jsonl" ] || { echo "No conversation found with session ID: $resume"; exit 1; }
  echo "claude: resumed $resume"
else
  mkdir -p "$dir"; : >"$dir/$session.jsonl"; echo "claude: new conversation $session"
fi
hook() { command=$(hook_command "$1"); [ -n "$command" ] && echo '{}' | sh -c "$command"; }
work() { hook UserPromptSubmit; echo "claude: working on $1"; }
finish() { hook Stop; echo "claude: stopped"; }
turns
)sh";

// Writes the three stand-ins into `bin`.
inline void install_stand_ins(const std::filesystem::path& bin) {
  auto with_common = [](std::string script) {
    auto at = script.find("COMMON\n");
    script.replace(at, 7, kStandInCommon);
    return script;
  };
  write_executable(bin / "pi", with_common(kPiStandIn));
  write_executable(bin / "codex", with_common(kCodexStandIn));
  write_executable(bin / "claude", with_common(kClaudeStandIn));
}

}  // namespace morv_runtime::testing
