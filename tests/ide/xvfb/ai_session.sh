# Sourced after ide_session.sh by the scripts where an AI assistant drives
# the IDE: the AI connection turned on, one tool call through the official
# MCP client and the real kivo-mcp, and where a colour is on the screen.
# Before sourcing: bridge (kivo-mcp), client (tests/bridge/mcp-client) and
# examples (the shipped examples' folder).
command -v node >/dev/null || { echo "SKIP: node is not installed"; exit 77; }
[[ -d $client/node_modules/@modelcontextprotocol/sdk ]] ||
  { echo "SKIP: the MCP client is not installed (scripts/install-deps)"; exit 77; }
export KIVO_MCP_PIPE=$XDG_RUNTIME_DIR/ide.sock
# The IDE's settings with the AI connection on; arguments are more
# <Paths> entries, such as PathBoardTools=/folder.
ai_config() {  # [NAME=VALUE]...
  local paths='' kv
  for kv in "$@"; do paths+="<${kv%%=*} Value=\"${kv#*=}\"/>"; done
  mkdir -p "$XDG_DATA_HOME/KivoIDE"
  cat >"$XDG_DATA_HOME/KivoIDE/ide_config.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<CONFIG><Settings><Paths>$paths</Paths><Claude><Enabled Value="True"/></Claude><General><CheckForUpdates Value="False"/></General></Settings></CONFIG>
XML
}
# A copy of a shipped example without its build; prints its folder.
ai_example() {  # name
  cp -r "$examples/$1" "$tmp/$1"
  rm -rf "$tmp/$1/Build"
  echo "$tmp/$1"
}
call() { node "$client/call_tool.mjs" "$bridge" "$@"; }
# A call that must succeed with a first text starting as given.
ok_call() {  # tool arguments_json starts
  local reply
  reply=$(call "$1" "$2") || fail "$1: the client call failed"
  node -e '
    const r = JSON.parse(process.argv[1]);
    const text = r.content?.[0]?.text ?? "";
    if (r.isError || !text.startsWith(process.argv[2])) { console.error(text); process.exit(1); }' "$reply" "$3" ||
    fail "$1 did not answer \"$3\""
}
# The box of the pixels of exactly one colour, as "W H X Y" of the whole
# picture; fails when the colour is not in the picture (or in its part
# "W H X Y", when given).
box_of() {  # picture RRGGBB ["W H X Y"]
  local g crop=() w h dx=0 dy=0
  if [[ -n ${3:-} ]]; then
    read -r w h dx dy <<<"$3"
    crop=(-crop "${w}x$h+$dx+$dy" +repage)
  fi
  # (A black frame, so that the trim takes black as the border.)
  g=$(convert "$1" "${crop[@]}" -fill black +opaque "#$2" -fill white -opaque "#$2" -bordercolor black -border 1 \
    -format "%@" info: 2>/dev/null)
  [[ $g =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
  (( BASH_REMATCH[1] > 0 && BASH_REMATCH[2] > 0 && BASH_REMATCH[3] > 0 )) || return 1
  echo "${BASH_REMATCH[1]} ${BASH_REMATCH[2]} $((BASH_REMATCH[3] - 1 + dx)) $((BASH_REMATCH[4] - 1 + dy))"
}
