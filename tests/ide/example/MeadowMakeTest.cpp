// The shipped example Meadow, made the way a user makes it: every picture,
// sprite, tile map, song, room and game setting by the editors behind the
// AI link's tools, saved by them and by the build. What they write must be
// what ships in examples/meadow, byte for byte; with KIVO_WRITE_EXAMPLE=1 set
// the test writes it there instead (after a change to the game below).
#include "ExampleSupport.h"

#include "music/TrackerSheet.h"

#include <cmath>

namespace {

// A picture painted cell by cell, as in the Image Editor, handed to
// draw_image as rows of palette characters.
class TCanvas {
public:
    // The canvas is h strings of w characters, each a key of kPalette. Cells left alone keep the
    // fill, by default '.', which the palette maps to #000000.
    TCanvas(int w, int h, char fill = '.') : rows(h, std::string(static_cast<size_t>(w), fill)) {}
    // Drops points outside the canvas, and box and disc paint through it, so a shape may run past
    // an edge without a check by its caller. It clips at the canvas only, not at a frame: a shape
    // too wide for its frame shows in the next one.
    void dot(int x, int y, char c) {
        if (y >= 0 && y < static_cast<int>(rows.size()) && x >= 0 && x < static_cast<int>(rows[0].size()))
            rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = c;
    }
    void box(int x, int y, int w, int h, char c) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) dot(i, j, c);
    }
    // Paints the cells whose centre lies in the ellipse, hence the 0.5. In the 8 x 8 rock, disc(4,
    // 4, 3.6, 3.6) reaches from cell 0 to 7 in rows 3 and 4 but fills just cells 3 and 4 in row 0.
    // A radius must not be zero, since it divides.
    void disc(double cx, double cy, double rx, double ry, char c) {
        for (int j = 0; j < static_cast<int>(rows.size()); ++j)
            for (int i = 0; i < static_cast<int>(rows[0].size()); ++i) {
                const double dx = (i + 0.5 - cx) / rx, dy = (j + 0.5 - cy) / ry;
                if (dx * dx + dy * dy <= 1.0) dot(i, j, c);
            }
    }
    McpJson json() const { return McpJson(rows); }
    std::vector<std::string> rows;
};

// One object of character to colour for all the pictures, sent whole with each draw_image call.
// Case matters: g and G are two different greens. A new character on a canvas needs an entry here.
const McpJson kPalette = {
    {".", "#000000"}, {"g", "#3CB043"}, {"G", "#8CE65A"}, {"d", "#8B5A2B"}, {"D", "#5C3A1B"}, {"w", "#C8A165"},
    {"W", "#7A5530"}, {"s", "#8A8AA0"}, {"S", "#4E4E62"}, {"a", "#78C8F0"}, {"b", "#A0DCF8"}, {"c", "#D2F0FC"},
    {"h", "#5AA050"}, {"H", "#46823E"}, {"k", "#F0C8A0"}, {"r", "#D23C3C"}, {"u", "#3C5AC8"}, {"e", "#FFFFFF"},
    {"x", "#202020"}, {"y", "#FFD200"}, {"Y", "#FFF5A0"}, {"m", "#50C878"}, {"M", "#2E8B57"}, {"p", "#9650C8"},
    {"P", "#5A2E82"}, {"o", "#FF8C1E"},
};

// Tool reports a failed call with EXPECT, so the test goes on and later steps that use the picture
// may fail too; the first message is the one to read.
void draw(const char* image, const TCanvas& canvas, int x = 0, int y = 0) {
    McpJson args{{"image", image}, {"palette", kPalette}, {"rows", canvas.json()}, {"x", x}, {"y", y}};
    Tool("draw_image", args);
}

