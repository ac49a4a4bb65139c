#!/usr/bin/env bash
# The main road in a real window under Xvfb with a window manager: a git
# project whose thread remembers a custom agent command; opening the thread
# starts it in the terminal pane, typed keys and a paste reach it as the
# exact bytes a terminal sends, its output is painted in the pane, and the
# agent picker starts a second agent by mouse clicks, which is recorded in
# the state file; a window destroyed from outside closes cleanly. Usage: terminal_test.sh MORV_NATIVE
set -euo pipefail
bin=$1
. "$(dirname "$0")/x_session.sh"

# A login shell that reads nothing of the developer's own; the agents are
# named by absolute paths, so whatever PATH the shell's profile sets is fine.
export SHELL=/bin/sh

repo=$work/repo
git init -q -b main "$repo"
git -C "$repo" -c user.name=Morv -c user.email=morv@example.invalid commit -q --allow-empty -m init

# The custom agent: switches its terminal to raw mode, asks for application
# cursor keys and bracketed paste, paints a marker with a background colour
# of its own, then logs every byte it receives.
agent=$work/agent.sh
cat >"$agent" <<EOF
#!/bin/sh
echo \$\$ >"$work/agent.pid"
stty raw -echo
printf '\033[?1h\033[?2004h'
printf '\033[48;2;200;30;140m          \033[0m AGENT READY\r\n'
exec cat >"$work/agent.bytes"
EOF
# The stand-in for Pi, started from the picker: notes its arguments.
pi=$work/pi.sh
cat >"$pi" <<EOF
#!/bin/sh
echo \$\$ >"$work/pi.pid"
printf '%s\n' "\$@" >"$work/pi.args.tmp"
mv "$work/pi.args.tmp" "$work/pi.args"
exec cat >/dev/null
EOF
chmod +x "$agent" "$pi"

project=8d5c7a52-4c1e-4b8e-9d8e-1f0a2b3c4d5e
thread=1b2c3d4e-5f60-4718-a9b0-c1d2e3f40516
stamp=2026-01-01T00:00:00Z
state=$XDG_DATA_HOME/morv/state.json
mkdir -p "$(dirname "$state")"
jq -n --arg repo "$repo" --arg agent "$agent" --arg pi "$pi" --arg project "$project" \
  --arg thread "$thread" --arg stamp "$stamp" '{
    schema_version: 3,
    projects: [{id: $project, name: "repo", main_path: $repo, kind: "Git",
                worktree_dir_template: "../worktrees/{repo}", quick_base: null,
                preferred_editor: null, created_at: $stamp}],
    prefs: {pi_bin: $pi},
    threads: [{id: $thread, project_id: $project, title: "repo",
               workspace: {kind: "git_worktree", path: $repo},
               selected_agent: {Custom: {command: $agent, args: []}},
               created_at: $stamp, updated_at: $stamp}],
    agent_bindings: [],
    last_selected_thread_id: $thread,
    worktree_agents: {}
  }' >"$state"

# Agents outlive the window; end them with the test.
forget_agents() {
  for f in "$work/agent.pid" "$work/pi.pid"; do
    [ -s "$f" ] && kill "$(cat "$f")" 2>/dev/null || true
  done
  x_session_cleanup
}
trap forget_agents EXIT

start_display
start_app "$bin"
activate

# Layout of the 1080x720 window: the sidebar is 298 wide, the title bar
# and the bottom bar 32 high; the project list starts under the sidebar's
# 32-high top strip with the 32-high project header, then 28-high rows.
# Once the start-up refresh has listed the worktree and selected its
# thread again, the row's inner rectangle (inset 4 and 1) is filled with
# the selected colour.
row_top=$((32 + 32))
wait_until 15 "the thread row selected at start-up" pixel_is 200,$((row_top + 3)) "srgb(34,40,49)"
click 150 $((row_top + 28 / 2))
wait_until 15 "the custom agent to start" test -s "$work/agent.pid"

# The terminal's inner area starts 10 right of and 8 below the central
# area's corner (298, 32); the marker fills the first ten cells of row 0.
wait_until 15 "the agent's marker in the terminal pane" pixel_is 318,45 "srgb(200,30,140)"

