// The game settings every room shares (Scenes/Game.json): variables, controls,
// the I2C gamepad and the frame rate, with the repairs made on reading.
#include "scenes/model/uSceneJsonRead.h"
#include "scenes/model/uSceneTypes.h"

#include "shell/IdeServices.h"

#include <algorithm>
#include <cmath>

using namespace uSceneJson;

// Holds the settings that all rooms share and moves them to and from JSON. Loading resets the
// object, reads the tree and then repairs it: fixed variables go to the front, control ids become
// unique within 0 to 13, and a pad button stays with the first control that claims it. Saving
// settles the two health values first, then writes formatted text. Variables and controls are held
// through unique_ptr, so a pointer handed out by a find or add method lasts until its entry is
// removed or the lists are read again.
const TSceneFixedGameVar SceneFixedGameVars[4] = {{"score", "0"}, {"lives", "3"}, {"health", "3"}, {"maxHealth", "3"}};
// NormalizePadButton returns exactly these spellings, so a stored pad name can be compared with a
// plain, case-sensitive match.
const char* const ScenePadButtons[10] = {"A", "B", "X", "Y", "Start", "Select", "joyLeft", "joyRight", "joyUp", "joyDown"};

namespace {
struct TDefaultControl {
    const char* Name;
    std::int32_t Id;
    const char* Key;
};
// The ids must stay distinct and within 0 to 13. ControlsAreDefault compares against this table,
// order included.
const TDefaultControl DefaultControls[5] = {{"left", 0, "LEFT"}, {"right", 1, "RIGHT"}, {"up", 2, "UP"},
                                            {"down", 3, "DOWN"}, {"jump", 4, "SPACE"}};

// The whole part of a number text, at least 0, in the 64-bit range.
std::int64_t wholeNonNegative(const QString& text) {
    double v = 0;
    if (!uSceneTypes::TryParseNumber(text, v) || std::isnan(v)) return 0;
    v = std::trunc(v);
    if (v < 0) return 0;
    // The cap lies below the largest 64-bit integer, because casting a double that does not fit is
    // undefined. "3,9" gives 3, while "-2" and unreadable text give 0.
    if (v > 9.0e18) return 9000000000000000000LL;
    return static_cast<std::int64_t>(v);
}
}  // namespace