// The tileset: grass, earth, a plank (one-way), cave stone top and fill.
void drawTiles() {
    // Five tiles of 16 x 16 side by side. Their order gives the numbers used in makeMaps, so
    // moving one here changes what the maps show.
    TCanvas t(80, 16);
    t.box(0, 0, 16, 16, 'd');
    t.box(0, 0, 16, 4, 'g');
    // At i = 15 the second dot falls on x = 16, in the earth tile, and the box painted next covers
    // it. The grass must therefore be finished before the earth is started.
    for (int i = 0; i < 16; i += 3) t.dot(i, 0, 'G'), t.dot(i + 1, 4, 'g');
    t.box(16, 0, 16, 16, 'd');
    // The remainders scatter the specks without random numbers, so each run paints the same
    // picture. In the earth, 7 and 16 share no factor, so the 16 columns get 16 different rows: 0,
    // 7, 14, 5 and so on.
    for (int i = 0; i < 16; ++i) t.dot(i, 6 + i % 5 * 2, 'D'), t.dot(16 + i, (i * 7) % 16, 'D');
    t.box(32, 0, 16, 5, 'w');
    t.box(32, 5, 16, 1, 'W');
    for (int i = 32; i < 48; i += 5) t.box(i, 0, 1, 5, 'W');
    t.box(48, 0, 16, 16, 'S');
    t.box(48, 0, 16, 3, 's');
    t.box(64, 0, 16, 16, 'S');
    // The added 3 keeps the specks of the top stone in rows 3 to 15, below its lighter band. The
    // fill stone gets one speck in each row and each column.
    for (int i = 0; i < 16; ++i) t.dot(48 + i, 3 + (i * 5) % 13, 's'), t.dot(64 + (i * 3) % 16, i, 's');
    draw("tiles", t);
}

// The meadow's sky: three bands and two rows of hills.
void drawSky() {
    TCanvas sky(320, 240, 'a');
    sky.box(0, 60, 320, 60, 'b');
    sky.box(0, 120, 320, 120, 'c');
    for (int x = 0; x < 320; ++x) {
        // The cast cuts to whole pixels. At x = 0 the far hills start at row 150 and the near ones
        // at 180 + 11 = 191.
        const int far = 150 + static_cast<int>(18 * std::sin(x / 40.0));
        const int near = 180 + static_cast<int>(14 * std::sin(x / 23.0 + 1.0));
        // Each column is filled from the hilltop down to row 239, the far hills first, so that the
        // near ones cover them.
        sky.box(x, far, 1, 240 - far, 'h');
        sky.box(x, near, 1, 240 - near, 'H');
    }
    draw("sky", sky);
}

// The hero's walk: four frames of 16 x 16.
void drawHero() {
    TCanvas h(64, 16);
    for (int f = 0; f < 4; ++f) {
        const int o = f * 16;
        h.box(o + 5, 1, 6, 5, 'k');
        h.dot(o + 9, 3, 'x');
        h.box(o + 4, 6, 8, 5, 'r');
        h.box(o + 5, 11, 6, 2, 'u');
        // Swings the legs against each other: they stand at o + 5 and o + 9 in frames 0 and 2,
        // meet at o + 7 in frame 1 and spread to o + 3 and o + 11 in frame 3.
        const int step = f == 1 ? 2 : (f == 3 ? -2 : 0);
        h.box(o + 5 + step, 13, 2, 3, 'u');
        h.box(o + 9 - step, 13, 2, 3, 'u');
        // The hands take turns: in even frames the left one starts at row 7 and the right at row
        // 8, in odd frames the other way round.
        h.box(o + 3, 7 + (f % 2), 1, 3, 'k');
        h.box(o + 12, 7 + (1 - f % 2), 1, 3, 'k');
    }
    draw("hero", h);
}

// A coin that turns: four frames, narrower and back.
void drawCoin() {
    TCanvas c(48, 12);
    const double widths[] = {5.5, 3.5, 1.2, 3.5};
    for (int f = 0; f < 4; ++f) {
        // Centred at f * 12 + 6 with a half width of at most 5.5, a coin keeps within its own 12
        // columns.
        c.disc(f * 12 + 6, 6, widths[f], 5.5, 'y');
        // The narrow frame is two columns wide and the shine would cover one of them, so just the
        // three wider frames get it.
        if (widths[f] > 2) c.box(f * 12 + 5, 3, 1, 5, 'Y');
    }
    draw("coin", c);
}

