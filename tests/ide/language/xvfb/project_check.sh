#!/usr/bin/env bash
# The semantic pass as a project is opened, on a real X server (Xvfb): in a
# project whose main file calls an undefined function and whose two other
# files import each other, the Error List shows the undefined call and both
# circular imports (a screenshot); once the files are mended on disk and the
# project is opened again, the rows are gone.
# The screenshot is left in OUT_DIR for a reviewer.
# Usage: project_check.sh HOST OUT_DIR
set -euo pipefail
host=$1 out=$2
source "$(dirname "$0")/session.sh"

p=$tmp/cycle
mkdir -p "$p"
folders='{"id":0,"name":"Code","filename":"","filepathrelative":"Code","filesize":0,"nodetype":0,"metadata":{}}'
code() { echo ",{\"id\":$1,\"name\":\"$2\",\"filename\":\"$2\",\"filepathrelative\":\"$2\",\"filesize\":0,\"nodetype\":1,\"metadata\":{}}"; }
echo "{\"projectname\":\"cycle\",\"mainfilename\":\"main.kvo\",\"mainfileid\":1,\"target_id\":\"windows\",\"nodes\":[$folders$(code 1 main.kvo)$(code 2 a.kvo)$(code 3 b.kvo)]}" >"$p/cycle.kpr"
printf 'import "a.kvo"\nprintln(fa(), missing(1))\n' >"$p/main.kvo"
printf 'import "b.kvo"\nfunc fa()\n  return 1\nend\n' >"$p/a.kvo"
printf 'import "a.kvo"\nfunc fb()\n  return 2\nend\n' >"$p/b.kvo"
start_host "$p/cycle.kpr"

await error_rows '^3$' "the Error List does not show three rows"
messages() { for r in 0 1 2; do field "error_message$r"; done | sort; }
expected=$(printf '%s\n' 'Call "missing" is not defined.' \
  'Circular import detected: a.kvo -> b.kvo -> a.kvo' 'Circular import detected: b.kvo -> a.kvo -> b.kvo' | sort)
[[ $(messages) == "$expected" ]] || fail "the rows are not the undefined call and both circular imports: $(messages)"
settle
import -window root "$out/project-check.png"

# Mended on disk: b.kvo imports nothing, main.kvo calls what exists.
printf 'func fb()\n  return 2\nend\n' >"$p/b.kvo"
printf 'import "a.kvo"\nprintln(fa(), fb())\n' >"$p/main.kvo"
touch "$tmp/status.reopen"
await error_rows '^0$' "the rows are still there after the project was opened again"
echo "OK: the semantic pass of an opened project under Xvfb; the screenshot is in $out"
