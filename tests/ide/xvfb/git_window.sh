#!/usr/bin/env bash
# The "Version Control" window on a real X server (Xvfb), tried as a new user
# would: a project with a repository, a file changed on disk and Refresh (it
# shows as "Modified"), Stage, a message typed, Commit, then History with the
# new commit on top. Screenshots of the three (git-changed.png,
# git-committed.png, git-history.png) are left in OUT_DIR, beside the
# committed references here.
# Usage: git_window.sh IDE_GIT_WINDOW OUT_DIR
set -euo pipefail
driver=$1 out=$2
for tool in Xvfb xdotool import convert git; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
mkdir -p "$out"
tmp=$(mktemp -d)
pids=()
source "$(dirname "$0")/end_processes.sh"
cleanup() {
  end_processes "${pids[@]}"
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; tail -n 20 "$tmp/driver.log" >&2 2>/dev/null; exit 1; }

source "$(dirname "$0")/x_server.sh"
start_x_server 1024x860x24 || fail "Xvfb did not start"
export HOME=$tmp/home XDG_DATA_HOME=$tmp/home/.local/share XDG_CONFIG_HOME=$tmp/home/.config
export XDG_CACHE_HOME=$tmp/home/.cache XDG_RUNTIME_DIR=$tmp/run GIT_CONFIG_NOSYSTEM=1
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

project=$tmp/Demo
mkdir -p "$project/Code"
printf 'print("hello")\n' >"$project/Code/main.kvo"
git -C "$project" init -q -b main
git -C "$project" config user.name "New User"
git -C "$project" config user.email "new@example.com"
git -C "$project" add -A
git -C "$project" commit -q -m "First commit"

geometry=$tmp/geometry
"$driver" "$project" "$geometry" >"$tmp/driver.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do
  xdotool search --onlyvisible --name '^Version Control$' >/dev/null 2>&1 && break
  sleep 0.05
done
xdotool search --onlyvisible --name '^Version Control$' >/dev/null 2>&1 || fail "no Version Control window"

# The screen centre of a control, once the window shows it and is not busy.
at() {
  for _ in $(seq 200); do
    if [[ -s $geometry ]] && grep -q '^idle ' "$geometry"; then
      local line
      line=$(grep "^$1 " "$geometry" || true)
      [[ -n $line ]] && { echo "${line#* }"; return 0; }
    fi
    sleep 0.05
  done
  return 1
}
click() {
  local xy
  xy=$(at "$1") || fail "no $1 in the window"
  # shellcheck disable=SC2086
  xdotool mousemove --sync $xy click 1
  sleep 0.3
}
settle() { sleep 0.4; at idle >/dev/null || fail "the window stays busy"; }

settle
printf 'print("hello, git")\n' >"$project/Code/main.kvo"
click btnRefresh
settle
at unstaged0 >/dev/null || fail "the changed file is not listed"
import -window root -crop 430x830+0+0 "$out/git-changed.png"

click unstaged0
click btnStageAll1
settle
click memo
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "Say hello to git"
click btnCommit
settle
[[ $(git -C "$project" log -1 --format=%s) == "Say hello to git" ]] || fail "the commit is not in the repository"
import -window root -crop 430x830+0+0 "$out/git-committed.png"

click btnGoHistory
settle
grep -q '^btnRefresh ' "$geometry" && fail "History did not open"
import -window root -crop 430x830+0+0 "$out/git-history.png"
echo "OK: changed, committed and history screenshots in $out"