// The slime squashes and stretches; the beetle of the cave opens its shell.
void drawSlime() {
    TCanvas s(32, 16);
    // Both shapes end at the frame's bottom, 11 + 5 = 16 for the wide one and 10 + 6 = 16 for the
    // tall one, so the slime changes shape without leaving the ground.
    s.disc(8, 11, 7, 5, 'm');
    s.disc(24, 10, 6, 6, 'm');
    for (int f = 0; f < 2; ++f) {
        s.box(f * 16 + 3, 14 - f, 10, 2, 'M');
        s.dot(f * 16 + 6, 9 - f, 'x'), s.dot(f * 16 + 10, 9 - f, 'x');
    }
    draw("slime", s);
}

void drawBeetle() {
    TCanvas b(32, 16);
    for (int f = 0; f < 2; ++f) {
        const int o = f * 16;
        b.disc(o + 8, 10, 7, 5, 'p');
        b.box(o + 8, 5, 1, 10, 'P');
        // The open shell goes over the body and the upper part of the seam, so it has to be
        // painted after both.
        if (f == 1) b.disc(o + 8, 7, 5, 2, 'P');
        b.box(o + 2, 14, 2, 2, 'x'), b.box(o + 12, 14, 2, 2, 'x');
        b.dot(o + 13, 9, 'o');
    }
    draw("beetle", b);
}

void drawLiftAndRock() {
    TCanvas lift(48, 8, 'w');
    lift.box(0, 6, 48, 2, 'W');
    for (int i = 0; i < 48; i += 8) lift.box(i, 0, 1, 6, 'W');
    draw("lift", lift);
    TCanvas rock(8, 8);
    rock.disc(4, 4, 3.6, 3.6, 's');
    rock.box(2, 2, 2, 2, 'S');
    draw("rock", rock);
}

void makeSprites() {
    // The frame size cuts the picture into frames: 64 / 16 gives the hero four. The pivot is the
    // middle of the frame, and the collider ends at 1 + 15 = 16, the frame's lower edge, where the
    // feet are.
    Tool("set_sprite", {{"sprite", "hero"}, {"image", "hero"}, {"frame_width", 16}, {"frame_height", 16},
                                        {"fps", 10}, {"loop", true}, {"pivot", {8, 8}}, {"collider", {4, 1, 8, 15}}});
    // Coin and rock have three collider numbers, the centre of the painted disc and a radius a
    // little smaller than it. The colliders with four numbers are boxes.
    Tool("set_sprite", {{"sprite", "coin"}, {"image", "coin"}, {"frame_width", 12}, {"frame_height", 12},
                                        {"fps", 8}, {"loop", true}, {"back_and_forth", true}, {"collider", {6, 6, 5}}});
    Tool("set_sprite", {{"sprite", "slime"}, {"image", "slime"}, {"frame_width", 16},
                                        {"frame_height", 16}, {"fps", 3}, {"loop", true}, {"collider", {2, 5, 12, 11}}});
    Tool("set_sprite", {{"sprite", "beetle"}, {"image", "beetle"}, {"frame_width", 16},
                                        {"frame_height", 16}, {"fps", 4}, {"loop", true}, {"collider", {1, 5, 14, 11}}});
    // Lift and rock are one frame as large as the whole picture, so there is nothing to play and
    // fps is 0.
    Tool("set_sprite", {{"sprite", "lift"}, {"image", "lift"}, {"frame_width", 48}, {"frame_height", 8}, {"fps", 0}});
    Tool("set_sprite", {{"sprite", "rock"}, {"image", "rock"}, {"frame_width", 8}, {"frame_height", 8}, {"fps", 0}, {"collider", {4, 4, 3}}});
}