namespace uSceneTypes {

void SetDefaultControls(TSceneControls& list) {
    list.clear();
    for (const auto& d : DefaultControls) {
        auto c = std::make_unique<TSceneControl>();
        c->name = d.Name;
        c->id = d.Id;
        c->key = d.Key;
        list.push_back(std::move(c));
    }
}

// Returns false and leaves the list alone when there is no "controls" array. An empty array
// returns true and empties the list, so a caller can tell a missing list from an empty one.
bool ReadControls(const TSceneJson& object, TSceneControls& list) {
    const TSceneJson* a = Array(object, "controls");
    if (!a) return false;
    list.clear();
    for (const auto& item : *a) {
        if (!item.is_object()) continue;
        const QString n = Str(item, "name");
        if (n.isEmpty()) continue;
        auto c = std::make_unique<TSceneControl>();
        c->name = n;
        c->id = Int(item, "id", 0);
        // An id out of range becomes 0, which may now clash with another control. ReadJSON settles
        // that afterwards through FixControlIds.
        if (c->id < 0 || c->id > 13) c->id = 0;
        c->key = Str(item, "key", "SPACE");
        // -1 stands for no pin, since 0 is a value that WriteControls does write.
        c->gpioEsp32 = Int(item, "gpioEsp32", -1);
        c->gpioS3 = Int(item, "gpioS3", -1);
        c->gpioP4 = Int(item, "gpioP4", -1);
        c->gpioS31 = Int(item, "gpioS31", -1);
        c->pad = NormalizePadButton(Str(item, "pad"));
        list.push_back(std::move(c));
    }
    return true;
}

TSceneJson WriteControls(const TSceneControls& list) {
    TSceneJson a = TSceneJson::array();
    for (const auto& c : list) {
        TSceneJson o = TSceneJson::object();
        Put(o, "name", Utf8(c->name));
        Put(o, "id", c->id);
        Put(o, "key", Utf8(c->key));
        // Unset pins and an empty pad are left out. ReadControls fills the same defaults back in,
        // so the round trip loses nothing.
        if (c->gpioEsp32 >= 0) Put(o, "gpioEsp32", c->gpioEsp32);
        if (c->gpioS3 >= 0) Put(o, "gpioS3", c->gpioS3);
        if (c->gpioP4 >= 0) Put(o, "gpioP4", c->gpioP4);
        if (c->gpioS31 >= 0) Put(o, "gpioS31", c->gpioS31);
        if (!c->pad.isEmpty()) Put(o, "pad", Utf8(c->pad));
        a.push_back(std::move(o));
    }
    return a;
}

bool ControlsAreDefault(const TSceneControls& list) {
    TSceneControls defaults;
    SetDefaultControls(defaults);
    // Comparing the written text covers every saved field at once, so a changed order, pin or
    // letter case in a key already makes the list non-default.
    return CompactJSON(WriteControls(list)) == CompactJSON(WriteControls(defaults));
}

bool IsFixedGameVariable(const QString& name) {
    for (const auto& f : SceneFixedGameVars)
        if (SceneSameText(name, f.Name)) return true;
    return false;
}

QString NormalizePadButton(const QString& text) {
    const QString t = SceneTrim(text);
    // Surrounding blanks and ASCII case are forgiven: " START " returns "Start". Unknown text
    // returns an empty string, which means no button.
    for (const char* b : ScenePadButtons)
        if (SceneSameText(t, b)) return b;
    return {};
}

void FillPadButtons(QStringList& list) {
    list.clear();
    // The empty first entry is the choice for no button, matching the empty pad of a control.
    list << QString();
    for (const char* b : ScenePadButtons) list << b;
}

bool SplitGamePrefix(const QString& reference, QString& name) {
    // "Game.score" gives true and "score"; plain "score" gives false and comes back whole. "game."
    // alone gives true with an empty name.
    if (reference.size() >= 5 && SceneSameText(reference.left(5), "game.")) {
        name = reference.mid(5);
        return true;
    }
    name = reference;
    return false;
}

}  // namespace uSceneTypes

TSceneGame::TSceneGame() { Reset(); }

void TSceneGame::Reset() {
    variables.clear();
    controls.clear();
    gamepad = TSceneGamepad();
    fps = 0;
    ControlsInFile = false;
    FileVersion = 1;
    ReadOnly = false;
    Modified = false;
    // Even a fresh game has its four fixed variables, so this must come after the list is cleared.
    EnsureFixedVariables();
}

void TSceneGame::AssignFrom(const TSceneGame& s) {
    // Without this check, assigning an object to itself would clear the very lists it is about to
    // copy.
    if (&s == this) return;
    variables.clear();
    // Each entry is copied into a new object, so later edits to one game do not reach the other.
    for (const auto& v : s.variables) variables.push_back(std::make_unique<TSceneVariable>(*v));
    controls.clear();
    for (const auto& c : s.controls) controls.push_back(std::make_unique<TSceneControl>(*c));
    ControlsInFile = s.ControlsInFile;
    gamepad = s.gamepad;
    fps = s.fps;
    FileVersion = s.FileVersion;
    ReadOnly = s.ReadOnly;
    Modified = s.Modified;
}

TSceneVariable* TSceneGame::FindVariable(const QString& name) const {
    for (const auto& v : variables)
        if (SceneSameText(v->name, name)) return v.get();
    return nullptr;
}

TSceneVariable* TSceneGame::AddVariable(const QString& name) {
    variables.push_back(std::make_unique<TSceneVariable>());
    variables.back()->name = name;
    return variables.back().get();
}

