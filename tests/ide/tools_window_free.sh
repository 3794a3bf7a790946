#!/usr/bin/env bash
# The command-line programs link only window-free code: no Qt Widgets (asked
# for by the program or by any library it loads), none of the IDE's settings
# (TProjectManager::LoadIdeConfig / SaveIdeConfig, ide_config.xml) and no
# subsystem's registration (RegisterScenesSubsystem() and the like).
# usage: tools_window_free.sh PROGRAM...
set -uo pipefail
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
(($# > 0)) || { echo "usage: $0 PROGRAM..." >&2; exit 2; }
for tool in "$@"; do
  name=$(basename "$tool")
  [[ -x $tool ]] || { fail "$name: no such program ($tool)"; continue; }
  needed=$(readelf -d "$tool" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  loaded=$(ldd "$tool" | awk '{print $1}')
  if grep -q '^libQt6Widgets' <<<"$needed"; then
    fail "$name asks for Qt Widgets (readelf -d)"
  elif grep -q '^libQt6Widgets' <<<"$loaded"; then
    fail "$name loads Qt Widgets through a library it asks for (ldd)"
  fi
  symbols=$(nm -C --defined-only "$tool" 2>/dev/null)
  settings=$(grep -oE 'TProjectManager::(LoadIdeConfig|SaveIdeConfig)\(\)' <<<"$symbols" | sort -u | tr '\n' ' ')
  [[ -z $settings ]] || fail "$name links the IDE's settings: $settings"
  registration=$(grep -oE '\bRegister[A-Za-z]+Subsystem\(\)' <<<"$symbols" | sort -u | tr '\n' ' ')
  [[ -z $registration ]] || fail "$name links a subsystem's registration: $registration"
  echo "$name: $(grep -o '^libQt6[A-Za-z]*' <<<"$needed" | tr '\n' ' ')"
done
exit $failed
