/*
 * Builds what kivo-mcp tells a client about itself: a JSON array that describes the tools, and a
 * long guidance text for the assistant. BuildTools makes one AddTool call per tool; the call turns
 * a brace list of Prop entries into an input schema through AddProps, adds the annotations through
 * ToolSchema and appends the result. Argument groups that several tools share are functions that
 * write into a properties object, passed inside a list through Fields or called directly. Nothing
 * here runs or checks a tool call: ranges, defaults and either-or conditions stand only in the
 * description texts. BuildTools returns a new value each time, while InstructionsText keeps one
 * constant string.
 */
#include "uMcpCatalogue.h"

#include <utility>

namespace kivo::mcp {

namespace {

// How a tool is announced in its annotations. R gives readOnlyHint true and no destructiveHint; W
// gives readOnlyHint false and destructiveHint false; D gives readOnlyHint false and
// destructiveHint true. A tool has one hint for all its uses, so a tool that only lists when it
// gets no arguments still carries the hint of its changing use.
enum class Hint { R, W, D };

// One argument, or (with `set`) a shared property set in its place.
struct Prop {
    // The entries are written as plain brace lists, so the order of these members is part of the
    // notation: key, type, description and, for an array, items. Moving a member would silently
    // give the table texts another meaning, since the first four have the same type. An entry
    // without set must fill the first three, because AddProps passes them on without a null test.
    // The pointers need to live only for the call, as the JSON takes its own copy of the texts.
    const char* key = nullptr;
    const char* type = nullptr;
    const char* description = nullptr;
    const char* items = nullptr;  // item type of an array
    // When this is not null the other members are ignored. It is the last member so that ordinary
    // entries can leave it out; Fields fills it by name.
    void (*set)(Json&) = nullptr;
};

// Wraps a shared property set so that it can stand in the same brace list as ordinary arguments. A
// function name alone in braces would be taken for the first member, key, and not compile. The
// key, type and description of the returned entry stay null, which is why AddProps must look at
// set before anything else.
Prop Fields(void (*set)(Json&)) {
    Prop p;
    p.set = set;
    return p;
}

// Writes the entries into an existing JSON object in list order. A key that is already there is
// replaced without notice, so a shared set and the entries around it must not use the same name.
// The function is re-entered through the shared sets: for scene_add_object it calls PlaceFields,
// which calls AddProps for its own entries and again, through SceneObjectFields, for the common
// ones, all on the same object.
void AddProps(Json& properties, std::initializer_list<Prop> props) {
    for (const Prop& p : props) {
        // This test has to come first: an entry made by Fields has a null key and type, and
        // PropSchema would build strings from null pointers.
        if (p.set) {
            p.set(properties);
            continue;
        }
        Json schema = PropSchema(p.type, p.description);
        // The double braces hold one pair whose first half is a string, which the JSON library
        // reads as an object with one member. For the "rows" of draw_image, items is "string", and
        // the schema gains "items": {"type": "string"}. Only the element type can be given this
        // way: for "rects" it says "array", and that each one has five numbers is left to the
        // description.
        if (p.items) schema["items"] = Json{{"type", p.items}};
        properties[p.key] = std::move(schema);
    }
}

// Makes one tool description and appends it to the array. The returned reference points into that
// array, whose elements may move when the next tool is appended, so it must be used before the
// next AddTool call; most callers ignore it. Names in required are not compared with props, so a
// misspelt one would demand an argument that the schema does not describe. Tool names are not
// checked for duplicates either.
Json& AddTool(Json& tools, const char* name, Hint hint, const char* description, std::initializer_list<Prop> props,
              std::initializer_list<const char*> required = {}) {
    Json properties = Json::object();
    AddProps(properties, props);
    // Only R counts as read-only here. W needs nothing more, because ToolSchema already writes
    // destructiveHint false for a tool that is not read-only; D has to overwrite that value on the
    // next line.
    Json tool = ToolSchema(name, description, std::move(properties), hint == Hint::R);
    if (hint == Hint::D) tool["annotations"]["destructiveHint"] = true;
    // With an empty list the member "required" is left out altogether, not written as an empty
    // array.
    if (required.size() > 0) SetRequired(tool, required);
    tools.push_back(std::move(tool));
    return tools.back();
}

}  // namespace

// The smallest schema of one argument. AddProps adds "items" to it afterwards for arrays; no
// minimum, maximum, default or list of allowed values is ever added, so a limit such as "1 to 256"
// reaches the client only as words in the description.
Json PropSchema(const char* type, const char* description) {
    return Json{{"type", type}, {"description", description}};
}

// Assembles a tool without a "required" member, which SetRequired adds later. The properties are
// taken by value and moved in, so a caller that has finished with its object should pass it with
// std::move to spare a copy of the whole tree. They should be a JSON object even for a tool
// without arguments, as AddTool does by starting from Json::object(); a null would be written as
// "properties": null.
Json ToolSchema(const char* name, const char* description, Json properties, bool readOnly) {
    Json annotations = Json{{"readOnlyHint", readOnly}};
    // Written out although it is false, because the protocol takes a missing destructiveHint as
    // true for a tool that is not read-only. Without this line each W tool would count as
    // destructive. For a read-only tool the hint has no meaning and is left out.
    if (!readOnly) annotations["destructiveHint"] = false;
    return Json{{"name", name},
                {"description", description},
                {"inputSchema", Json{{"type", "object"}, {"properties", std::move(properties)}}},
                {"annotations", std::move(annotations)}};
}

// Sets the complete list of needed arguments, replacing an earlier one rather than adding to it.
// The tool must already have its "inputSchema" from ToolSchema; on another object the index
// operators would create that member with nothing in it but "required". The list can only say that
// an argument is needed in every call, so conditions such as "needed for a new sprite" stay in the
// description. The same tool is returned so that calls can be chained.
Json& SetRequired(Json& tool, std::initializer_list<const char*> names) {
    // Starts as an array on purpose: a default Json is null and would stay null if there were no
    // names to add.
    Json list = Json::array();
    for (const char* n : names) list.push_back(n);
    tool["inputSchema"]["required"] = std::move(list);
    return tool;
}

// The 23 fields that an object of a scene can have, used in three schemas: scene_add_object and
// each item of scene_add_objects get them through PlaceFields, scene_set_object gets them through
// Fields. A change of wording here therefore has to fit both placing a new object and changing an
// existing one. For the latter, a field left out keeps its value, while an empty list, object or
// text given for "behaviours", "states", "props" or "code" removes what was there.
void SceneObjectFields(Json& properties) {
    // Each entry of type "array" carries its element type as fourth text; without it the schema
    // would have no "items" and the client would learn the element type from the description
    // alone.
    AddProps(properties, {
        {"name", "string", "Optional. Unique name of the object in the scene: letters, digits and \"_\". The generated code and the rules use it."},
        {"tag", "string", "Optional. The object's tag (its \"class\"): rules and behaviours act on every object with a tag."},
        {"w", "integer", "Optional. Width in pixels; only zones and shapes."},
        {"h", "integer", "Optional. Height in pixels; only zones and shapes."},
        {"points", "array", "Optional. Only paths: the points of the route in room pixels, [[x, y], ...], two at least. Replaces the points the path had.", "array"},
        {"angle", "number", "Optional. Rotation in degrees."},
        {"flip_x", "boolean", "Optional. Mirrored horizontally."},
        {"flip_y", "boolean", "Optional. Mirrored vertically."},
        {"frame", "integer", "Optional. The sprite frame the object starts with."},
        {"visible", "boolean", "Optional. false hides the object in the editor and in the game."},
        {"body", "string", "Optional. \"visual\", \"dynamic\", \"static\" or \"kinematic\"."},
        {"mass", "number", "Optional. Only a dynamic body: 0.0001 to 1000000, 1 by default."},
        {"friction", "number", "Optional. Only a body that is not visual: 0 (the default) to 1; the game uses the mean of the two bodies that touch."},
        {"elasticity", "number", "Optional. Only a body that is not visual: 0 to 1, 0.5 by default."},
        {"own_collider", "boolean", "Optional, only false: removes a collision box of its own that an older editor gave the object."},
        {"keep_in_room", "boolean", "Optional. The object cannot leave the room."},
        {"show_in_game", "boolean", "Optional. Only zones: the game draws the zone as a rectangle in its colour."},
        {"color", "string", "Optional. Only shapes and zones: \"#RRGGBB\"."},
        {"filled", "boolean", "Optional. Only shapes and zones: filled (true) or outline (false)."},
        {"props", "object", "Optional. Free key/value pairs that the object's code reads. Replaces the pairs it had; an empty object removes them."},
        {"behaviours", "array", "Optional. The behaviours in order, each {\"kind\": ..., \"values\": {...}}, with \"enabled\": false to switch one off. Replaces the list; [] removes all. See reference \"behaviours\".", "object"},
        {"states", "array", "Optional. The whole state machine: each state {\"name\", \"behaviours\", \"values\", \"actions\", \"transitions\"}, where only \"name\" is needed; the object starts in the first state. Replaces the machine; [] removes it. See reference \"states\".", "object"},
        {"code", "string", "Optional. Only sprites and images: code that runs once when the object is created. Replaces the code; an empty text removes it."},
    });
}

// The fields for placing a new object: five of its own and the 23 of SceneObjectFields, 28
// together. None of them is put in a "required" list, since either "resource" or "kind" will do
// and a path needs no x and y; these conditions stand only in the texts. It is used in two ways,
// through Fields for the arguments of scene_add_object and directly for the item schema of
// scene_add_objects, so both tools accept the same fields.
void PlaceFields(Json& properties) {
    AddProps(properties, {
        {"resource", "string", "The sprite or image to place, as a path or a bare file name. Not needed with \"kind\"."},
        {"kind", "string", "Instead of a resource: \"zone\", \"path\", \"rect\", \"ellipse\" or \"line\"."},
        {"x", "number", "World position in pixels: a sprite's pivot, else the left edge. Needed for everything but a path."},
        {"y", "number", "World position in pixels: a sprite's pivot, else the top edge. Needed for everything but a path."},
        {"layer", "string", "Optional. Name of the object layer; by default the active one, or the first object layer."},
    });
    // Adds to the same object, so the names above must stay different from those in
    // SceneObjectFields; a name in both would end up with the description from there.
    SceneObjectFields(properties);
}

// Shared by create_map and map_set_settings. In the first a field left out takes the default that
// the tool's own description gives, in the second it keeps its value, so the texts here name no
// defaults. Neither tool lists any of these fields as required.
void MapSettingsFields(Json& properties) {
    AddProps(properties, {
        {"width", "integer", "Optional. Width in cells, 1 to 256."},
        {"height", "integer", "Optional. Height in cells, 1 to 256."},
        {"tile_width", "integer", "Optional. Tile width in pixels, 8 to 128; it also says how the tileset image is cut."},
        {"tile_height", "integer", "Optional. Tile height in pixels, 8 to 128."},
        {"tileset", "string", "Optional. An image of the project; its tiles are numbered from 0, left to right and top to bottom."},
        {"mode", "string", "Optional. \"tiles\", \"tiles_values\" or \"values\"."},
    });
}

// Shared by scene_add_layer and scene_set_layer, 14 fields for all kinds of layer together. Which
// field suits which kind is said only at the start of its description, as the schema is the same
// for tile, object and image layers. The tools' own arguments "scene", "kind" and "layer" must not
// be repeated here, or these entries would replace them.
void LayerFields(Json& properties) {
    AddProps(properties, {
        {"name", "string", "Optional. Name of the layer."},
        {"tilemap", "string", "Optional, tile layers: the tilemap shown; an empty text for none."},
        {"image", "string", "Optional, image layers: the image shown; an empty text for none."},
        {"decor", "boolean", "Optional, object layers: a decoration layer, only drawn."},
        {"scene_map", "boolean", "Optional, tile layers, only true: this layer's map is the map of the scene (exactly one per scene)."},
        {"offset_x", "integer", "Optional. Horizontal offset in pixels."},
        {"offset_y", "integer", "Optional. Vertical offset in pixels."},
        {"parallax_x", "number", "Optional. Horizontal parallax, 0 to 4; 1 moves with the room."},
        {"parallax_y", "number", "Optional. Vertical parallax, 0 to 4; 1 moves with the room."},
        {"scroll_x", "integer", "Optional. Horizontal scrolling in pixels a second, -9999 to 9999."},
        {"scroll_y", "integer", "Optional. Vertical scrolling in pixels a second, -9999 to 9999."},
        {"wrap_x", "boolean", "Optional. Tile and image layers repeat horizontally."},
        {"wrap_y", "boolean", "Optional. Tile and image layers repeat vertically."},
        {"position", "integer", "Optional. Order of drawing, 1 at the back."},
    });
}

// Builds the whole array anew on each call and hands it over by value, so a caller may change its
// copy; a caller that needs it often should keep the result. The tools appear in the order of the
// calls below. Their names also occur inside other descriptions and in InstructionsText, so
// renaming a tool means searching those texts too, as nothing links them.
Json BuildTools() {
    const Hint R = Hint::R, W = Hint::W, D = Hint::D;
    Json t = Json::array();

    // Project, files and program

    AddTool(t, "reference", R,
            "The reference of the KIVO language and of the IDE: syntax, built-in functions, the VM modules, the native "
            "types, and the behaviours, rules and states of scenes, how games and scenes are made. The language is not "
            "one you already know: read \"language\" before writing code, and look up every module function here "
            "before using it. Works without an open project.",
            {{"name", "string",
              "Optional. The page: \"language\", \"builtins\", a module name (such as \"Display\" or \"Sprite\"), a "
              "native type name, \"behaviours\", \"rules\", \"states\", \"game\" or \"scenes\". Absent: the index of "
              "all pages."}});

    // An empty entry list still gives a full schema, {"type": "object", "properties": {}}, because
    // AddTool starts from an empty object and not from null.
    AddTool(t, "project_info", R,
            "Describes the open project: its name, folder, main file, build target, and every file with its type and "
            "its path relative to the project folder.",
            {});

    // Leaving out "project" has a meaning of its own, listing the projects, so it must not become
    // required. The tool is still marked as writing, because the same name also opens a project.
    AddTool(t, "open_project", W,
            "Opens a project in KIVO IDE, closing the open one. Without arguments it only lists the projects of the "
            "projects folder. Refuses, and changes nothing, while the open project has unsaved changes or a program "
            "runs. Answers like project_info.",
            {{"project", "string",
              "Optional. A project name in the projects folder, or the whole path of a .kpr file. Absent: list the "
              "projects only."}});

    // Marked as writing but not as destructive, which fits the promise in the text that a folder
    // with content is never overwritten. The two must stay in agreement if either changes.
    AddTool(t, "create_project", W,
            "Creates a new empty project and opens it: the folders Code, Images, Sprites, Maps, Music and Scenes, and a "
            "main file that prints one line. Never overwrites a folder that is not empty. Refuses, and changes nothing, "
            "while the open project has unsaved changes or a program runs.",
            {{"name", "string",
              "Name of the project: starts with a letter, no spaces. It is also the name of its folder and of its "
              "main file."},
             {"description", "string", "Optional. A short description of the project."}},
            {"name"});

    AddTool(t, "reload_project", W,
            "Closes the open project and opens it again from disk, reopening its code tabs. Call it after changing "
            "anything other than code files on disk. Refuses, and changes nothing, while the project has unsaved "
            "changes or a program runs. Answers like project_info.",
            {});

    // The line numbers in this tool's answer are the ones set_breakpoint expects: its "line"
    // argument refers to them by this tool's name and also counts from 1.
    AddTool(t, "get_open_file", R,
            "The text of a code file as the editor holds it (with unsaved changes), with line numbers; for the active "
            "tab also the cursor and the selection. Files of more than 1500 lines come in parts: ask for the next "
            "part with from_line.",
            {{"file", "string", "Optional. Path relative to the project folder. Absent: the active tab."},
             {"from_line", "integer", "Optional. First line to show; 1 is the first line of the file."},
             {"to_line", "integer", "Optional. Last line to show."}});

    // The read-only hint depends on this tool not starting a build: build saves every editor with
    // unsaved changes, which is why that tool is marked W.
    AddTool(t, "get_diagnostics", R,
            "The errors and warnings the editor finds in the code and the messages of the last build. Does not "
            "build: call build for fresh build messages.",
            {{"file", "string",
              "Optional. Only this file: a path relative to the project folder or a bare file name."}});

    AddTool(t, "build", W,
            "Saves every editor with unsaved changes (code, scenes, game settings), rebuilds the resources and "
            "compiles the program for the build target. Returns whether it succeeded and every error and warning.",
            {});

    AddTool(t, "run", W,
            "Runs the project in a window on the user's screen, building it first when needed, and returns "
            "once it runs. Only for the PC build target: it never sends anything to a board, and refuses a board "
            "build target unless \"scene\" is given. Afterwards: get_output, screenshot and stop.",
            {{"scene", "string",
              "Optional. A scene name or its path: runs that scene alone as the game, saving it first."}});

    AddTool(t, "stop", W, "Stops the program started by run. When no program runs, cancels a build.", {});

    AddTool(t, "get_output", R,
            "What the running or last program printed, with its runtime errors; with source \"ide\" the lines of "
            "the IDE's Output window instead.",
            {{"lines", "integer", "Optional. How many of the last lines: default 200, at most 1000."},
             {"source", "string", "Optional. \"program\" (the default) or \"ide\"."}});

    AddTool(t, "screenshot", R,
            "A PNG picture of the running program's window; while the program is paused, the frozen frame.", {});

    // The hold limits, 30 to 5000 ms with 150 as default, are repeated in the text of play_keys
    // and have to be changed in both places. The key names are listed only here; play_keys points
    // to this tool for them.
    AddTool(t, "press_key", W,
            "Presses a key in the running program's window, holds it and releases it; answers after the release. "
            "While the program is paused it runs only for the press and returns a picture.",
            {{"key", "string",
              "The key: A to Z, 0 to 9, SPACE, ENTER, ESC, TAB, SHIFT, CTRL, ALT, UP, DOWN, LEFT or RIGHT; several "
              "keys pressed together joined with \"+\", such as \"SHIFT+RIGHT\"."},
             {"hold_ms", "integer", "Optional. How long the key is held in milliseconds: default 150, 30 to 5000."}},
            {"key"});

    // The time limit is usually the one that matters with long steps: pauses of 10000 ms fill the
    // 60 seconds after 6 steps and holds of 5000 ms after 12, whereas 60 key steps with the
    // default 150 ms take only 9 seconds. A step is one string such as "RIGHT 400", hence "string"
    // as the element type.
    AddTool(t, "play_keys", W,
            "Plays a sequence of key presses, waits and screenshots in the running program in one call. Returns the "
            "pictures in order and a final picture.",
            {{"steps", "array",
              "The steps in order: a key step such as \"RIGHT 400\" (key names as for press_key, joined with \"+\" "
              "for several; a hold of 30 to 5000 ms, 150 when left out), a pause such as \"wait 500\" (10 to 10000 "
              "ms) or \"screenshot\" (8 at most). 60 steps and 60 seconds in all at most.",
              "string"}},
            {"steps"});

    AddTool(t, "pause", W,
            "Freezes the running program and returns its picture. Use it for games that do not wait. The program "
            "resumes by itself after five minutes without calls.",
            {});

    AddTool(t, "resume", W, "Lets a paused program run again.", {});

    AddTool(t, "create_file", W,
            "Creates a new code file in the Code folder (or a text document at the project root), adds it to the "
            "project, saves it and opens it in the editor. Never overwrites a file.",
            {{"name", "string",
              "Name of the file: letters, digits and \"_\"; \".kvo\" is added when missing. A name ending in \".txt\" "
              "or \".md\" makes a text document at the project root."},
             {"content", "string", "Optional. The text of the new file."}},
            {"name"});

    // old_text is missing from the required list because whole_file takes its place, and that list
    // cannot express "one or the other". Making it required would ask for a meaningless old_text
    // whenever a whole file is replaced.
    AddTool(t, "apply_edit", D,
            "Replaces text of a file in the code editor: the change is made in the editor, not saved, and the user "
            "can undo it. old_text must occur exactly once unless replace_all is given. Read the file first with "
            "get_open_file.",
            {{"file", "string", "The file: a path relative to the project folder."},
             {"new_text", "string", "The text that replaces old_text (or the whole file)."},
             {"old_text", "string",
              "Optional with whole_file: the text to replace; it must occur once unless replace_all is true."},
             {"replace_all", "boolean", "Optional. Replace every occurrence of old_text."},
             {"whole_file", "boolean", "Optional. Replace the whole text of the file with new_text."}},
            {"file", "new_text"});

    AddTool(t, "delete_file", D,
            "Removes a file from the project and sends it to the Trash. Not folders, the main file, generated "
            "files or files with unsaved changes. Other files that refer to it are not changed.",
            {{"file", "string", "The file: a path relative to the project folder."}}, {"file"});

    AddTool(t, "rename_file", D,
            "Renames a file within its folder: on disk, in the project and in the editor. Never overwrites; not "
            "scenes and not files with unsaved changes. Other files that refer to it are not changed.",
            {{"file", "string", "The file: a path relative to the project folder."},
             {"new_name", "string",
              "The new name: letters, digits and \"_\", starting with a letter; no folder and no extension."}},
            {"file", "new_name"});

    // Debugger

    AddTool(t, "debug_start", W,
            "Builds the program and starts it in the debugger on the PC. Returns at the first breakpoint, or after a "
            "few seconds when none is hit. Set breakpoints first with set_breakpoint.",
            {});

    AddTool(t, "debug_stop", W,
            "Ends debugging and stops the program; removes the breakpoints the assistant set.", {});

    AddTool(t, "debug_state", R,
            "Whether debugging is active, where the program is paused (file, line, function) and the breakpoints.",
            {});

    // File and line are both required here, unlike in clear_breakpoint, where "all" can stand in
    // for the two.
    AddTool(t, "set_breakpoint", W,
            "Sets a breakpoint, before or while debugging. It is removed when debugging ends.",
            {{"file", "string", "The code file: a path relative to the project folder or a bare file name."},
             {"line", "integer", "The line, as get_open_file numbers it (1 is the first)."}},
            {"file", "line"});

    AddTool(t, "clear_breakpoint", W,
            "Removes one breakpoint, or every breakpoint the assistant set.",
            {{"file", "string", "Optional with all: the code file of the breakpoint."},
             {"line", "integer", "Optional with all: the line of the breakpoint."},
             {"all", "boolean",
              "Optional. Removes every breakpoint set by the assistant; then file and line are not needed."}});

    // A call can stay open for as long as wait_seconds says, 5 seconds by default and 30 at most.
    // That does not hold up other messages, as the bridge gives each call a thread of its own. At
    // the end of input, however, running calls get only kDrainMs, 5 seconds, so a wait with more
    // than that left is given up without a reply.
    AddTool(t, "debug_continue", W,
            "Resumes a paused program and waits for the next pause, the end of the program, or the time limit.",
            {{"wait_seconds", "integer", "Optional. How long to wait: default 5, at most 30."}});

    AddTool(t, "debug_step", W, "Advances a paused program by one step.",
            {{"kind", "string", "Optional. \"over\" (the default), \"into\" or \"out\"."}});

    // Several expressions travel in one string separated by commas, not in an array, so "a.b,
    // a[1]" asks for two values in a single call.
    AddTool(t, "get_variable", R,
            "Values, types and scopes of variables while the program is paused in the debugger.",
            {{"expression", "string",
              "A variable, a member (a.b) or an element (a[1], a[\"key\"]); several separated by commas. An index is "
              "a number or a quoted text."}},
            {"expression"});

    // Resources and scenes

    AddTool(t, "get_resource", R,
            "Reads an image, sprite, tilemap, music or scene of the project (the scene as the Scene Editor has it, "
            "with unsaved changes) and gives a picture of it. Without a name it lists every resource. Read a scene "
            "first with get_resource before changing it.",
            {{"name", "string", "Optional. A path or a bare file name. Absent: the list of all resources."},
             {"picture", "boolean", "Optional. Adds a picture: default true."},
             {"from_row", "integer", "Optional, music only: the first row to list; rows are listed 256 at a time."}});

    // Two entries here become 29 properties: "scene" itself and the 28 that PlaceFields writes.
    // Only the scene is required; whether the call needs "resource" or "kind", and whether x and y
    // may be missing, depends on the object and cannot be put in the list.
    AddTool(t, "scene_add_object", W,
            "Places a new object in a scene in the Scene Editor: a sprite or image (\"resource\") or a zone, path or "
            "shape (\"kind\"). The change is NOT saved: the user sees it and can undo it, and build and run save it. "
            "Returns the new object and the scene's problems.",
            {{"scene", "string", "The scene: its name or its path."}, Fields(PlaceFields)}, {"scene"});

    {
        // The reference is kept because the item schema of "objects" is filled in afterwards; an
        // element type alone, as in the fourth text of an entry, could not hold the fields. It
        // points into t and may dangle once another tool is appended, so the surrounding block
        // ends its scope before the next AddTool.
        Json& tool = AddTool(
            t, "scene_add_objects", W,
            "Places many objects in a scene in one call, all or nothing, undone with one step in the Scene Editor. "
            "The change is NOT saved: build and run save it. Each item takes the same fields as scene_add_object.",
            {{"scene", "string", "The scene: its name or its path."},
             {"objects", "array", "The objects to place, at most 200; each with the placing fields of scene_add_object."},
             {"layer", "string", "Optional. The object layer for objects that give none."}},
            {"scene", "objects"});
        // The placing fields go into an object of their own because they describe one element of
        // the array. Passing them through Fields, as scene_add_object does, would make them
        // arguments of the call itself. "layer" exists on both levels on purpose: the one beside
        // "objects" serves the objects that give none of their own.
        Json place = Json::object();
        PlaceFields(place);
        // The index operators create members that do not exist, so these names must match what
        // AddTool and ToolSchema wrote. A misspelt "objects" would not fail but add a stray
        // property, and the real one would remain without an item schema.
        tool["inputSchema"]["properties"]["objects"]["items"] = Json{{"type", "object"}, {"properties", std::move(place)}};
    }

    // x and y are listed here and not taken from PlaceFields, since there they are needed for most
    // objects and here they are an optional new position; "resource", "kind" and "layer" are not
    // offered at all. With the 23 shared fields that makes 27 properties. "object" picks the
    // object, while the shared "name" is the name it is to get, so the two must stay separate
    // keys.
    AddTool(t, "scene_set_object", D,
            "Changes the given fields of an object of a scene in the Scene Editor; fields not given stay. Renaming "
            "also renames the object in behaviours and rules. NOT saved: the user can undo it; build and run save it.",
            {{"scene", "string", "The scene: its name or its path."},
             {"object", "string", "The object's name or its id such as \"#12\"."},
             {"x", "number", "Optional. New world x position in pixels."},
             {"y", "number", "Optional. New world y position in pixels."},
             Fields(SceneObjectFields)},
            {"scene", "object"});

    AddTool(t, "scene_remove_object", D,
            "Removes an object from a scene in the Scene Editor and reports behaviours or rules that still name it. "
            "NOT saved: the user can undo it.",
            {{"scene", "string", "The scene: its name or its path."},
             {"object", "string", "The object's name or its id such as \"#12\"."}},
            {"scene", "object"});

    // A setting left out stays as it is, so switching something off takes an explicit value: an
    // empty text for the music, [] for platform_values, false for the physics. Note that
    // camera_bounds holds two corners and not a size: [100, 50, 420, 290] is an area 320 pixels
    // wide and 240 high, whereas the rectangles of map_set_cells and set_sprite give width and
    // height.
    AddTool(t, "scene_set_settings", W,
            "Changes the given settings of a scene in the Scene Editor: size, screen, background, music, collision "
            "map, camera, physics and creation code. NOT saved: the user can undo it; build and run save it.",
            {{"scene", "string", "The scene: its name or its path."},
             {"width", "integer", "Optional. Room width in pixels, 16 to 65535."},
             {"height", "integer", "Optional. Room height in pixels, 16 to 65535."},
             {"background", "string", "Optional. Background colour \"#RRGGBB\"."},
             {"music", "string", "Optional. A music of the project; an empty text for none."},
             {"collision_map", "string", "Optional. A tilemap whose cell values are the collisions; an empty text for none."},
             {"solid_values", "array", "Optional. Cell values that are solid.", "integer"},
             {"platform_values", "array",
              "Optional. Cell values that are platforms (solid from above only); [] for none (a new scene has [2]).",
              "integer"},
             {"collision_from_tiles", "boolean", "Optional. Take the collisions from the tiles of the scene map."},
             {"camera_follow", "string", "Optional. A sprite name the camera follows; an empty text for none."},
             {"camera_smooth", "integer", "Optional. Camera smoothing, 0 to 100."},
             {"camera_x", "string", "Optional. \"clamp\", \"free\" or \"wrap\"."},
             {"camera_y", "string", "Optional. \"clamp\", \"free\" or \"wrap\"."},
             {"camera_bounds", "array",
              "Optional. [left, top, right, bottom] in pixels; giving it switches the bounds on.", "integer"},
             {"camera_bounds_on", "boolean", "Optional. Switches the camera bounds on or off."},
             {"physics", "boolean", "Optional. Switches the physics engine on or off."},
             {"gravity", "number", "Optional. Gravity in pixels per second squared."},
             {"step_rate", "integer", "Optional. Physics steps a second, 0 to 240; 0 is one step per frame."},
             {"screen_width", "integer", "Optional. Screen width, 16 to 4096 (320 in a new scene)."},
             {"screen_height", "integer", "Optional. Screen height, 16 to 4096 (240 in a new scene)."},
             {"creation_code", "string",
              "Optional. Code that runs when the scene starts; replaces the code; an empty text removes it."}},
            {"scene"});

    // The event and the actions are declared only as objects, without their members, because these
    // depend on the kind; the description sends the assistant to the reference page "rules" for
    // them. Only the outer form, "kind" and "values", is given here.
    AddTool(t, "scene_add_rule", W,
            "Adds a rule to a scene: one event and its actions. Read reference \"rules\" first for the kinds and "
            "their values. NOT saved: the user can undo it; build and run save it.",
            {{"scene", "string", "The scene: its name or its path."},
             {"event", "object", "The event: {\"kind\": ..., \"values\": {...}}."},
             {"actions", "array", "The actions, one at least, each {\"kind\": ..., \"values\": {...}}.", "object"},
             {"enabled", "boolean", "Optional. false adds the rule switched off."},
             {"position", "integer", "Optional. Place in the list, 1 is the first; default last."}},
            {"scene", "event", "actions"});

    AddTool(t, "scene_set_rule", W,
            "Changes a rule of a scene: its event, its actions or its switch. NOT saved: the user can undo it.",
            {{"scene", "string", "The scene: its name or its path."},
             {"rule", "integer", "The rule's number, 1 is the first."},
             {"event", "object", "Optional. Replaces the event: {\"kind\": ..., \"values\": {...}}."},
             {"actions", "array", "Optional. Replaces the list of actions.", "object"},
             {"enabled", "boolean", "Optional. Switches the rule on or off."}},
            {"scene", "rule"});

    // Rules are known by their place in the list, so a removal changes the numbers after it. With
    // five rules, removing number 2 turns 3, 4 and 5 into 2, 3 and 4; to remove both 2 and 4, the
    // assistant should take 4 first or read the scene again in between.
    AddTool(t, "scene_remove_rule", D,
            "Removes a rule of a scene; later rules move up one number. NOT saved: the user can undo it.",
            {{"scene", "string", "The scene: its name or its path."},
             {"rule", "integer", "The rule's number, 1 is the first."}},
            {"scene", "rule"});

    AddTool(t, "scene_add_template", W,
            "Makes a template (what the game spawns) from a sprite of the scene. NOT saved: the user can undo it.",
            {{"scene", "string", "The scene: its name or its path."},
             {"object", "string", "The sprite object's name or id."},
             {"name", "string", "Optional. Name of the template; default: the object name."},
             {"replace", "boolean", "Optional. Replace a template of the same name."}},
            {"scene", "object"});

    AddTool(t, "scene_remove_template", D,
            "Removes a template of a scene and reports spawners or rules that still name it. NOT saved: the user can "
            "undo it.",
            {{"scene", "string", "The scene: its name or its path."}, {"template", "string", "The template's name."}},
            {"scene", "template"});

    // The value is a string for all four variable types, so one schema fits them all: a start
    // value of 12 is sent as "12" and true as "true". game_set_variable follows the same rule, and
    // the two should stay alike.
    AddTool(t, "scene_set_variable", W,
            "Adds or changes a variable of a scene. NOT saved: the user can undo it.",
            {{"scene", "string", "The scene: its name or its path."},
             {"name", "string", "The variable's name."},
             {"type", "string", "Optional. \"int\", \"float\", \"bool\" or \"string\"."},
             {"value", "string", "Optional. The starting value as text; default 0, false or an empty text."}},
            {"scene", "name"});

    AddTool(t, "scene_remove_variable", D,
            "Removes a variable of a scene and reports rules that still name it. NOT saved: the user can undo it.",
            {{"scene", "string", "The scene: its name or its path."}, {"name", "string", "The variable's name."}},
            {"scene", "name"});

    // "position" counts from the back, so in a scene with three layers a new layer at 1 lies
    // behind them all, and one without a position goes in front of them. The entry list gives 16
    // properties, two of its own and the 14 of LayerFields.
    AddTool(t, "scene_add_layer", W,
            "Adds a layer to a scene, in front unless position is given, and makes it the active layer. NOT saved: the "
            "user can undo it.",
            {{"scene", "string", "The scene: its name or its path."},
             {"kind", "string", "\"tiles\", \"objects\" or \"image\"."},
             Fields(LayerFields)},
            {"scene", "kind"});

    // "layer" says which layer is meant and the shared "name" what it is to be called, which is
    // why this tool does not use "name" to find it. As a layer may also be given by its number,
    // the argument is a string, "2" and not 2.
    AddTool(t, "scene_set_layer", D,
            "Changes the given fields of a layer of a scene; locked layers are not changed. NOT saved: the user can "
            "undo it.",
            {{"scene", "string", "The scene: its name or its path."},
             {"layer", "string", "The layer: its name or its number (1 is at the back)."},
             Fields(LayerFields)},
            {"scene", "layer"});

    // with_objects is not in the required list, although its text says "Needed", because it
    // matters only for an object layer that still has objects. The same pattern is used for
    // "discard" in map_set_settings.
    AddTool(t, "scene_remove_layer", D,
            "Removes a layer of a scene; a scene keeps at least one layer, and locked layers stay. NOT saved: the user "
            "can undo it.",
            {{"scene", "string", "The scene: its name or its path."},
             {"layer", "string", "The layer: its name or its number (1 is at the back)."},
             {"with_objects", "boolean", "Needed, as true, to remove an object layer that still has objects."}},
            {"scene", "layer"});

    AddTool(t, "create_scene", W,
            "Creates an empty scene in the Scenes folder with one tile layer and one object layer and opens it in the "
            "Scene Editor. Never overwrites. Read reference \"scenes\" first.",
            {{"name", "string", "Name of the scene: letters, digits and \"_\", starting with a letter; no folder."}},
            {"name"});

    // Tilemaps, images, sprites and music

    AddTool(t, "map_set_cells", D,
            "Changes tiles or cell values of a tilemap in the Tilemap Editor. SAVED at once (one undo step in the "
            "Tilemap Editor). Refuses while another map has unsaved changes in the editor; unsaved changes of the "
            "same map are saved with it. Returns the changed rows.",
            {{"map", "string", "The tilemap: its name or its path."},
             {"layer", "string", "Optional. \"tiles\" (the default) or \"values\"."},
             {"cells", "array",
              "Optional. Cells to set, each [x, y, value]; tile -1 empties a cell; cell values are 0 to 255.", "array"},
             {"rects", "array",
              "Optional. Rectangles to fill, each [x, y, width, height, value]; filled before \"cells\".", "array"}},
            {"map"});

    // The defaults stand in this description because MapSettingsFields, shared with
    // map_set_settings, cannot name them. They give a map of 320 x 240 pixels (20 cells of 16 and
    // 15 cells of 16), the same size as the screen of a new scene in scene_set_settings.
    AddTool(t, "create_map", W,
            "Creates a new tilemap in the Maps folder, opens it in the Tilemap Editor and saves it. Default 20 x 15 "
            "cells of 16 x 16 pixels, mode \"tiles\", no tileset.",
            {{"name", "string", "Name of the tilemap: letters, digits and \"_\", starting with a letter; no folder."},
             Fields(MapSettingsFields)},
            {"name"});

    // "discard" guards against losing work through a smaller size: taking a map from 20 to 15
    // cells wide cuts off five columns, and if any of them holds painted cells the change is
    // refused unless discard is true. It has to be asked for because the result is saved at once.
    AddTool(t, "map_set_settings", D,
            "Changes the given settings of a tilemap. SAVED at once. Refuses to lose painted cells without "
            "\"discard\".",
            {{"map", "string", "The tilemap: its name or its path."},
             {"discard", "boolean", "Needed, as true, when the change deletes painted cells."},
             Fields(MapSettingsFields)},
            {"map"});

    // The palette is declared as a bare object because its keys are chosen by the caller. The size
    // of the block follows from the rows: "ab" and "ba" make a block of 2 x 2 pixels, which with x
    // 3 and y 0 covers columns 3 and 4 of the first two pixel rows. Rows of unequal length would
    // leave the width undefined, hence the rule in the text.
    AddTool(t, "draw_image", D,
            "Paints a block of pixels into a new or existing image. SAVED at once, no undo. Refuses while the Image "
            "Editor holds the image with unsaved changes. Returns the picture. Images are at most 2048 x 2048.",
            {{"image", "string", "A new name (made as an image in the Images folder) or an image of the project."},
             {"palette", "object",
              "One-character keys, values \"#RRGGBB\". \"#000000\" is the colour that is not drawn."},
             {"rows", "array",
              "One text per row, one palette character per pixel; all rows of the same length.", "string"},
             {"x", "integer", "Optional. Left edge of the block: default 0."},
             {"y", "integer", "Optional. Top edge of the block: default 0."},
             {"replace", "boolean", "Optional. Start from an empty image of the block's size."}},
            {"image", "palette", "rows"});

    AddTool(t, "import_image", D,
            "Copies an image file from disk into the Images folder as a BMP; mostly transparent pixels become "
            "\"#000000\", which is not drawn. SAVED at once. Returns the picture.",
            {{"file", "string", "The whole path of a PNG, BMP, JPEG or GIF file."},
             {"name", "string", "Optional. Name of the image: default the file name."},
             {"replace", "boolean", "Optional. Replace an image of the same name."}},
            {"file"});

    // Only the sprite's name is always needed; the image is needed for a new one, and frames come
    // either from the grid or from "regions". For example, an image of 128 x 64 with frames of 32
    // x 32 holds 4 x 2 cells, so without frame_count it gives 8 frames, one second of animation at
    // the 8 fps of a new sprite. The form of "collider" is told by its length alone: four numbers
    // are a rectangle, three a circle, none the whole frame.
    AddTool(t, "set_sprite", D,
            "Makes or changes a sprite: its frames cut from an image and its animation. SAVED at once, no undo. "
            "Refuses while the Sprite Editor holds the sprite with unsaved changes. Returns it like get_resource.",
            {{"sprite", "string", "A new name (made in the Sprites folder) or a sprite of the project."},
             {"image", "string", "Needed for a new sprite: the image its frames are cut from."},
             {"frame_width", "integer", "Optional, with frame_height: cut the image as a grid of frames this wide."},
             {"frame_height", "integer", "Optional, with frame_width: the height of a grid frame."},
             {"frame_count", "integer", "Optional. How many grid frames: default every cell that fits."},
             {"regions", "array", "Instead of the grid: one [x, y, width, height] per frame.", "array"},
             {"fps", "integer", "Optional. Animation speed, 0 to 120 (8 in a new sprite)."},
             {"loop", "boolean", "Optional. The animation loops."},
             {"back_and_forth", "boolean", "Optional. The animation plays forward, then backward."},
             {"transparent", "string", "Optional. \"#RRGGBB\" or \"none\" (\"#000000\" in a new sprite)."},
             {"pivot", "array", "Optional. [x, y] in the frame; [] is the frame centre.", "integer"},
             {"collider", "array",
              "Optional. [x, y, width, height] or [centre x, centre y, radius]; [] is the whole frame.", "integer"}},
            {"sprite"});

    // Time is counted in ticks: in a new music a tick lasts 72 ms and a row 8 ticks, so a row
    // takes 576 ms. The example cell "E4/1:4@200" is the note E4 on instrument 1 (Bass in a new
    // music) for 4 ticks, 288 ms, at volume 200. As the assistant cannot know this notation
    // beforehand, the description has to hold all of it, and it must be changed together with the
    // format. Rows may come from "rows" or "rows_file", so neither is required.
    AddTool(t, "set_music", D,
            "Makes or changes a tracker music: speed, instruments and rows. The music compiler must accept it first, "
            "else nothing changes. SAVED at once, no undo. Refuses while the Music Editor holds the music with unsaved "
            "changes. You cannot hear music: keep to simple, regular patterns and read it back with get_resource.",
            {{"music", "string", "A new name (made in the Music folder as a .kms file) or a music of the project."},
             {"tick_ms", "integer", "Optional. Milliseconds a tick, 1 to 255 (72 in a new music)."},
             {"row_ticks", "integer", "Optional. Ticks a row, 1 to 255 (8 in a new music)."},
             {"volume", "integer", "Optional. Volume, 0 to 255 (185 in a new music)."},
             {"loop", "boolean", "Optional. The music loops."},
             {"loop_start_row", "integer", "Optional. Row the loop starts at (0 in a new music)."},
             {"instruments", "array",
              "Optional. Replaces the list of instruments; each an object with an \"id\". A tone instrument: "
              "\"id\", \"name\", \"type\" \"tone\", \"wave\" (\"square\", \"triangle\", \"saw\", \"pulse\" or "
              "\"sine\"), \"duty\" 1 to 99, \"volume\" 0 to 255, and its envelope, tremolo, vibrato and pulse-width "
              "members. A noise instrument: \"id\", \"name\", \"type\" \"noise\", \"noiseMode\" (\"white\", "
              "\"periodic\", \"short\" or \"dark\"), \"decayTicks\" and its slide members. A new music has 0 Pulse, "
              "1 Bass and 2 Lead (tones) and 3 Snare (noise).",
              "object"},
             {"rows", "array",
              "Optional. One tracker row each; without from_row they replace all rows. A row is one cell per voice "
              "separated by spaces: the four tone voices, then the noise voice; missing cells at the end are empty. "
              "A cell is \"-\" (nothing), \"off\" or a note with its instrument such as \"C4/0\" (a noise cell such "
              "as \"N12/3\", period 1 to 255), optionally followed by a colon and a length in ticks (1, 2, 3, 4, 5, "
              "6, 8, 10, 12, 16, 20, 24, 32, 48 or 64) and by an at sign and a volume (0 to 255), such as "
              "\"E4/1:4@200\". After a vertical bar come the row's commands separated by semicolons: TEMPO, VOL, "
              "END, TRANSPOSE, CHSTOP, DUTY, TSLIDE, NMODE, NENV, NSLIDE and NPER, each optionally delayed by an at "
              "sign and a number of ticks.",
              "string"},
             {"rows_file", "string", "Optional. Instead of rows: a text file of the project (its path in the project folder) with one row per line."},
             {"from_row", "integer", "Optional. The rows replace the music's rows from this one on."}},
            {"music"});

    // The five voices are those of the row format in set_music, four for tones and one for noise.
    // The two descriptions have to agree on that number.
    AddTool(t, "import_midi", D,
            "Imports a MIDI file as a music in the Music folder with the importer's usual settings. SAVED at once. "
            "The answer says what the importer did: voices beyond the five are lost.",
            {{"file", "string", "The whole path of a .mid file."},
             {"name", "string", "Optional. Name of the music: default the file name."},
             {"replace", "boolean", "Optional. Replace a music of the same name."},
             {"loop", "boolean", "Optional. The music loops."}},
            {"file"});

    // Game settings

    AddTool(t, "game_set_variable", W,
            "Adds or changes a game variable, shared by all scenes, in the Game tab of the Scene Editor. \"score\", "
            "\"lives\", \"health\" and \"maxHealth\" always exist and stay int. NOT saved: the user can undo it; build "
            "and run save it.",
            {{"name", "string", "The variable's name."},
             {"type", "string", "Optional. \"int\", \"float\", \"bool\" or \"string\"."},
             {"value", "string", "Optional. The starting value as text."}},
            {"name"});

    AddTool(t, "game_remove_variable", D,
            "Removes a game variable; the four built-in ones cannot be removed. NOT saved: the user can undo it.",
            {{"name", "string", "The variable's name."}}, {"name"});

    // GPIO 0 is a real pin, so "none" needs a value outside the range, -1, and cannot be 0. There
    // is one argument per board kind because the same control can sit on a different pin on each;
    // the gamepad button is a text and uses the empty one for "none".
    AddTool(t, "game_set_control", W,
            "Adds or changes a control of the game (the keys and buttons a game reads): its key, its GPIO per board "
            "kind and its gamepad button. 14 controls at most. NOT saved: the user can undo it; build and run save it.",
            {{"name", "string", "The control's name."},
             {"key", "string", "Optional. The key (a new control takes \"SPACE\")."},
             {"gpio_esp32", "integer", "Optional. GPIO on an ESP32 board, 0 to 63; -1 for none."},
             {"gpio_s3", "integer", "Optional. GPIO on an ESP32-S3 board, as gpio_esp32."},
             {"gpio_p4", "integer", "Optional. GPIO on an ESP32-P4 board, as gpio_esp32."},
             {"gpio_s31", "integer", "Optional. GPIO on an ESP32-S31 board, as gpio_esp32."},
             {"pad", "string",
              "Optional. Gamepad button: A, B, X, Y, Start, Select, joyLeft, joyRight, joyUp or joyDown; an empty text "
              "for none."}},
            {"name"});

    AddTool(t, "game_remove_control", D, "Removes a control of the game. NOT saved: the user can undo it.",
            {{"name", "string", "The control's name."}}, {"name"});

    // No argument is required by the schema, although a call without any is not wanted: the list
    // cannot say "at least one of these", so the description does. The address is a decimal
    // integer since JSON has no hexadecimal numbers; 80 to 83 are the I2C addresses 0x50 to 0x53.
    AddTool(t, "game_set_settings", W,
            "Changes the game's frame rate and its I2C gamepad settings; give at least one argument. NOT saved: the "
            "user can undo it; build and run save it.",
            {{"fps", "integer", "Optional. Frames a second, 0 to 120; 0 leaves it to the code."},
             {"gamepad", "boolean", "Optional. The board has an I2C gamepad."},
             {"gamepad_address", "integer", "Optional. The gamepad's I2C address, 80 to 83."},
             {"gamepad_dead_zone", "integer", "Optional. Dead zone of the joystick, 0 to 511."},
             {"gamepad_open_bus", "boolean", "Optional. The gamepad's I2C bus is open (no pull-ups)."}});

    // Boards

    AddTool(t, "board_info", R,
            "The project's boards, the build target, the computer's serial ports and the state of the serial "
            "monitor. Opens no port and sends nothing to a board; never shows Wi-Fi or MQTT credentials.",
            {});

    AddTool(t, "board_monitor", W,
            "Opens or closes the IDE's serial monitor on a board's port; opening it opens the port. Sends nothing to "
            "the board.",
            {{"action", "string", "\"open\" or \"close\"."},
             {"port", "string", "Optional, for open: the serial port, such as \"/dev/ttyUSB0\"."},
             {"baud", "integer", "Optional, for open: default 115200."}},
            {"action"});

    // Depends on board_monitor, which has to open the port first; this tool only reads what has
    // arrived, and so it can be marked read-only.
    AddTool(t, "board_output", R,
            "What a board sent through the open serial monitor. Opens no port and sends nothing to a board.",
            {{"lines", "integer", "Optional. How many of the last lines: default 200, at most 1000."}});

    // As with open_project, a call without arguments is a valid request for a list, so "profile"
    // must stay optional even though adding a board starts from one.
    AddTool(t, "board_add", W,
            "Adds a board to the project from a hardware profile; without arguments lists the profiles. Opens no port "
            "and sends nothing to a board.",
            {{"profile", "string",
              "Optional. A hardware profile name. Absent with no other argument: the list of profiles."},
             {"name", "string", "Optional. Name of the board: default the profile name."},
             {"port", "string", "Optional. The board's serial port."}});

    AddTool(t, "set_build_target", W,
            "Chooses the build target: the PC or a board of the project. Opens no port and sends nothing to a board.",
            {{"target", "string", "\"windows\" (the key of the PC target) or a board name."}}, {"target"});

    // The dialog may keep this call waiting for up to two minutes, far longer than the 5 seconds
    // of kDrainMs that running calls get at the end of input. A client that closes its input while
    // the question is on the screen may therefore receive no answer. The same holds for
    // board_flash_firmware.
    AddTool(t, "board_run", W,
            "Sends the program to the build-target board, after the user accepts a dialog on the screen; it asks "
            "every time, and no answer in two minutes counts as No. Call it only when the user asked for it.",
            {});

    AddTool(t, "board_flash_firmware", D,
            "Writes the KIVO VM firmware to the build-target board, after the user accepts a dialog on the screen; it "
            "asks every time, and no answer in two minutes counts as No. Checks the chip first. Call it only when the "
            "user asked for it, or after board_run reported that the board lacks the KIVO VM.",
            {});

    return t;
}

// The text is made once, on the first call, and lives until the program ends, so the reference can
// be kept; the language makes this first call safe for several threads at once. It repeats facts
// from BuildTools, such as which tools save at once, have no undo or only read, and has to be
// revised whenever a tool is added, renamed or changes in one of these points.
const std::string& InstructionsText() {
    // The compiler joins the pieces into one string and adds nothing between them, so each piece
    // except the last must end with its own space. Without the one after "boards." the text would
    // read "boards.KIVO is unlike". No line breaks are inserted either: the assistant gets one
    // long paragraph.
    static const std::string text =
        "KIVO IDE is the editor of the KIVO language, for games and programs that run on a PC and on ESP32 boards. "
        "KIVO is unlike the scripting languages you may know: call reference with name \"language\" before you write "
        "any code, and look up every module function with reference before you use it. A game is made in the IDE's "
        "editors, not behind them in code: rooms are scenes made with create_scene and the scene tools; the keys and "
        "buttons are the game's controls, set with game_set_control; a board's gamepad is a game setting, set with "
        "game_set_settings. Read reference \"game\" before making a game or a room, and reference \"scenes\" before "
        "writing the game loop that loads scenes. open_project opens a project (given no argument it lists the "
        "projects) and create_project makes a new one; both refuse while the open project has unsaved changes or a "
        "program runs. Every path you see and give is relative to the project folder, with forward slashes. These "
        "tools only read, so use them freely: reference, project_info, get_open_file, get_diagnostics, get_output "
        "and screenshot. build saves the unsaved editors, then builds, and returns every error and warning; fix "
        "them and build again until it succeeds. "
        "run starts the program in a window on the user's screen, only for the PC build target; it never sends "
        "anything to a board. stop ends it (and also cancels a build). Try a running game with press_key and "
        "play_keys and look at it with screenshot; pause and resume freeze games that do not wait. create_file makes "
        "a new code file; apply_edit changes a file in the editor, where the user can undo it; delete_file sends a "
        "file to the Trash and rename_file renames one, and neither updates other files that refer to it. You "
        "may also write code files on disk, and the IDE reloads them; but after changing anything else on disk call "
        "reload_project. Scenes, controls and game settings are changed only through their tools. When a program "
        "does not do what it should, use the debugger instead of guessing: set_breakpoint, debug_start, "
        "get_variable and debug_step (debug_continue, debug_state and debug_stop go with them), and read what it "
        "printed with get_output. get_resource reads images, sprites, tilemaps, music and scenes and gives a "
        "picture; read a scene with it before changing it. The scene tools (scene_add_object, scene_add_objects, "
        "scene_set_object, scene_remove_object, scene_set_settings, the rule, template, variable and layer tools) "
        "make their changes in the Scene Editor, where the user sees them and can undo them; they are not saved until "
        "build or run saves them. The tilemap tools (create_map, map_set_cells, map_set_settings) save at once. The "
        "graphics tools draw_image, import_image and set_sprite save at once and have no undo. set_music and "
        "import_midi make music, which you cannot hear: keep it simple and check it with get_resource. run with a "
        "scene starts the game inside that scene. Never write a .scn file on disk and never edit a generated "
        ".gen.kvo file. The board tools board_info, board_monitor, board_output, board_add and set_build_target open "
        "no port except board_monitor and send nothing to a board. board_run and board_flash_firmware ask the user in "
        "a dialog every time; call them only when the user asked for them, and board_flash_firmware also after "
        "board_run reported that the board lacks the KIVO VM.";
    return text;
}

}  // namespace kivo::mcp
