#!/usr/bin/env bash
# ESP32 Tools in the real KivoIDE under Xvfb, on a copy of the hopper
# example, as a new user meets it: Config > ESP32 opens the window on the
# project's new "Default ESP32" board; on the Network page Wi-Fi is ticked,
# an SSID and a password typed; Save Device writes the profile and
# Build/Flash/boot.cfg (mode 0600, the password in it for the board) while
# the password shows nowhere in the log; the Deploy page's summary
# (board-tools-deploy.png) and the Display page (board-tools-display.png);
# View > I2C Controller lists the shipped gamepad driver and the user's
# BME280 (drivers.cache.json written), and selecting the BME280 shows
# its details and example (i2c-driver-manager.png).
# Usage: board_tools.sh KIVOIDE EXAMPLE_PROJECT OUT_DIR
set -euo pipefail
ide=$1 example=$2 out=$3
source "$(dirname "$0")/ide_session.sh"
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }

project=$tmp/hopper
cp -r "$example" "$project"
shot() { settle; import -window root "$tmp/shot.png"; }
password='pw-Xvfb-7391'

# One driver in the user's library.
mkdir -p "$XDG_DATA_HOME/KivoIDE/DriversI2C/sensor"
cat >"$XDG_DATA_HOME/KivoIDE/DriversI2C/sensor/DRV_BME280.kvo" <<'KVO'
// @driver BME280
// @version 1.1.0
// @description Temperature, humidity and pressure
// @category sensor
// @i2c_addr 0x76
// @author Kivo
use I2C
class BME280
    // @method temperature
    // @returns float
    // @desc Degrees Celsius
    def temperature()
        return 21.5
    end
end
KVO

open_project "$project/hopper.kpr"
[[ ! -e $project/Config/ESP32/device_profiles.json ]] || fail "opening the project wrote a board into it"
click 166 11                       # the Config tab
click 91 55                        # ESP32
in_log "Default ESP32 device profile created for this project." || fail "no default board"
[[ -f $project/Config/ESP32/device_profiles.json ]] || fail "no device_profiles.json"

click 601 272                      # Network
click 395 354                      # Enable WiFi
click 840 381
xdotool type --delay 20 'HomeNet'
click 840 409
xdotool type --delay 20 "$password"
log_mark
click 1201 186                     # Save Device
in_log "Device profile saved: Default ESP32" || fail "the board was not saved"
in_log "Deployment configuration generated from active device profile: " || fail "no boot.cfg"
python3 - "$project/Build/Flash/boot.cfg" "$password" <<'PY' || fail "boot.cfg does not carry the Wi-Fi settings"
import json, os, stat, sys
doc = json.load(open(sys.argv[1]))
assert doc["wifi"]["enable"] is True and doc["wifi"]["ssid"] == "HomeNet", doc["wifi"]
assert doc["wifi"]["password"] == sys.argv[2]
assert "chip_type" not in doc and "kivo" not in doc, list(doc)
assert stat.S_IMODE(os.stat(sys.argv[1]).st_mode) & 0o077 == 0
PY

click 840 272                      # Deploy
shot
cp "$tmp/shot.png" "$out/board-tools-deploy.png"
has_colour "$tmp/shot.png" "200x16+464+453" 80D860 || fail "the KIVO App line is not green"
has_colour "$tmp/shot.png" "200x16+464+417" FFB000 || fail "the flash size line is not amber"
click 666 272                      # Display
shot
cp "$tmp/shot.png" "$out/board-tools-display.png"
settle
! grep -F -- "$password" "$tmp/log.txt" >/dev/null || fail "the Wi-Fi password is in the log"

click 33 11                        # the Home tab
click 954 55                       # I2C Controller
window 'KIVO IDE' >/dev/null
settle
shot
cp "$tmp/shot.png" "$out/i2c-driver-manager-list.png"
[[ -f $XDG_DATA_HOME/KivoIDE/DriversI2C/drivers.cache.json ]] || fail "the driver cache was not written"
grep -q '"name": "SeesawGamepad"' "$XDG_DATA_HOME/KivoIDE/DriversI2C/drivers.cache.json" ||
  fail "the shipped gamepad driver is not in the library"
click 575 234                      # the BME280 row, under the gamepad's
shot
cp "$tmp/shot.png" "$out/i2c-driver-manager.png"
echo "PASS"
