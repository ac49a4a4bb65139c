#!/usr/bin/env bash
# The Changes tab in a real window under Xvfb with a window manager: a git
# project with an added, a modified, a deleted, a renamed and a binary
# file, registered with morv-cli. Opening the thread and its Changes tab
# scans the worktree; each file is then chosen by a click on its row in
# the change tree, its comparison is shown (the log says so), and the
# screenshot shows the two panes as the file's rows paint them: the
# removed tint on the left, the added tint on the right, the gutters, or
# no rows at all for the binary file.
# The state also holds a project whose directory was deleted, and the
# updates directory a ready install of the version the program runs as:
# the start-up refresh still succeeds and confirms that version's health,
# so the update is never rolled back for a repository the user removed.
# Usage: changes_test.sh MORV_NATIVE MORV_CLI VERSION
set -euo pipefail
bin=$1
cli=$2
version=$3
. "$(dirname "$0")/x_session.sh"

export SHELL=/bin/sh
repo=$work/repo
git_() { git -C "$repo" -c user.name=Morv -c user.email=morv@example.invalid "$@"; }
git init -q -b main "$repo"
printf 'one\ntwo\nthree\n' >"$repo/modified.txt"
printf 'gone 1\ngone 2\n' >"$repo/deleted.txt"
printf 'moved 1\nmoved 2\n' >"$repo/old.txt"
printf 'PNG\0\1\2\3' >"$repo/image.bin"
git_ add -A
git_ commit -q -m init
printf 'one\nTWO\nthree\n' >"$repo/modified.txt"
rm "$repo/deleted.txt"
mkdir "$repo/docs"
git_ mv old.txt docs/new.txt
printf 'new 1\nnew 2\n' >"$repo/added.txt"
git_ add added.txt
printf 'PNG\0\4\5\6\7' >"$repo/image.bin"

"$cli" project add "$repo" >"$work/cli.out" 2>&1 || fail "project add: $(cat "$work/cli.out")"
gone=$work/gone
git init -q -b main "$gone"
"$cli" project add "$gone" >"$work/cli.out" 2>&1 || fail "project add: $(cat "$work/cli.out")"
rm -rf "$gone"

updates=$XDG_DATA_HOME/morv/updates
id=0123456789abcdef0123456789abcdef
mkdir -p "$updates/transactions"
chmod 755 "$updates" "$updates/transactions"
cat >"$updates/transactions/install-$id.json" <<EOF
{
  "schema_version": 1,
  "transaction_id": "$id",
  "version": "$version",
  "architecture": "macos-aarch64",
  "minimum_macos": null,
  "channel": "stable",
  "source_bundle": "$updates/prepared/$id/Morv.app",
  "destination_bundle": "$work/Applications/Morv.app",
  "staging_bundle": "$work/Applications/.Morv.app.update-$id",
  "backup_bundle": "$work/Applications/.Morv.app.backup-$id",
  "phase": "ready"
}
EOF

start_display
MORV_LOG=morv_native=debug start_app "$bin"
activate

