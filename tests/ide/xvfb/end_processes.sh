# Sourced: end_processes PID... sends SIGTERM to each, gives them 10 s to
# end, then SIGKILL to whatever is left, and reaps them: a script never
# waits without a bound on a program it started.
end_processes() {
  local p
  for p in "$@"; do kill "$p" 2>/dev/null || true; done
  for _ in $(seq 100); do
    local alive=
    for p in "$@"; do kill -0 "$p" 2>/dev/null && alive=1; done
    [[ -z $alive ]] && break
    sleep 0.1
  done
  for p in "$@"; do kill -KILL "$p" 2>/dev/null || true; done
  for p in "$@"; do wait "$p" 2>/dev/null || true; done
}
