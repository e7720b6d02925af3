#!/usr/bin/env bash
# The main window's figures measured from outside, as a user meets them: the real
# program under Xvfb on a catalogue, X input events through XTEST, each figure the
# time from the event until the window stops drawing (XDAMAGE). Medians of RUNS starts,
# each catalogue in turn (say the 100,000 and the 1,000,000 item ones).
#   bench/outside/measure.sh <Tov_Tekavo binary> <catalogue folder>... [runs]
# Needs: Xvfb, xdotool, cc, libX11/libXdamage/libXtst headers.
set -euo pipefail
APP=$(realpath "$1"); shift
DBS=(); RUNS=5
for a in "$@"; do
  if [[ "$a" =~ ^[0-9]+$ ]]; then RUNS=$a; else DBS+=("$(realpath "$a")"); fi
done
[ ${#DBS[@]} -gt 0 ] || { echo "usage: $0 <Tov_Tekavo binary> <catalogue folder>... [runs]" >&2; exit 2; }
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
cc -O2 -o "$WORK/xidle" "$HERE/xidle.c" -lX11 -lXdamage -lXtst
mkdir -p "$WORK/xdg/Tov_Tekavo" "$WORK/rt" && chmod 700 "$WORK/rt"
Xvfb :78 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
trap 'kill $XVFB 2>/dev/null; rm -rf "$WORK"' EXIT
sleep 1
export DISPLAY=:78 XDG_DATA_HOME="$WORK/xdg" XDG_RUNTIME_DIR="$WORK/rt"
X="$WORK/xidle"
export XIDLE_IGNORE="40,118,150,35" # the search box: its own text, cursor and clear button
now() { date +%s%3N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
max() { sort -n | tail -1; }

# Positions in the window (1000x700 at the default placement): the grid, the search box,
# the column titles of the books and the search grid, the search view's button.
GRID="290 290"; BOX="110 135"
BOOK_TITLES="42 194|132 194|300 194|530 194|690 194|780 194|900 194"
SEARCH_TITLES="100 194|290 194|440 194|530 194|630 194|830 194"
SEARCH_TAB="316 40" # the search view's button on the toolbar (its tab lies beyond the shown ones)

for DB in "${DBS[@]}"; do
printf '[Database]\r\nPath=%s\r\n[Defaults]\r\nFullScreen=0\r\n' "$DB" > "$WORK/xdg/Tov_Tekavo/Tov_Tekavo.ini"
rm -f "$WORK/res"
for i in $(seq "$RUNS"); do
  # Start: from the launch until the window has drawn its first view and is quiet. The
  # watch begins before the program, so that its first drawing is seen however soon.
  coproc WATCH { exec "$X" "Tov Zerodida" appear 600; }
  read -r _ <&"${WATCH[0]}" # "ready"
  t0=$(now); "$APP" >/dev/null 2>&1 & PID=$!
  read -r drawn <&"${WATCH[0]}"
  wait "$WATCH_PID" 2>/dev/null || true
  echo "start $(( ${drawn%%.*} - t0 ))" >> "$WORK/res"
  kill $PID; wait $PID 2>/dev/null || true
  # A keystroke right after the window shows: a letter typed in the grid.
  "$APP" >/dev/null 2>&1 & PID=$!
  WID=$(xdotool search --sync --name "Tov Zerodida" | head -1)
  xdotool windowfocus "$WID"; xdotool mousemove --window "$WID" $GRID
  # The start logo (600x200 in the middle of the screen) fades out a second after the
  # window shows; what it uncovers is drawn again then, which is not the key's answer.
  eval "$(xdotool getwindowgeometry --shell "$WID" | sed 's/^/G_/')"
  echo "firstkey $(XIDLE_IGNORE="$XIDLE_IGNORE;$((340 - G_X)),$((412 - G_Y)),600,200" $X "$WID" key k 600)" >> "$WORK/res"
  sleep 6 # the search texts are read meanwhile
  echo "rss $(awk '/VmRSS/ {printf "%.1f", $2/1024}' /proc/$PID/status)" >> "$WORK/res"
  # Keystrokes in the books view, then each column title.
  xdotool mousemove --window "$WID" $BOX click 1; sleep 0.3
  xdotool key ctrl+a BackSpace; sleep 1
  for k in k o v space e; do echo "key_books $($X "$WID" key $k 600)" >> "$WORK/res"; done
  xdotool key ctrl+a BackSpace; sleep 1
  IFS='|'; for p in $BOOK_TITLES; do IFS=' '; echo "sort_books $($X "$WID" click $p 600)" >> "$WORK/res"; IFS='|'; done; IFS=' '
  # The search view.
  $X "$WID" click $SEARCH_TAB 300 >/dev/null
  xdotool mousemove --window "$WID" $BOX click 1; sleep 0.3
  for k in k i s s space a; do echo "key_search $($X "$WID" key $k 600)" >> "$WORK/res"; done
  xdotool key ctrl+a BackSpace; sleep 1
  IFS='|'; for p in $SEARCH_TITLES; do IFS=' '; echo "sort_search $($X "$WID" click $p 600)" >> "$WORK/res"; IFS='|'; done; IFS=' '
  kill $PID; wait $PID 2>/dev/null || true
done
echo "== $DB"
for f in start firstkey key_books key_search sort_books sort_search rss; do
  printf '%s median %s max %s\n' "$f" "$(awk -v f=$f '$1==f {print $2}' "$WORK/res" | median)" \
    "$(awk -v f=$f '$1==f {print $2}' "$WORK/res" | max)"
done
done
