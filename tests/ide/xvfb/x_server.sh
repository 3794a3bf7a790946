# Sourced: start_x_server WxHxD starts a private X server (Xvfb), adds its pid
# to pids and exports DISPLAY. Its number is drawn from 100..499, not the first
# free one: an X server of another user of the machine that cannot see this
# one's process takes its lock for stale, and the low numbers are where every
# server looks first.
start_x_server() {  # screen
  local n server
  for _ in $(seq 10); do
    n=$((RANDOM % 400 + 100))
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
    : >"$tmp/display"
    Xvfb ":$n" -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$tmp/display" 2>/dev/null &
    server=$!
    for _ in $(seq 200); do
      [[ -s $tmp/display ]] && break
      kill -0 "$server" 2>/dev/null || break
      sleep 0.05
    done
    if [[ -s $tmp/display ]]; then
      pids+=("$server")
      export DISPLAY=":$n"
      return 0
    fi
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  done
  return 1
}