# logged TEXT: how many lines of the log hold TEXT.
logged() { grep -cF -- "$1" "$work/log" || true; }
# log_grew TEXT COUNT: the log holds TEXT on more than COUNT lines.
log_grew() { [ "$(logged "$1")" -gt "$2" ]; }
# A fresh screenshot, then every POINT=R,G,B within one of its expected
# value per channel (blending rounds); a new mismatch is told on stderr.
told=
pixels_are() {
  screenshot
  local format="" want
  for want in "$@"; do format+="${want%%=*} %[pixel:p{${want%%=*}}]\n"; done
  local now
  now=$(/usr/bin/convert "$work/shot.png" -format "$format" info: |
    awk -v wants="$*" 'BEGIN { n = split(wants, w, " ") }
      {
        split(w[NR], pair, "="); split(pair[2], y, ",")
        got = $2; gsub(/[^0-9,]/, "", got); split(got, x, ",")
        for (i = 1; i <= 3; i++)
          if (x[i] - y[i] > 1 || y[i] - x[i] > 1) {
            print "(" $1 ") is " got ", expected " pair[2]; exit
          }
      }')
  [ -z "$now" ] && return 0
  [ "$now" = "$told" ] || echo "$now" >&2
  told=$now
  return 1
}
# over HEX ALPHA BELOW: HEX at ALPHA (of 255) blended over the colour BELOW.
over() {
  local -a below
  IFS=, read -ra below <<<"$3"
  local i c out=
  for i in 0 1 2; do
    c=$((16#${1:2*i:2}))
    out+=${out:+,}$(((c * $2 + below[i] * (255 - $2) + 127) / 255))
  done
  echo "$out"
}

black=0,0,0
added=$(over 6BBF7A 28 $black)
removed=$(over E06C75 30 $black)
gutter=$(over 0B0D10 185 $black)
selected=34,40,49 # #222831
hovered=24,28,33  # #181C21
column=11,13,16   # #0B0D10, also the file header
labels=20,23,27   # #14171B
border=42,47,54   # #2A2F36

# click_row WHAT X Y TOP: clicks a row that takes the hovered look (its
# background inset 4 and 1) once a frame has seen the pointer over it, so
# that the press lands on a row that knows it is under the pointer. The
# toolkit reads the pointer's position once per frame: the pointer stays
# until the click has had its effect.
click_row() {
  xdotool mousemove --window "$win" --sync "$2" "$3"
  wait_until 5 "the pointer over $1" pixels_are "$2,$(($4 + 3))=$hovered"
  xdotool click 1
}
# Away from the tree, so that no tooltip or hovered row covers the view.
pointer_away() { xdotool mousemove --window "$win" --sync 700 16; }

# Layout of the 1080x720 window: the sidebar is 298 wide, the title bar and
# the bottom bar 32 high. The project list starts under the sidebar's
# 32-high top strip with the 32-high project header, then 28-high rows.
wait_until 15 "the start-up refresh" log_grew "action=Refreshing projects ok=true" 0
confirmed() { [ -f "$updates/health/$version.json" ]; }
wait_until 10 "version $version to be confirmed healthy" confirmed
grep -q "\"$id\"" "$updates/health/$version.json" || fail "the marker names no transaction"
click_row "the thread's row" 150 $((32 + 32 + 28 / 2)) $((32 + 32))
wait_until 10 "the thread to open" log_grew "action=Opening thread ok=true" 0
# The bottom bar ends with 10 points of space, then the Changes tab.
click $((1080 - 10 - 6)) $((720 - 32 / 2))
wait_until 10 "the worktree scan" log_grew "action=Scanning changes ok=true" 0
# The scan selects the first file of the list and compares it.
wait_until 10 "the first file's comparison" log_grew "file diff shown file=added.txt rows=2" 0

# The central area is 782 wide: the tree column takes clamp(0.27 x 782,
# 224, 310) = 224 of it, under a 38-high header; directories come first
# (24-high rows), then the files (25-high rows), a directory's files
# indented under it. The diff pane fills the rest: W = 558, a 38-high file
# header, 26-high column labels, then 20-high rows in two columns of W / 2
# (every line here is short), each opening with a 46-wide gutter.
tree_top=$((32 + 38))
declare -A row_top=(
  [docs/new.txt]=$((tree_top + 24))
  [added.txt]=$((tree_top + 24 + 25))
  [deleted.txt]=$((tree_top + 24 + 2 * 25))
  [image.bin]=$((tree_top + 24 + 3 * 25))
  [modified.txt]=$((tree_top + 24 + 4 * 25))
)
pane=522
half=$((pane + 558 / 2))
body=$((32 + 38 + 26))
# cells ROW LEFT_GUTTER LEFT RIGHT_GUTTER RIGHT: the four samples of a row
# (gutter and free cell space) as pixels_are expects them.
cells() {
  local y=$((body + 20 * $1 + 10))
  echo "$((pane + 20)),$y=$2 $((pane + 250)),$y=$3 $((half + 20)),$y=$4 $((half + 250)),$y=$5"
}
# The tree shows exactly the chosen file's row selected (its background is
# inset 4 and 1), and the pane its header and column labels.
chrome() {
  local file want
  for file in "${!row_top[@]}"; do
    want=$column
    [ "$file" = "$1" ] && want=$selected
    echo "500,$((${row_top[$file]} + 3))=$want"
  done
  echo "1000,40=$column 1000,83=$labels"
  # One-pixel rules: under the file header, under the column labels and
  # down the tree's right edge, each exactly one pixel of the border colour.
  echo "1000,69=$border 1000,70=$labels 1000,95=$border 521,400=$border 522,400=$black"
}

# check_file FILE SUMMARY PIXELS...: chooses FILE in the tree (unless it is
# shown already), waits for its comparison, then for PIXELS and the chrome.
shown=
check_file() {
  local file=$1 summary=$2
  shift 2
  if [ "$file" != "$shown" ]; then
    local before
    before=$(logged "file diff shown file=$file $summary")
    click_row "$file" 500 $((${row_top[$file]} + 25 / 2)) "${row_top[$file]}"
    wait_until 10 "the comparison of $file" log_grew "file diff shown file=$file $summary" "$before"
    pointer_away
    shown=$file
  fi
  # shellcheck disable=SC2046
  wait_until 5 "the panes of $file to be painted" pixels_are $(chrome "$file") "$@"
  echo "$file: shown"
}

# Every row added: only the gutter on the left, the added tint on the right.
# The scan chose this file; it is chosen again by a click at the end.
shown=added.txt
added_rows="$(cells 0 "$gutter" $black "$(over 0B0D10 185 "$added")" "$added")
  $(cells 1 "$gutter" $black "$(over 0B0D10 185 "$added")" "$added")
  $(cells 2 $black $black $black $black)"
# shellcheck disable=SC2086
check_file added.txt "rows=2 binary=false" $added_rows
# shellcheck disable=SC2046
check_file deleted.txt "rows=2 binary=false" \
  $(cells 0 "$(over 0B0D10 185 "$removed")" "$removed" "$gutter" $black) \
  $(cells 1 "$(over 0B0D10 185 "$removed")" "$removed" "$gutter" $black) \
  $(cells 2 $black $black $black $black)
# A pure rename: the same lines on both sides, untinted.
# shellcheck disable=SC2046
check_file docs/new.txt "rows=2 binary=false" \
  $(cells 0 "$gutter" $black "$gutter" $black) \
  $(cells 1 "$gutter" $black "$gutter" $black)
# No rows at all: the note stands in the middle of an empty body.
# shellcheck disable=SC2046
check_file image.bin "rows=0 binary=true" \
  $(cells 0 $black $black $black $black)
# One changed line between two unchanged ones.
# shellcheck disable=SC2046
check_file modified.txt "rows=3 binary=false" \
  $(cells 0 "$gutter" $black "$gutter" $black) \
  $(cells 1 "$(over 0B0D10 185 "$removed")" "$removed" "$(over 0B0D10 185 "$added")" "$added") \
  $(cells 2 "$gutter" $black "$gutter" $black)
# shellcheck disable=SC2086
check_file added.txt "rows=2 binary=false" $added_rows

diffs=$(logged "action=Loading diff ok=true")
[ "$diffs" -eq 6 ] || fail "$diffs comparisons finished, expected 6"
if grep -q 'ok=false' "$work/log"; then fail "an action failed: $(grep 'ok=false' "$work/log")"; fi

close_app
echo "changes test passed"
