#!/usr/bin/env bash
# nuvhost play without a terminal, on the real clock: the status lines of a short run, which
# quits at its end; a looping run, which goes on until SIGTERM and then quits as q would
# (the experience cleared, its settings saved) with the status of the signal, 128 + 15.
#   play_lines.sh NUVHOST WORK
set -euo pipefail
nuvhost=$1
work=$2
rm -rf "$work"
mkdir -p "$work/once" "$work/term"
unset NUV_MODULE_PATH NUV_SETTINGS_DIR
fail() { echo "play_lines: $*" >&2; exit 1; }

# One run of one second, its settings kept (--save-settings).
"$nuvhost" play --duration 1 --save-settings --settings-dir "$work/once" >"$work/once/lines.txt" 2>"$work/once/err.txt" ||
  fail "a short run ended with status $?"
[ ! -s "$work/once/err.txt" ] || fail "standard error: $(cat "$work/once/err.txt")"
pattern='^state (playing forward|paused)  index [0-9]+  time [0-9]+\.[0-9]{2}/1\.00 s  loop once$'
grep -Evq "$pattern" "$work/once/lines.txt" && fail "a line is not a status line: $(grep -Ev "$pattern" "$work/once/lines.txt" | head -1)"
[ "$(head -1 "$work/once/lines.txt")" = "state playing forward  index 0  time 0.00/1.00 s  loop once" ] ||
  fail "first line: $(head -1 "$work/once/lines.txt")"
[ "$(tail -1 "$work/once/lines.txt")" = "state paused  index 100  time 1.00/1.00 s  loop once" ] ||
  fail "last line: $(tail -1 "$work/once/lines.txt")"
# Each line says something new, and the index only goes up.
[ -z "$(uniq -d "$work/once/lines.txt")" ] || fail "a line is printed twice in a row"
sed -E 's/.*index ([0-9]+).*/\1/' "$work/once/lines.txt" | sort -n -c || fail "the index went back"
[ "$(wc -l <"$work/once/lines.txt")" -ge 10 ] || fail "too few lines for a run of 1 s"
grep -q 'TurntableDurationValue' "$work/once/RenderingOptionsSettings.toml" || fail "settings not saved"

# A looping run, ended by SIGTERM once it has printed a few lines.
mkfifo "$work/term/lines"
"$nuvhost" play --loop loop --duration 1 --save-settings --settings-dir "$work/term" --log "$work/term/log.jsonl" \
  >"$work/term/lines" 2>"$work/term/err.txt" &
pid=$!
exec 3<"$work/term/lines"
for _ in 1 2 3 4 5; do
  read -r line <&3 || fail "the looping run printed less than 5 lines"
done
kill -TERM "$pid"
cat <&3 >/dev/null
exec 3<&-
status=0
wait "$pid" || status=$?
[ "$status" -eq 143 ] || fail "SIGTERM: status $status, not 143"
[ ! -s "$work/term/err.txt" ] || fail "SIGTERM: standard error: $(cat "$work/term/err.txt")"
tail -1 "$work/term/log.jsonl" | grep -q '"call":"Clear","status":"S_OK"' || fail "SIGTERM: no Clear"
tail -2 "$work/term/log.jsonl" | head -1 | grep -q '"saved":' || fail "SIGTERM: settings not saved"
echo "play_lines: $(wc -l <"$work/once/lines.txt") status lines in 1 s; SIGTERM quits and saves"
