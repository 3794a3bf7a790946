#!/usr/bin/env bash
# The Error List and the Tasks Manager on a real X server (Xvfb), on a copy of
# the hello example whose main file holds two syntax errors and a TODO marker:
# the Error List shows two rows and "2 Errors", the Tasks Manager the marker
# row and its status line (a screenshot); a double-click on each row asks the
# editor for the row's file, line and column, which the editor hub's
# stand-ins write to the log.
# The screenshot is left in OUT_DIR for a reviewer.
# Usage: error_todo.sh HOST EXAMPLE_FOLDER OUT_DIR
set -euo pipefail
host=$1 example=$2 out=$3
source "$(dirname "$0")/session.sh"

mkdir -p "$tmp/hello"
cp "$example"/*.kpr "$tmp/hello/"
cat >"$tmp/hello/main.kvo" <<'KVO'
// The kit's first example, half edited.
func greet(name)
  return "Hello, " + name + "!";
end

// TODO: greet everyone in the room
var level = 0x;
println(greet("Kivo"), level);
for (var i = 1; i <= 3; i++)
  println("Counting: ", i + );
end
KVO
start_host "$tmp/hello/hello.kpr"

await error_rows '^2$' "the Error List does not show two rows"
await errors '^2 Errors$' "the errors button does not read \"2 Errors\""
await error_row0 ' main\.kvo:7:15$' "the first row is not the bad hexadecimal number"
await error_row1 ' main\.kvo:10:29$' "the second row is not the operator without its right side"
await todo_text '^\[TODO\] Line 6: greet everyone in the room$' "the Tasks Manager does not show the marker"
await todo_status 'TODO: 1' "the Tasks Manager's status line does not count the marker"
settle
import -window root "$out/error-list-todo.png"

# A double-click on a row: the hub is asked for the file, then for the place.
open_row() {  # key
  local x y place file line column
  read -r x y place <<<"$(field "$1")"
  IFS=: read -r file line column <<<"$place"
  xdotool mousemove "$x" "$y"
  sleep 0.1
  xdotool click --repeat 2 --delay 80 1
  for _ in $(seq 100); do
    grep -qF "\"$file\" line $line, column $column: the code editor is not built yet." "$tmp/host.log" && return 0
    sleep 0.05
  done
  fail "a double-click on $1 did not ask for $file line $line, column $column"
}
open_row error_row0
open_row error_row1
open_row todo_row
grep -qF '"main.kvo": the code editor is not built yet.' "$tmp/host.log" || fail "no row opened main.kvo"
echo "OK: the Error List and the Tasks Manager under Xvfb; the screenshot is in $out"
