# Sourced by the laptop screen scripts: laptop_project EXAMPLE ROOM DEST copies
# the example project to DEST with the room added as Scenes/Level.scn, listed
# in the project's Scenes folder.
laptop_project() {  # example room dest
  cp -r "$1" "$3"
  mkdir -p "$3/Scenes"
  cp "$2" "$3/Scenes/Level.scn"
  python3 - "$3"/*.kpr <<'PY'
import json, sys
path = sys.argv[1]
project = json.load(open(path))
for node in project["nodes"]:
    if node["name"] == "Scenes":
        node["children"] = [{"id": 40, "name": "Level.scn", "filename": "Level.scn",
                             "filepathrelative": "Scenes\\Level.scn", "filesize": 0, "nodetype": 7, "metadata": {}}]
json.dump(project, open(path, "w"))
PY
}
