#!/usr/bin/env bash
# TUI flood: the processor time a terminal takes to show 2,000 full
# redraws of a 200x50 screen, as a full-screen program that repaints
# everything writes them: each row placed by a cursor move, in a few
# colours, every cell written. Each side's grid is at least 200x50 (ours:
# the window grown until the pane's session reports it). Timed from the
# start of the output until the program is idle again after the last
# redraw, all its threads; three rounds, the sides taking turns. Prints
# "tui-flood: <ratio>", our median over alacritty's (at most 1.0 meets the
# target), and the ratio over xterm's. Usage: tui_flood.sh MORV_NATIVE XPROBE
set -euo pipefail
bin=$1
. "$(dirname "$0")/harness.sh"
rounds=${MORV_BENCH_FLOOD_ROUNDS:-3} redraws=2000 cols=200 lines=50
# Room for a 200x50 grid in every side's window.
screen_size=2560x1600

# The redraws, made once: frame f shifts the text by f columns.
awk -v frames="$redraws" -v cols="$cols" -v lines="$lines" 'BEGIN {
  text = "const auto result = runtime->open(path); if (!result) return err; "
  while (length(text) < 2 * cols + 80) text = text text
  for (f = 0; f < frames; f++) {
    printf "\033[H"
    for (r = 1; r <= lines; r++) {
      start = (f + r * 7) % 80 + 1
      printf "\033[%d;1H\033[0;3%dm%s\033[1;37m%s\033[0;3%dm%s", r, r % 7 + 1,
        substr(text, start, 60), substr(text, start + 60, 20), (r + 3) % 7 + 1,
        substr(text, start + 80, cols - 80)
    }
  }
  printf "\033[0m"
}' >"$work/flood"

# The flood's stand-in agent: notes its pid and, until told to go, the
# size of its terminal; then writes the redraws, notes that it is done and
# echoes what it is sent.
flood_agent=$work/flood-agent.sh
cat >"$flood_agent" <<AGENT
#!/bin/sh
echo \$\$ >"$work/agent.\$1.pid"
while [ ! -e "$work/go" ]; do
  stty size >"$work/size.tmp" && mv "$work/size.tmp" "$work/size"
  sleep 0.1
done
cat "$work/flood"
: >"$work/agent.\$1.done"
exec cat
AGENT
chmod +x "$flood_agent"

# grid_fits: the session's terminal is at least 200x50.
grid_fits() {
  local size
  size=$(cat "$work/size" 2>/dev/null) || return 1
  [ "${size% *}" -ge "$lines" ] && [ "${size#* }" -ge "$cols" ]
}
# grow_window: grows our window by the cells its session lacks, estimated
# at 7x14 pixels each, until the grid fits.
grow_window() {
  local attempt rows columns width height
  for attempt in 1 2 3 4 5 6; do
    grid_fits && return 0
    read -r rows columns <"$work/size"
    eval "$(xdotool getwindowgeometry --shell "$win")"
    width=$((WIDTH + (columns < cols ? (cols - columns) * 7 + 7 : 0)))
    height=$((HEIGHT + (rows < lines ? (lines - rows) * 14 + 14 : 0)))
    rm -f "$work/size"
    xdotool windowsize "$win" "$width" "$height"
    wait_until 30 "the session to report its new size" test -s "$work/size"
  done
  grid_fits || fail "the pane's grid stays smaller than ${cols}x${lines}: $(cat "$work/size")"
}

# idle_after_done: the agent has written everything and the program used
# at most a tenth of a core over the last second (while it takes the
# flood, it uses a whole one).
idle_after_done() {
  test -e "$work/agent.0.done" || return 1
  local before after
  before=$(cpu_ticks "$app")
  sleep 1
  after=$(cpu_ticks "$app")
  [ $(((after - before) * 10)) -le "$(getconf CLK_TCK)" ]
}
# flood SIDE: lets the agent go and adds the processor seconds the program
# took until it was idle again to cpu.SIDE.
flood() {
  local before after
  before=$(cpu_ticks "$app")
  : >"$work/go"
  wait_until 300 "$1 to finish the flood" idle_after_done
  after=$(cpu_ticks "$app")
  awk -v t="$((after - before))" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f\n", t / hz }' \
    >>"$work/cpu.$1"
  rm -f "$work/go" "$work/size"
}

start_display
park_pointer
write_state 1 "$flood_agent"
for _ in $(seq "$rounds"); do
  start_app "$bin"
  activate
  click 150 $((32 + 32 + 14))
  wait_until 60 "the flood agent to start" test -s "$work/size"
  grow_window
  read -r rows columns <"$work/size"
  our_grid=${columns}x$rows
  flood ours
  stop_program
  for i in "${!peer_names[@]}"; do
    peer_grid=${cols}x${lines} start_peer "$i" "$flood_agent" 0
    wait_until 60 "the flood agent in ${peer_names[$i]} to start" grid_fits
    flood "${peer_names[$i]}"
    stop_program
  done
done
ours=$(median_of "$work/cpu.ours") alacritty=$(median_of "$work/cpu.alacritty")
xterm=$(median_of "$work/cpu.xterm")
echo "tui-flood: $(ratio "$ours" "$alacritty") (${ours} s of processor time over alacritty's" \
  "${alacritty} s; over xterm's ${xterm} s: $(ratio "$ours" "$xterm"); $redraws redraws of" \
  "${cols}x${lines}, our grid $our_grid; medians of $rounds)"
