# Sourced: settle [PID...] waits until the X server and the programs a script
# started (the pids array, unless told) are all asleep, every thread of them,
# in eight looks 40 ms apart: what a click or a key asked of them is then
# done and drawn, however slow the machine, and so is what their short timers
# (a batched log, a deferred layout) had left to do. A program that never goes quiet
# (a running game) is given up on after 20 s, said on the error output and in
# settle_gave_up (1; 0 after a settle that saw them quiet), and the check that
# follows decides.
settle_gave_up=0
settle() {  # [pid...]
  local watched=("$@") quiet=0 p t s
  ((${#watched[@]})) || watched=("${pids[@]}")
  for _ in $(seq 500); do
    local busy=
    for p in "${watched[@]}"; do
      for t in /proc/"$p"/task/*/stat; do
        { read -r s <"$t"; } 2>/dev/null || continue
        s=${s##*) }
        [[ ${s%% *} == [RD] ]] && { busy=1; break 2; }
      done
    done
    if [[ -z $busy ]]; then
      ((++quiet >= 8)) && { settle_gave_up=0; return 0; }
    else
      quiet=0
    fi
    sleep 0.04
  done
  echo "settle: still busy after 20 s" >&2
  settle_gave_up=1
  return 0
}