// Puts the fixed variables at positions 0 to 3 in table order, keeping the value of one that
// already exists. From [a, health, score] the result is score, lives, health, maxHealth, a, with
// lives and maxHealth created at their default values.
void TSceneGame::EnsureFixedVariables() {
    for (size_t i = 0; i < 4; ++i) {
        const auto& fixed = SceneFixedGameVars[i];
        size_t at = variables.size();
        for (size_t j = 0; j < variables.size(); ++j)
            if (SceneSameText(variables[j]->name, fixed.Name)) {
                at = j;
                break;
            }
        std::unique_ptr<TSceneVariable> v;
        if (at == variables.size()) {
            v = std::make_unique<TSceneVariable>();
            v->value = fixed.Value;
        } else {
            v = std::move(variables[at]);
            variables.erase(variables.begin() + static_cast<std::ptrdiff_t>(at));
        }
        // The name is rewritten too, so "SCORE" from a file becomes "score", and the type is
        // forced to 0, the int type.
        v->name = fixed.Name;
        v->type = 0;
        variables.insert(variables.begin() + static_cast<std::ptrdiff_t>(std::min(i, variables.size())), std::move(v));
    }
}

void TSceneGame::NormalizeHealth() {
    // Both lookups below are used without a null check, which holds only because this call has
    // just made sure the two variables exist.
    EnsureFixedVariables();
    TSceneVariable* maxHealth = FindVariable("maxHealth");
    TSceneVariable* health = FindVariable("health");
    const std::int64_t top = wholeNonNegative(maxHealth->value);
    maxHealth->value = QString::number(top);
    // Health may not exceed maxHealth: with maxHealth "3.7" and health "5", both end up as "3".
    health->value = QString::number(std::min(wholeNonNegative(health->value), top));
}

std::int64_t TSceneGame::StartHealth() const {
    const TSceneVariable* h = FindVariable("health");
    const TSceneVariable* m = FindVariable("maxHealth");
    // Applies the same limits as NormalizeHealth but changes nothing. A missing variable counts as
    // 0, which makes the result 0.
    return std::min(h ? wholeNonNegative(h->value) : 0, m ? wholeNonNegative(m->value) : 0);
}

TSceneControl* TSceneGame::FindControl(const QString& name) const {
    for (const auto& c : controls)
        if (SceneSameText(c->name, name)) return c.get();
    return nullptr;
}

// Returns the lowest unused id, or -1 when all 14 are taken. Ids out of range are skipped, as they
// would index outside the array.
std::int32_t TSceneGame::FreeControlId() const {
    bool used[14] = {};
    for (const auto& c : controls)
        if (c->id >= 0 && c->id <= 13) used[c->id] = true;
    for (int i = 0; i < 14; ++i)
        if (!used[i]) return i;
    return -1;
}

TSceneControl* TSceneGame::AddControl(const QString& name, const QString& key) {
    const std::int32_t id = FreeControlId();
    // With no id left nothing is added, so the caller must expect a null result.
    if (id < 0) return nullptr;
    controls.push_back(std::make_unique<TSceneControl>());
    controls.back()->name = name;
    controls.back()->id = id;
    controls.back()->key = key;
    return controls.back().get();
}

void TSceneGame::ControlNames(QStringList& list) const {
    list.clear();
    for (const auto& c : controls)
        if (!SceneTrim(c->name).isEmpty()) list << c->name;
}

void TSceneGame::ResetControls() { uSceneTypes::SetDefaultControls(controls); }