// Tiles 0 grass, 1 earth, 2 plank, 3 stone top, 4 stone; values 1 solid, 2 one-way.
void makeMaps() {
    using J = McpJson;
    // 40 x 15 tiles of 16 pixels make 640 x 240, the size makeMeadow gives its room; the cave's 30
    // x 15 make 480 x 240. Change a map and its room together.
    Tool("create_map", {{"name", "meadow"}, {"width", 40}, {"height", 15}, {"tileset", "tiles"},
                                        {"mode", "tiles_values"}});
    // A rectangle is column, row, width, height and the value to fill in: 0, 13, 40, 2, 1 puts
    // earth in rows 13 and 14, the last two of the 15.
    Tool("map_set_cells",
                         {{"map", "meadow"},
                          {"rects", J::array({{0, 12, 40, 1, 0}, {0, 13, 40, 2, 1}, {14, 8, 4, 1, 2}, {24, 9, 3, 1, 2}})}});
    // The values repeat the outline of the tiles: grass and earth become one block of 1, three
    // rows high, and the planks become 2. A platform moved in one layer only would be seen in one
    // place and felt in another.
    Tool("map_set_cells",
                         {{"map", "meadow"},
                          {"layer", "values"},
                          {"rects", J::array({{0, 12, 40, 3, 1}, {14, 8, 4, 1, 2}, {24, 9, 3, 1, 2}})}});
    Tool("create_map", {{"name", "cave"}, {"width", 30}, {"height", 15}, {"tileset", "tiles"},
                                        {"mode", "tiles_values"}});
    Tool("map_set_cells", {{"map", "cave"},
                                           {"rects", J::array({{0, 0, 30, 1, 4}, {0, 0, 1, 15, 4}, {29, 0, 1, 15, 4},
                                                               {1, 12, 28, 1, 3}, {1, 13, 28, 2, 4}, {6, 8, 4, 1, 2},
                                                               {13, 6, 4, 1, 2}})}});
    Tool("map_set_cells", {{"map", "cave"},
                                           {"layer", "values"},
                                           {"rects", J::array({{0, 0, 30, 1, 1}, {0, 0, 1, 15, 1}, {29, 0, 1, 15, 1},
                                                               {1, 12, 28, 3, 1}, {6, 8, 4, 1, 2}, {13, 6, 4, 1, 2}})}});
}

// A row of the tracker: the four tone voices, then the noise voice.
McpJson song(const std::vector<const char*>& melody, const char* bass, const char* lead) {
    McpJson rows = McpJson::array();
    for (size_t i = 0; i < melody.size(); ++i) {
        // Each row ends up with five columns. In the meadow song row 1 becomes E5/2:6 - - -
        // N40/3:2 and row 4 becomes F5/2:6 C3/1:24 - - -.
        std::string row = melody[i];
        row += i % 4 == 0 ? std::string(" ") + bass : " -";
        row += " - -";
        row += i % 2 == 1 ? " N40/3:2" : " -";
        // Row 0 is built anew because it alone has the lead, in the third column: C5/2:6 C3/1:24
        // C4/0:4 - -.
        if (i == 0) row = std::string(melody[i]) + " " + bass + " " + lead + " - -";
        rows.push_back(row);
    }
    return rows;
}

void makeMusic() {
    // The defaults of a new song, and a chime shaped in the instrument dialog.
    const McpJson instruments = McpJson::parse(R"([
        {"id": 0, "name": "Pulse", "type": "tone", "wave": "pulse", "duty": 25, "volume": 160},
        {"id": 1, "name": "Bass", "type": "tone", "wave": "triangle", "volume": 200},
        {"id": 2, "name": "Chime", "type": "tone", "wave": "sine", "volume": 180, "attackMs": 4, "decayMs": 180,
         "sustain": 90, "releaseMs": 240, "vibratoDepth": 12, "vibratoRate": 6, "vibratoDelay": 120},
        {"id": 3, "name": "Snare", "type": "noise", "noiseMode": "white", "volume": 120, "decayTicks": 6}])");
    // Both songs take the same instrument list. Each melody has 16 rows, so the bass comes in on
    // rows 0, 4, 8 and 12.
    Tool(
        "set_music",
        {{"music", "meadow"}, {"tick_ms", 60}, {"row_ticks", 8}, {"volume", 170}, {"loop", true}, {"instruments", instruments},
         {"rows", song({"C5/2:6", "E5/2:6", "G5/2:6", "E5/2:6", "F5/2:6", "A5/2:6", "G5/2:12", "-", "E5/2:6", "D5/2:6",
                        "C5/2:6", "D5/2:6", "E5/2:6", "D5/2:6", "C5/2:12", "-"},
                       "C3/1:24", "C4/0:4")}});
    Tool(
        "set_music",
        {{"music", "cave"}, {"tick_ms", 80}, {"row_ticks", 8}, {"volume", 150}, {"loop", true}, {"instruments", instruments},
         {"rows", song({"A4/2:8", "-", "C5/2:8", "-", "B4/2:8", "-", "E4/2:16", "-", "A4/2:8", "-", "G4/2:8", "-",
                        "E4/2:8", "-", "A4/2:16", "-"},
                       "A2/1:32", "A3/0:4")}});
}

