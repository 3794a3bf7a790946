# Sourced by the language model's Xvfb scripts: a private X server and home,
# the host started on a project, and the status file's readers.
# Before sourcing: out (the screenshot folder). After: what
# tests/ide/xvfb/x_session.sh gives, field, await and start_host PROJECT_FILE.
source "$(dirname "${BASH_SOURCE[0]}")/../../xvfb/x_session.sh"
fail_details() {
  [[ -f $tmp/status ]] && cat "$tmp/status"
  tail -n 30 "$tmp/host.log" 2>/dev/null
  true
}

start_host() {  # project file
  "$host" "$1" "$tmp/status" >"$tmp/host.log" 2>&1 &
  pids+=($!)
}
# A status line's value, and a wait of up to 10 s for one to match.
field() { sed -n "s/^$1 //p" "$tmp/status" 2>/dev/null | head -1; }
await() {  # key pattern what
  for _ in $(seq 200); do
    [[ $(field "$1") =~ $2 ]] && return 0
    sleep 0.05
  done
  fail "$3 (the status says: $1 $(field "$1"))"
}
