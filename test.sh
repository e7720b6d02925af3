#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; exits non-zero on any failure.
#   ./test.sh              the usual build (build/) and its tests
#   ./test.sh --sanitize   every test again in a build with AddressSanitizer and
#                          UndefinedBehaviorSanitizer (build-asan/); any report fails the run
# With CI=true both run, the usual one first, each with the whole suite: the sanitizer
# pass adds some 9 minutes on two cores (mostly its own build), which keeps
# the whole run well within its time.
set -euo pipefail
cd "$(dirname "$0")"
usual=1 sanitized=0
case "${1:-}" in
  "") [ "${CI:-}" = "true" ] && sanitized=1 ;;
  --sanitize) usual=0 sanitized=1 ;;
  *) echo "usage: $0 [--sanitize]" >&2; exit 64 ;;
esac

export QT_QPA_PLATFORM=offscreen
# Qt wants a private runtime folder; a fresh one when none is usable.
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ] || [ ! -w "$XDG_RUNTIME_DIR" ]; then
  XDG_RUNTIME_DIR="$(mktemp -d)"
fi
chmod 700 "$XDG_RUNTIME_DIR" 2>/dev/null || true
export XDG_RUNTIME_DIR

if [ "$usual" = 1 ]; then
  ./scripts/setup.sh
  (cd build && ctest --output-on-failure --parallel "$(nproc)" --timeout 300)
fi

if [ "$sanitized" = 1 ]; then
  # Every report, from a test or from a program a test starts (whose exit status the test
  # may not look at), goes to a file of its own in this folder: an empty folder after the
  # run is the verdict. The unusual exit status makes the failing program's test fail too.
  logs="$PWD/build-asan/sanitizer-reports"
  rm -rf "$logs"
  mkdir -p "$logs"
  common="halt_on_error=1:exitcode=86:log_path=$logs/report:print_summary=1"
  # No strict_string_checks: it takes every string a library hands to strndup() and the like
  # for a terminated one, and libxkbcommon-x11 (keyboard set-up of every window) rightly
  # passes unterminated buffers with their length there.
  export ASAN_OPTIONS="$common:detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=1"
  export UBSAN_OPTIONS="$common:print_stacktrace=1"
  # Leaks inside libraries we do not build, left at exit; each line says why.
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
  ./scripts/setup.sh --sanitize
  status=0
  (cd build-asan && ctest --output-on-failure --parallel "$(nproc)" --timeout 1200) || status=$?
  # LeakSanitizer's own note that it could not read one thread of a process as it ended
  # (a thread leaving at that moment) finds nothing and is not a report: a file holding
  # only such notes is left out. A leak found in that process would be in the same file.
  for f in "$logs"/*; do
    [ -f "$f" ] || continue
    if ! grep -qv '^==[0-9]*==Unable to get registers from thread [0-9]*\.$' "$f"; then
      echo "(only LeakSanitizer's note that it could not read a thread at exit: $(basename "$f"))"
      rm -f "$f"
    fi
  done
  if [ -n "$(ls -A "$logs")" ]; then
    for f in "$logs"/*; do
      echo "==== $f"
      cat "$f"
    done
    echo "The sanitizers reported the errors above." >&2
    status=1
  fi
  exit "$status"
fi