// The songs as the Music Editor keeps them: opened in its tracker sheet and
// saved from it (the tool writes the same song in a shape of its own).
void saveInMusicEditor(const QString& project) {
    // Needs the two files that makeMusic has written. What TrackerToJson gives is also the form
    // MeadowDocuments expects when it loads and saves the shipped songs.
    for (const char* song : {"meadow", "cave"}) {
        const QString path = project + "/Music/" + song + ".kms";
        TTrackerSheet sheet;
        QString error;
        ASSERT_TRUE(sheet.LoadTrackerText(FileBytes(path), error)) << error.toStdString();
        // The song has been read and its file closed by now. Truncate empties the file as it
        // opens, so loading must stay ahead of this.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(sheet.TrackerToJson());
    }
}

void makeGameSettings() {
    Tool("game_set_settings", {{"fps", 50}, {"gamepad", true}, {"gamepad_address", 80}});
    Tool("game_set_control", {{"name", "left"}, {"key", "LEFT"}, {"gpio_esp32", 32}, {"pad", "joyLeft"}});
    Tool("game_set_control", {{"name", "right"}, {"key", "RIGHT"}, {"gpio_esp32", 33}, {"pad", "joyRight"}});
    Tool("game_set_control", {{"name", "jump"}, {"key", "UP"}, {"gpio_esp32", 25}, {"pad", "A"}});
    // The rooms use this as game.lives: a label shows it, and a rule starts a new game once it is
    // down to 0.
    Tool("game_set_variable", {{"name", "lives"}, {"value", "3"}});
}

// Behaviours, events and actions share this shape. Without values an empty object is sent and not
// null, as for loselife and newgame.
McpJson behaviour(const char* kind, const McpJson& values = McpJson::object()) {
    return {{"kind", kind}, {"values", values}};
}

