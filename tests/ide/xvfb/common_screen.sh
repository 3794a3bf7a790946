#!/usr/bin/env bash
# KivoIDE on a common laptop screen: 1920 x 1080 at 150 % (1280 x 720 logical
# pixels), opened on a copy of the example project. The window fits the
# screen, and a screenshot (common-screen-150.png, beside the committed
# reference here) shows the whole ribbon, the explorer, the editor and the log.
# Usage: common_screen.sh KIVOIDE EXAMPLE_PROJECT OUT_DIR
set -euo pipefail
ide=$1 example=$2 out=$3
screen=1920x1080x24
source "$(dirname "$0")/ide_session.sh"
export QT_SCALE_FACTOR=1.5

cp -r "$example" "$tmp/project"
start_ide "$tmp/project/$(basename "$example").kpr"
w=$(window '^KIVO IDE') || fail "the main window did not show"
in_log "Project opened" || fail "the project did not open"
settle
eval "$(xdotool getwindowgeometry --shell "$w")"
[[ $((X + WIDTH)) -le 1920 && $((Y + HEIGHT)) -le 1080 ]] ||
  fail "the window (${WIDTH}x${HEIGHT} at $X,$Y) does not fit the 1920x1080 screen"
import -window root "$out/common-screen-150.png"
echo ok
