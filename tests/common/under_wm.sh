#!/bin/sh
# Runs a test program on a virtual X server with a window manager (openbox), which puts a
# frame around every window as on a desktop. Exits 77 (the test is skipped) when Xvfb or
# openbox is not installed.
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v openbox >/dev/null 2>&1; then
  echo "xvfb-run or openbox is not installed: skipped"
  exit 77
fi
exec xvfb-run -a -s '-screen 0 1280x1024x24' sh -c '
  XDG_RUNTIME_DIR=$(mktemp -d) && chmod 700 "$XDG_RUNTIME_DIR" && export XDG_RUNTIME_DIR
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 2 # until openbox manages the screen
  QT_QPA_PLATFORM=xcb "$@"
  rc=$?
  kill "$wm" 2>/dev/null
  rm -rf "$XDG_RUNTIME_DIR"
  exit $rc' under_wm "$@"