// What both rooms share: the layers, the hero and the score and lives.
void roomBase(const char* room, const char* map, const char* music, const char* background, int width) {
    Tool("create_scene", {{"name", room}});
    // The width is in pixels and has to match the map. The values 1 and 2 are the ones makeMaps
    // puts in the values layer.
    Tool("scene_set_settings",
                         {{"scene", room}, {"width", width}, {"height", 240}, {"background", background},
                          {"collision_map", map}, {"solid_values", {1}}, {"platform_values", {2}}, {"physics", true},
                          {"gravity", 700}, {"camera_x", "clamp"}, {"camera_y", "clamp"}, {"camera_smooth", 20}});
    Tool("scene_set_layer", {{"scene", room}, {"layer", "Tiles"}, {"tilemap", map}, {"scene_map", true}});
    // The sprite's pivot is 8 pixels above the feet, so y 184 puts them at 192, the top of row 12,
    // where the floor starts in both maps.
    Tool("scene_add_object",
                         {{"scene", room}, {"resource", "Sprites/hero.spr"}, {"name", "Hero"}, {"tag", "player"}, {"x", 40},
                          {"y", 184}, {"body", "dynamic"}, {"keep_in_room", true},
                          {"behaviours", {behaviour("platformer", {{"speed", 100}, {"jump", 300}, {"face", "the way it moves"}}),
                                          behaviour("animator", {{"rate", 10}})}}});
    // A call of its own after the hero is added, because it refers to him by name.
    Tool("scene_set_settings", {{"scene", room}, {"camera_follow", "Hero"}});
    Tool("scene_add_objects",
                         {{"scene", room},
                          {"objects",
                           {{{"kind", "zone"}, {"name", "ScoreLabel"}, {"x", 8}, {"y", 6}, {"w", 64}, {"h", 10},
                             {"behaviours", {behaviour("showvar", {{"variable", "game.score"}, {"label", "Score:"},
                                                                   {"color", "yellow"}})}}},
                            {{"kind", "zone"}, {"name", "LivesLabel"}, {"x", 250}, {"y", 6}, {"w", 64}, {"h", 10},
                             {"behaviours", {behaviour("showvar", {{"variable", "game.lives"}, {"label", "Lives:"}})}}}}}});
    Tool("scene_add_rule", {{"scene", room},
                                            {"event", {{"kind", "start"}}},
                                            {"actions", {behaviour("music", {{"music", music}})}}});
    Tool("scene_add_rule",
                         {{"scene", room},
                          {"event", behaviour("collide", {{"taga", "player"}, {"tagb", "coin"}})},
                          {"actions", {behaviour("setvar", {{"variable", "game.score"}, {"op", "add"}, {"value", "10"}}),
                                       behaviour("destroy", {{"target", "other"}}),
                                       behaviour("sfx", {{"effect", "coin"}, {"channel", 3}})}}});
    // Coins and enemies are told apart by tag, so this one rule serves the slime, the beetle and
    // the falling rocks. The goto names the room itself, which sends the hero back to where he
    // began.
    Tool("scene_add_rule",
                         {{"scene", room},
                          {"event", behaviour("collide", {{"taga", "player"}, {"tagb", "enemy"}, {"cooldown", 1}})},
                          {"actions", {behaviour("sfx", {{"effect", "hit"}, {"channel", 3}}), behaviour("loselife"),
                                       behaviour("goto", {{"scene", room}})}}});
    // Goes to the Meadow by name and not to room, so that a game lost in the Cave begins again in
    // the first room.
    Tool("scene_add_rule",
                         {{"scene", room},
                          {"event", behaviour("var", {{"variable", "game.lives"}, {"op", "<="}, {"value", "0"}})},
                          {"actions", {behaviour("newgame"), behaviour("goto", {{"scene", "Meadow"}})}}});
}

void coins(const char* room, const std::vector<std::pair<int, int>>& at) {
    // Made as an array from the start, so that an empty list of places would be sent as [] and not
    // as null.
    McpJson list = McpJson::array();
    for (const auto& [x, y] : at)
        list.push_back({{"resource", "Sprites/coin.spr"}, {"tag", "coin"}, {"x", x}, {"y", y},
                        {"behaviours", {behaviour("animator", {{"rate", 8}, {"yoyo", true}})}}});
    Tool("scene_add_objects", {{"scene", room}, {"objects", list}});
}

void makeMeadow() {
    roomBase("Meadow", "meadow", "meadow", "#78C8F0", 640);
    Tool("scene_add_layer", {{"scene", "Meadow"}, {"kind", "image"}, {"name", "Sky"}, {"image", "sky"},
                                             {"position", 1}, {"parallax_x", 0.5}, {"wrap_x", true}});
    // Placed by the map: the ground is at y 192 and the planks are at 8 * 16 = 128 and 9 * 16 =
    // 144, so 182, 118 and 134 each lie 10 pixels above their surface. The last coin, at 158, is
    // 34 above the ground and takes a jump.
    coins("Meadow", {{96, 182}, {120, 182}, {248, 118}, {264, 118}, {400, 134}, {496, 158}});
    Tool("scene_add_object",
                         {{"scene", "Meadow"}, {"resource", "Sprites/slime.spr"}, {"name", "Slime"}, {"tag", "enemy"}, {"x", 200},
                          {"y", 184}, {"body", "kinematic"},
                          {"behaviours", {behaviour("patrol", {{"range", 28}, {"speed", 30}, {"face", "the way it moves"}}),
                                          behaviour("animator", {{"rate", 3}})}}});
    // 608 + 32 = 640 and 128 + 64 = 192, so the goal stands on the ground at the right edge of the
    // room.
    Tool("scene_add_object", {{"scene", "Meadow"}, {"kind", "zone"}, {"name", "Goal"}, {"tag", "goal"},
                                              {"x", 608}, {"y", 128}, {"w", 32}, {"h", 64}, {"show_in_game", true},
                                              {"color", "#FFD200"}, {"filled", false}});
    // Refers to the Cave, which makeCave makes later; both rooms have to be there before the
    // build.
    Tool("scene_add_rule", {{"scene", "Meadow"},
                                            {"event", behaviour("zone", {{"tag", "player"}, {"zone", "Goal"}})},
                                            {"actions", {behaviour("sfx", {{"effect", "powerup"}, {"channel", 3}}),
                                                         behaviour("goto", {{"scene", "Cave"}})}}});
}

