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
server="nuvhost-play-$$"
tmux_() { tmux -L "$server" -f /dev/null "$@"; }
trap 'tmux_ kill-server >/dev/null 2>&1 || true' EXIT
fail() {
  echo "play_terminal: $*" >&2
  echo "--- pane:" >&2
  tmux_ capture-pane -p -t play 2>/dev/null | head -40 >&2 || true
  exit 1
}

# tmux draws what the program writes on its own time: the pane is looked at until it shows
# `pattern` or 30 s pass.
wait_for() {
  local pattern=$1
  for _ in $(seq 300); do
    if tmux_ capture-pane -p -t play | grep -Eq -- "$pattern"; then return 0; fi
    sleep 0.1
  done
  fail "the pane never showed '$pattern'"
}

# Starts the player in a fresh pane of 100 x 32 cells. After it ends, the pane records its
# status and the terminal's modes, then waits.
start() {
  local run=$1
  mkdir -p "$work/$run/settings"
  tmux_ kill-session -t play >/dev/null 2>&1 || true
  tmux_ new-session -d -s play -x 100 -y 32 \
    "sh -c 'echo \$\$ >$work/$run/pid; exec $nuvhost play --size 320x240 --settings-dir $work/$run/settings 2>$work/$run/err.txt'; \
     echo \$? >$work/$run/status; stty -a >$work/$run/stty; tmux -L $server wait-for -S ended; cat"
  wait_for '^state playing forward  index [0-9]+  time [0-9.]+/10\.00 s  loop once'
}

# After the player ended: status 0, nothing on standard error, settings saved, and the pane's
# terminal back to lines with echo, the main screen, a visible cursor.
ended() {
  local run=$1
  timeout 30 tmux -L "$server" wait-for ended || fail "$run: the player did not end"
  [ "$(cat "$work/$run/status")" = 0 ] || fail "$run: status $(cat "$work/$run/status")"
  [ ! -s "$work/$run/err.txt" ] || fail "$run: standard error: $(cat "$work/$run/err.txt")"
  grep -q TurntableDurationValue "$work/$run/settings/RenderingOptionsSettings.toml" ||
    fail "$run: settings not saved"
  grep -Eq '(^| )icanon( |$)' "$work/$run/stty" || fail "$run: canonical input not restored"
  grep -Eq '(^| )echo( |$)' "$work/$run/stty" || fail "$run: echo not restored"
  [ "$(tmux_ display-message -p -t play '#{alternate_on} #{cursor_flag}')" = "0 1" ] ||
    fail "$run: the pane is left on the alternate screen or without its cursor"
}

start keys
screen=$(tmux_ capture-pane -p -t play)
colours=$(tmux_ capture-pane -p -e -t play)
help='space play/pause  b back  <- -> step  Home End  \+ - speed  l loop  o settings  q quit'
echo "$screen" | tail -1 | grep -Eq "^$help" || fail "no keys line at the bottom"
# The view: rows of block and border symbols under the status line, in 24-bit colours.
drawn=$(echo "$screen" | sed -n '2,31p' | tr -d ' \n' | wc -m)
[ "$drawn" -ge 300 ] || fail "the view shows only $drawn symbols"
echo "$colours" | grep -q $'\e\\[[0-9;]*[34]8;2;' || fail "the view has no 24-bit colour"

tmux_ send-keys -t play Space
wait_for '^state paused  index [0-9]+'
tmux_ send-keys -t play End
wait_for '^state paused  index 100  time 10\.00/10\.00 s'
tmux_ send-keys -t play l
wait_for 'loop loop$'
tmux_ send-keys -t play +
wait_for '/8\.00 s'
tmux_ send-keys -t play q
ended keys

start term
kill -TERM "$(cat "$work/term/pid")"
ended term
echo "play_terminal: view of $drawn symbols, keys, and the terminal restored after q and SIGTERM"
