#!/usr/bin/env bash
# Scan Ports of ESP32 Tools in the real KivoIDE under Xvfb, over a device
# folder of its own (KIVO_SERIAL_DEV_DIR): a USB serial adapter with its
# by-id name and a port without one. The scan logs both, the port box keeps
# the adapter's path alone, and the Deploy summary shows that path
# (board-tools-scan.png).
# Usage: board_scan.sh KIVOIDE EXAMPLE_PROJECT OUT_DIR
set -euo pipefail
ide=$1 example=$2 out=$3
source "$(dirname "$0")/ide_session.sh"

project=$tmp/hopper
cp -r "$example" "$project"
export KIVO_SERIAL_DEV_DIR=$tmp/dev
mkdir -p "$KIVO_SERIAL_DEV_DIR/serial/by-id"
touch "$KIVO_SERIAL_DEV_DIR/ttyUSB9" "$KIVO_SERIAL_DEV_DIR/ttyACM3"
ln -s ../../ttyUSB9 "$KIVO_SERIAL_DEV_DIR/serial/by-id/usb-Silicon_Labs_CP2102_USB_to_UART-if00"

open_project "$project/hopper.kpr"
click 166 11                       # the Config tab
click 91 55                        # ESP32
in_log "Default ESP32 device profile created for this project." || fail "no default board"
log_mark
click 623 246                      # Scan Ports
in_log "Scan complete: 2 port(s) found." || fail "the scan did not end"
in_log "  Found: $KIVO_SERIAL_DEV_DIR/ttyUSB9 - usb-Silicon_Labs_CP2102_USB_to_UART-if00" || fail "no adapter line"
in_log "  Found: $KIVO_SERIAL_DEV_DIR/ttyACM3" || fail "no bare port line"
log_since | grep -F "ttyACM3 -" >/dev/null && fail "a port without a name got one"
click 840 272                      # Deploy
settle
import -window root "$tmp/shot.png"
cp "$tmp/shot.png" "$out/board-tools-scan.png"
# The summary's port line is green: a port this computer has.
has_colour "$tmp/shot.png" "200x16+464+362" 80D860 || fail "the port line is not green"
echo "PASS"