# Keys, then a paste whose text tries to end the bracketed paste early.
xdotool type --delay 30 'Hi'
xdotool key --delay 30 Return Up ctrl+c
# Alt with a letter, digit or punctuation: ESC and the character as typed.
xdotool key --delay 30 alt+b alt+shift+f alt+1 alt+period
# xclip serves the clipboard until the display goes; kept in the
# foreground so that the test ends it.
printf 'one\033[201~two\nthree' | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
pids+=($!)
clipboard_ready() { [ "$(xclip -o -selection clipboard 2>/dev/null)" = $'one\e[201~two\nthree' ]; }
wait_until 5 "the clipboard to hold the paste" clipboard_ready
xdotool key --delay 30 ctrl+shift+v
# A last key marks the end: the pane writes in event order, so once it has
# arrived everything before it has, and anything sent beyond the expected
# bytes shows up ahead of it.
xdotool type --delay 30 'Z'
expected=$work/expected.bytes
printf 'Hi\r\033OA\003\033b\033F\0331\033.\033[200~onetwo\nthree\033[201~Z' >"$expected"
ends_with_marker() { [ "$(tail -c 1 "$work/agent.bytes" 2>/dev/null)" = Z ]; }
received() { od -An -c "$work/agent.bytes" | tr -s ' \n' ' '; }
# Short input is reported by the comparison below, with what did arrive.
for _ in $(seq 100); do ends_with_marker && break; sleep 0.1; done
cmp -s "$expected" "$work/agent.bytes" ||
  fail "agent received$(received), expected$(od -An -c "$expected" | tr -s ' \n' ' ')"

# The bottom bar (688..720) ends, from the right, with the Changes tab, the
# selected Agent tab (filled, 5 apart) and, 3 further, the agent button, all
# centred on y 704. The tabs' widths follow their labels, so the Agent tab's
# left edge is read from the screenshot: the leftmost pixel of its fill, one
# inside its border, on a row near the tabs' foot (a toast may cover their
# upper half). The button is at least 29 wide; 8 inside its right
# edge is always on it.
agent_tab_found() {
  screenshot
  agent_tab_fill_left=$(/usr/bin/convert "$work/shot.png" -crop 480x1+600+713 txt:- |
    awk -F'[,:]' '/#222831/ {x = $1 + 600; if (min == "" || x < min) min = x} END {print min}')
  [ -n "$agent_tab_fill_left" ]
}
wait_until 5 "the selected Agent tab in the bottom bar" agent_tab_found
button_x=$((agent_tab_fill_left - 1 - 5 - 3 - 8)) button_y=704
click "$button_x" "$button_y"
# The picker opens at the pointer: 224 wide and, for a running agent, 214
# high, it fits neither right of nor below the pointer, so it lies 8 left
# of and above it. Inside its 6-wide margin come the 12-high heading, 4 of
# space and the 30-high agent rows, Pi first.
picker_x=$((button_x - 8 - 224)) picker_y=$((button_y - 8 - 214))
# The popover's fill (inside its frame, beside the heading) shows it open
# where the layout puts it; the Pi row takes the hover colour under the
# pointer before it is clicked.
wait_until 5 "the agent picker at ($picker_x,$picker_y)" \
  pixel_is $((picker_x + 3)),$((picker_y + 100)) "srgb(20,23,27)"
pi_x=$((picker_x + 6 + 4)) pi_y=$((picker_y + 6 + 12 + 4 + 15))
xdotool mousemove --window "$win" --sync "$pi_x" "$pi_y"
wait_until 5 "the picker's Pi row under the pointer" pixel_is "$pi_x,$pi_y" "srgb(24,28,33)"
xdotool click 1
wait_until 15 "the Pi stand-in to start" test -s "$work/pi.args"
# Pi takes the thread's place: the agent that ran there is stopped.
custom_stopped() { ! kill -0 "$(cat "$work/agent.pid")" 2>/dev/null; }
wait_until 5 "the custom agent to stop" custom_stopped

session=$(grep -A1 -x -- '--session-id' "$work/pi.args" | tail -1)
[ -n "$session" ] || fail "Pi started without --session-id: $(cat "$work/pi.args")"
pi_recorded() {
  jq -e --arg thread "$thread" --arg session "$session" '
    .threads[0].selected_agent == "Pi" and
    any(.agent_bindings[]; .thread_id == $thread and .agent_kind == "Pi" and
        .provider_ref == {provider: "pi", session_id: $session} and
        .desired_process == "open" and .started_once)' "$state" >/dev/null
}
wait_until 10 "the Pi session in the state file" pi_recorded

# A window destroyed from outside takes the normal close path: exit 0, the
# agent stopped, the state file as it was.
cp "$state" "$work/state.before"
xdotool windowclose "$win"
app_exits_0 "destroying the window from outside"
pi_stopped() { ! kill -0 "$(cat "$work/pi.pid")" 2>/dev/null; }
wait_until 5 "the Pi stand-in to stop" pi_stopped
cmp -s "$work/state.before" "$state" || fail "the state file changed when the window was destroyed"
echo "terminal test passed"