// The earlier control keeps a contested id and later ones take the lowest free one. Ids 0, 0, 1
// become 0, 1, 2: the second control takes 1 first, so the third has to move as well.
void TSceneGame::FixControlIds() {
    bool used[14] = {};
    for (size_t i = 0; i < controls.size();) {
        std::int32_t& id = controls[i]->id;
        if (id < 0 || id > 13 || used[id]) {
            id = -1;
            for (int k = 0; k < 14; ++k)
                if (!used[k]) {
                    id = k;
                    break;
                }
            if (id < 0) {
                // All 14 ids are in use, so this control is dropped. The index stays put because
                // the next control has moved into this place.
                controls.erase(controls.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
        }
        used[id] = true;
        ++i;
    }
}

void TSceneGame::ClearDuplicatePads() {
    QStringList taken;
    for (const auto& c : controls) {
        if (c->pad.isEmpty()) continue;
        // Exact matching is enough for lists that ReadControls filled, since it has already
        // normalised the spelling.
        if (taken.contains(c->pad)) c->pad.clear();
        else taken << c->pad;
    }
}

TSceneJson TSceneGame::WriteJSON() const {
    TSceneJson o = TSceneJson::object();
    Put(o, "version", 1);
    Put(o, "variables", WriteVariables(variables));
    // A disabled gamepad is not written, so the next read gives it the default settings of
    // TSceneGamepad.
    if (gamepad.enable) {
        TSceneJson g = TSceneJson::object();
        Put(g, "enable", gamepad.enable);
        Put(g, "type", Utf8(gamepad.type));
        Put(g, "address", gamepad.address);
        Put(g, "deadZone", gamepad.deadZone);
        Put(g, "openBus", gamepad.openBus);
        Put(o, "gamepad", std::move(g));
    }
    // 0 means no frame rate is set, and reading a file without the key gives 0 again.
    if (fps > 0) Put(o, "fps", fps);
    Put(o, "controls", uSceneTypes::WriteControls(controls));
    return o;
}

void TSceneGame::ReadJSON(const TSceneJson& root) {
    variables.clear();
    controls.clear();
    gamepad = TSceneGamepad();
    FileVersion = Int(root, "version", 1);
    // A file with a version above 1 marks the game read-only.
    ReadOnly = FileVersion > 1;
    ReadVariables(root, variables);
    if (const TSceneJson* g = Object(root, "gamepad")) {
        gamepad.enable = Bool(*g, "enable", false);
        // The type is fixed here, whatever the file says; the numbers after it are clamped into
        // their ranges.
        gamepad.type = "seesaw";
        gamepad.address = std::clamp(Int(*g, "address", 80), 1, 127);
        gamepad.deadZone = std::clamp(Int(*g, "deadZone", 200), 0, 511);
        gamepad.openBus = Bool(*g, "openBus", false);
    }
    fps = std::clamp(Int(root, "fps", 0), 0, 120);
    ControlsInFile = uSceneTypes::ReadControls(root, controls);
    EnsureFixedVariables();
    // Must follow ReadControls, which can leave several controls with id 0.
    FixControlIds();
    ClearDuplicatePads();
}

void TSceneGame::LoadFromFile(const QString& fileName) {
    // Resetting first means a missing or blank file yields a default game, and nothing of the
    // previous one survives a failed load.
    Reset();
    bool exists = false;
    const QByteArray bytes = ReadFileBytes(fileName, exists, JsonReader::Game);
    if (exists && !bytes.isEmpty()) {
        const TSceneJson root = uSceneTypes::ParseJSON(bytes);
        // A blank file comes back from ParseJSON as a discarded value and passes as an empty game.
        // A valid root of another kind, such as an array, raises the error.
        if (root.is_object()) ReadJSON(root);
        else if (!root.is_discarded()) throw EIdeError("the file is not a game file (its JSON is not an object)");
    }
    NormalizeHealth();
    Modified = false;
}

void TSceneGame::SaveToFile(const QString& fileName) {
    NormalizeHealth();
    uSceneTypes::SaveTextAtomic(fileName, QByteArray::fromStdString(uSceneTypes::FormatJSON(WriteJSON())));
    Modified = false;
}

QString TSceneGame::AsText() const { return QString::fromStdString(uSceneTypes::CompactJSON(WriteJSON())); }

void TSceneGame::LoadFromText(const QString& text) {
    if (text.isEmpty()) return;
    const TSceneJson root = uSceneTypes::ParseJSON(text.toUtf8());
    if (!root.is_object()) return;
    // The text form carries version 1, so reading it would overwrite what was learned from the
    // file. Both values are set aside and put back after the read.
    const std::int32_t version = FileVersion;
    const bool readOnly = ReadOnly;
    ReadJSON(root);
    FileVersion = version;
    ReadOnly = readOnly;
}
