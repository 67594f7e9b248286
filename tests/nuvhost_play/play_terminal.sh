#!/usr/bin/env bash
# nuvhost play in a terminal (a tmux pane): the live view under the status line, the keys
# acting on the player, and the terminal put back as it was after q and after SIGTERM.
#   play_terminal.sh NUVHOST WORK
set -euo pipefail
nuvhost=$1
work=$2
if ! command -v tmux >/dev/null 2>&1; then
  echo "play_terminal: skipped: tmux is absent (scripts/setup installs it)"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work"
unset NUV_MODULE_PATH NUV_SETTINGS_DIR
# A server of our own on a socket no earlier run can hold (a name made from the process id
# may belong to a server left by a run that was killed, as process ids come round again).
socket_dir=$(mktemp -d "${TMPDIR:-/tmp}/nuvhost-play.XXXXXX")
socket=$socket_dir/tmux
session=
tmux_() { tmux -S "$socket" -f /dev/null "$@"; }
trap 'tmux_ kill-server >/dev/null 2>&1 || true; rm -rf "$socket_dir"' EXIT
fail() {
  echo "play_terminal: $*" >&2
  echo "--- pane:" >&2
  tmux_ capture-pane -p -t "$session" 2>/dev/null | head -40 >&2 || true
  exit 1
}

# tmux draws what the program writes on its own time: the pane is looked at until it shows
# `pattern` or 30 s pass.
wait_for() {
  local pattern=$1
  for _ in $(seq 300); do
    if tmux_ capture-pane -p -t "$session" | grep -Eq -- "$pattern"; then return 0; fi
    sleep 0.1
  done
  fail "the pane never showed '$pattern'"
}

# Starts the player in a fresh session of 100 x 32 cells, named after the run. After it ends,
# the pane records its status and the terminal's modes, then waits. Earlier sessions are left
# open: killing the last one makes the server exit, and a client starting the next session
# meanwhile would reach the exiting server.
start() {
  local run=$1
  session=$run
  mkdir -p "$work/$run/settings"
  tmux_ new-session -d -s "$session" -x 100 -y 32 \
    "sh -c 'echo \$\$ >$work/$run/pid; exec $nuvhost play --size 320x240 --settings-dir $work/$run/settings 2>$work/$run/err.txt'; \
     echo \$? >$work/$run/status; stty -a >$work/$run/stty; tmux -S $socket wait-for -S ended; cat"
  wait_for '^state playing forward  index [0-9]+  time [0-9.]+/10\.00 s  loop once'
}

# After the player ended: the status expected (0 after q, 128 + N after signal N), nothing on
# standard error, settings saved, and the pane's terminal back to lines with echo, the main
# screen, a visible cursor.
ended() {
  local run=$1 expected=$2
  timeout 30 tmux -S "$socket" wait-for ended || fail "$run: the player did not end"
  [ "$(cat "$work/$run/status")" = "$expected" ] || fail "$run: status $(cat "$work/$run/status")"
  [ ! -s "$work/$run/err.txt" ] || fail "$run: standard error: $(cat "$work/$run/err.txt")"
  grep -q TurntableDurationValue "$work/$run/settings/RenderingOptionsSettings.toml" ||
    fail "$run: settings not saved"
  grep -Eq '(^| )icanon( |$)' "$work/$run/stty" || fail "$run: canonical input not restored"
  grep -Eq '(^| )echo( |$)' "$work/$run/stty" || fail "$run: echo not restored"
  [ "$(tmux_ display-message -p -t "$session" '#{alternate_on} #{cursor_flag}')" = "0 1" ] ||
    fail "$run: the pane is left on the alternate screen or without its cursor"
}

start keys
screen=$(tmux_ capture-pane -p -t "$session")
colours=$(tmux_ capture-pane -p -e -t "$session")
help='space play/pause  b back  <- -> step  Home End  \+ - speed  l loop  o settings  q quit'
# The keys wrap between items over the last rows, the view's own keys last.
echo "$screen" | tail -2 | tr '\n' ' ' | grep -Eq "^$help  u up axis +g grid  a axes" ||
  fail "no keys lines at the bottom"
# The view: rows of block and border symbols under the status line, in 24-bit colours.
drawn=$(echo "$screen" | sed -n '2,31p' | tr -d ' \n' | wc -m)
[ "$drawn" -ge 300 ] || fail "the view shows only $drawn symbols"
echo "$colours" | grep -q $'\e\\[[0-9;]*[34]8;2;' || fail "the view has no 24-bit colour"

tmux_ send-keys -t "$session" Space
wait_for '^state paused  index [0-9]+'
tmux_ send-keys -t "$session" End
wait_for '^state paused  index 100  time 10\.00/10\.00 s'
tmux_ send-keys -t "$session" l
wait_for 'loop loop$'
tmux_ send-keys -t "$session" +
wait_for '/8\.00 s'
tmux_ send-keys -t "$session" q
ended keys 0

start term
kill -TERM "$(cat "$work/term/pid")"
ended term 143

# ^C: the terminal is in raw mode, so the key itself quits, with the status of SIGINT.
start interrupt
tmux_ send-keys -t "$session" C-c
ended interrupt 130
echo "play_terminal: view of $drawn symbols, keys, and the terminal restored after q, SIGTERM and ^C"
