# Sourced: start_x_server WxHxD starts a private X server (Xvfb), adds its pid
# to pids and exports DISPLAY. Its number is drawn from 1000..9999, never one
# whose socket is in use: a machine shared with other users may hold X
# servers whose lock files this one cannot see (another /tmp) but whose
# abstract sockets it shares, and a client would reach theirs. A server that
# does not answer as its own is dropped and another number tried. It never
# resets: a server resets when its last client leaves, and refuses the
# clients that come meanwhile, such as the program started after a script's
# xdotool. A script that starts its program several times over, each on a
# server as new, asks for the reset (a second argument "reset") and starts
# it with start_for_window.
start_x_server() {  # screen [reset]
  local n server width height keep=-noreset
  [[ ${2:-} == reset ]] && keep=
  local -a options=(-displayfd 3 -screen 0 "$1" -nolisten tcp $keep)
  IFS=x read -r width height _ <<<"$1"
  for _ in $(seq 10); do
    n=$((RANDOM % 9000 + 1000))
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
    awk -v s="@/tmp/.X11-unix/X$n" '$NF == s { f = 1 } END { exit !f }' /proc/net/unix 2>/dev/null && continue
    : >"$tmp/display"
    Xvfb ":$n" "${options[@]}" 3>"$tmp/display" 2>/dev/null &
    server=$!
    for _ in $(seq 200); do
      [[ -s $tmp/display ]] && break
      kill -0 "$server" 2>/dev/null || break
      sleep 0.05
    done
    # (The round trip would leave a resetting server behind it.)
    if [[ -s $tmp/display ]] &&
      [[ -z $keep || $(DISPLAY=":$n" xdotool getdisplaygeometry 2>/dev/null) == "$width $height" ]]; then
      pids+=("$server")
      export DISPLAY=":$n"
      return 0
    fi
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  done
  return 1
}

# On a server that resets: runs a program (the command given), its output in
# LOG and its pid added to pids, until a visible window whose name matches
# shows; the window's id in $found. The server refuses the clients that come
# while it resets, after its last client left (a program just ended, or an
# xdotool that looked for a window); Qt then gives up at once ("could not
# connect to display"), and the program is started again.
start_for_window() {  # name log command...
  local name=$1 log=$2 p
  shift 2
  found=
  for _ in $(seq 20); do
    "$@" >"$log" 2>&1 &
    p=$!
    pids+=($p)
    for _ in $(seq 600); do
      found=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -1 || true)
      [[ -n $found ]] && return 0
      kill -0 "$p" 2>/dev/null || break
      sleep 0.05
    done
    kill -0 "$p" 2>/dev/null && return 1
    wait "$p" 2>/dev/null || true
    grep -q "could not connect to display" "$log" || return 1
  done
  return 1
}