void makeCave() {
    roomBase("Cave", "cave", "cave", "#1E1E32", 480);
    coins("Cave", {{120, 110}, {232, 78}, {360, 182}});
    // The lift rides its route back and forth.
    Tool("scene_add_object", {{"scene", "Cave"}, {"kind", "path"}, {"name", "LiftRoute"},
                                              {"tag", "liftroute"}, {"points", {{296, 120}, {424, 120}}}});
    // The behaviour finds the route by its tag, liftroute, and not by its name, LiftRoute. The
    // lift is placed on the route's first point.
    Tool("scene_add_object",
                         {{"scene", "Cave"}, {"resource", "Sprites/lift.spr"}, {"name", "Lift"}, {"x", 296}, {"y", 120},
                          {"body", "kinematic"},
                          {"behaviours", {behaviour("path", {{"route", "liftroute"}, {"speed", 40}, {"mode", "pingpong"}})}}});
    // The beetle walks to and fro until the hero comes near, then runs at him.
    Tool(
        "scene_add_object",
        {{"scene", "Cave"}, {"resource", "Sprites/beetle.spr"}, {"name", "Beetle"}, {"tag", "enemy"}, {"x", 380}, {"y", 184},
         {"body", "kinematic"},
         {"behaviours", {behaviour("patrol", {{"range", 40}, {"speed", 25}, {"face", "the way it moves"}}),
                         behaviour("follow", {{"target", "Hero"}, {"speed", 55}}), behaviour("animator", {{"rate", 4}})}},
         {"states",
          McpJson::parse(R"([
              {"name": "Patrol", "behaviours": ["patrol"],
               "transitions": [{"kind": "near", "to": "Chase", "values": {"target": "Hero", "dist": 80}}]},
              {"name": "Chase", "behaviours": ["follow"],
               "transitions": [{"kind": "near", "to": "Patrol",
                                "values": {"target": "Hero", "mode": "farther than", "dist": 140}}]}])")}});
    // Rocks fall from a crack in the roof, made from a template.
    Tool("scene_add_object",
                         {{"scene", "Cave"}, {"resource", "Sprites/rock.spr"}, {"name", "Rock"}, {"tag", "enemy"}, {"x", 200},
                          {"y", 24}, {"body", "kinematic"},
                          {"behaviours", {behaviour("linear", {{"vy", 90}}), behaviour("offscreen", {{"margin", 8}})}}});
    // The template is taken from the object in the room, so the rock has to be added before this
    // and removed after it.
    Tool("scene_add_template", {{"scene", "Cave"}, {"object", "Rock"}, {"name", "FallingRock"}});
    // Without this a rock would also stand in the room from the start, besides those the spawner
    // makes.
    Tool("scene_remove_object", {{"scene", "Cave"}, {"object", "Rock"}});
    // The roof fills row 0, down to y 16, so the crack lies right under it, from x 176 to 240.
    Tool("scene_add_object", {{"scene", "Cave"}, {"kind", "zone"}, {"name", "Crack"}, {"x", 176},
                                              {"y", 16}, {"w", 64}, {"h", 8}});
    // The spawner refers to the template and the zone by name, so FallingRock and Crack must be
    // spelled as they are above.
    Tool("scene_add_object",
                         {{"scene", "Cave"}, {"kind", "zone"}, {"name", "RockFall"}, {"x", 200}, {"y", 16}, {"w", 8},
                          {"h", 8},
                          {"behaviours", {behaviour("spawner", {{"prefab", "FallingRock"}, {"interval", 1.5},
                                                                {"maxalive", 3}, {"area", "Crack"}})}}});
}

// The display first, in a file of its own that the main file imports first.
const char* const kScreen = "// Opens the display before the rooms build anything: the main file imports\n"
                            "// this file first.\n"
                            "use Display\n"
                            "\n"
                            "Display.open(320, 240)\n";

}  // namespace

class MeadowMake : public ExampleFixture {};

TEST_F(MeadowMake, TheEditorsWriteTheShippedExample) {
    Tool("create_project", {{"name", "meadow"},
                            {"description", "Meadow: a platform game of two rooms made in the editors, with behaviours, "
                                            "rules, states, a spawner and music."}});
    // Read after create_project, since the fixture starts with no project open.
    const QString made = manager->ProjectFolder;
    // The steps build on each other by name: pictures come before the sprites and the tileset that
    // use them, maps, sprites and songs before the rooms, and the build after everything.
    drawTiles();
    drawSky();
    drawHero();
    drawCoin();
    drawSlime();
    drawBeetle();
    drawLiftAndRock();
    makeSprites();
    makeMaps();
    makeMusic();
    saveInMusicEditor(made);
    makeGameSettings();
    makeMeadow();
    makeCave();
    // The code, typed in the code editor: the display first, then the loop.
    for (const auto& [file, text] : {std::pair{"Screen.kvo", QByteArray(kScreen)}, std::pair{"meadow.kvo", MeadowMain(false)}}) {
        // Opened without the Text flag, so the line ends stay as they are in the strings on
        // Windows too. The file closes at the end of each pass, before the build reads it.
        QFile code(made + "/Code/" + file);
        ASSERT_TRUE(code.open(QIODevice::WriteOnly | QIODevice::Truncate));
        code.write(text);
    }
    manager->AddCodeFile(made + "/Code/Screen.kvo", manager->FindFolderByName("Code")->ID);
    // The ASSERTs in BuildProject leave only that function; this wrapper makes them end the test
    // as well. The build also saves the editors, so the files compared below are complete only
    // after it.
    ASSERT_NO_FATAL_FAILURE(BuildProject()) << messages.join("\n").toStdString() << log.join("\n").toStdString();

    // The generated code ships too, so that the project opens whole, but
    // every build writes it again: only the documents are compared.
    const QStringList files = ProjectDocuments(made);
    // Write mode replaces the shipped files and compares nothing.
    if (qEnvironmentVariableIntValue("KIVO_WRITE_EXAMPLE") == 1) {
        // Clears the old files first, because QFile::copy doesn't overwrite, and so that a
        // document no longer made goes away. The README is kept, as no editor writes it.
        for (const QString& old : ProjectDocuments(kExampleFolder, true))
            if (old != "README.md") QFile::remove(kExampleFolder + "/" + old);
        for (const QString& file : ProjectDocuments(made, true)) {
            // QFile::copy doesn't create folders, so the target's folder has to exist first.
            QDir().mkpath(QFileInfo(kExampleFolder + "/" + file).path());
            ASSERT_TRUE(QFile::copy(made + "/" + file, kExampleFolder + "/" + file)) << file.toStdString();
        }
        // Ends the test as skipped, so that a run which wrote the example doesn't count as one
        // that checked it.
        GTEST_SKIP() << "wrote " << files.size() << " files into " << kExampleFolder.toStdString();
    }
    QStringList shipped = ProjectDocuments(kExampleFolder);
    // The README has no counterpart in the project made here, so it is left out of the comparison.
    shipped.removeOne("README.md");
    // Both lists come sorted from ProjectDocuments, so they compare directly. This finds a shipped
    // file that is no longer made, which the loop below would pass over.
    EXPECT_EQ(shipped, files);
    for (const QString& file : files)
        EXPECT_TRUE(FileBytes(made + "/" + file) == FileBytes(kExampleFolder + "/" + file))
            << file.toStdString() << " is not what the editors write: run this test with KIVO_WRITE_EXAMPLE=1";
}
