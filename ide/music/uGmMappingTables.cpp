/*
 * Turns General MIDI programs and percussion notes into instrument objects, note volumes and drum
 * hits. A program number selects a name and a timbre row, which ToneInstrumentJson writes out as a
 * tone; a percussion note selects a noise period and a drum kind, which DrumObject writes out as a
 * noise instrument. On import, tones use their program number as id and drums use 128 upwards, so
 * the two ranges cannot meet. The tables are constant and nothing is remembered between calls, so
 * the functions may be called in any order.
 */
#include "music/uGmMappingTables.h"

#include <algorithm>
#include <cmath>

namespace {
// A row's position is its identity: kPrograms and ExtraOf refer to timbres by this number.
// Inserting or moving a row would silently give other programs the wrong sound, so new rows belong
// at the end, together with a larger kGmTimbreCount. Several programs may share a row, as Violin,
// Viola and Fiddle do with row 49.
const TTimbre kTimbres[kGmTimbreCount] = {
    {"pulse", 42, 145, 2, 260, 130, 90, 0, 0, 0},  // 0 Acoustic Grand Piano
    {"triangle", 50, 175, 2, 70, 215, 55, 0, 0, 0},  // 1 Electric Bass (finger)
    {"square", 50, 140, 0, 0, 0, 40, 0, 0, 0},  // 2 Drawbar Organ
    {"pulse", 30, 140, 2, 180, 120, 80, 0, 0, 0},  // 3 Electric Guitar (clean)
    {"pulse", 50, 135, 100, 80, 235, 180, 30, 52, 240},  // 4 String Ensemble 1
    {"saw", 50, 145, 40, 80, 200, 100, 30, 55, 200},  // 5 Brass Section
    {"square", 50, 140, 2, 40, 220, 60, 35, 55, 200},  // 6 Lead 1 (square)
    {"sine", 50, 130, 150, 200, 200, 260, 25, 45, 250},  // 7 Pad 1 (new age)
    {"saw", 50, 140, 30, 70, 210, 90, 40, 55, 160},  // 8 Alto Sax
    {"sine", 50, 150, 18, 40, 230, 120, 44, 52, 180},  // 9 Flute
    {"sine", 50, 150, 0, 300, 0, 200, 0, 0, 0},  // 10 Glockenspiel
    {"sine", 50, 135, 120, 100, 220, 200, 35, 50, 220},  // 11 Choir Aahs
    {"triangle", 50, 150, 2, 320, 60, 180, 0, 0, 0},  // 12 Orchestral Harp
    {"pulse", 30, 120, 60, 400, 60, 300, 0, 0, 0},  // 13 FX 1 (rain)
    {"triangle", 50, 160, 0, 250, 0, 150, 0, 0, 0},  // 14 Timpani, Woodblock
    {"pulse", 12, 105, 0, 35, 0, 25, 0, 0, 0},  // 15 sound effects
    {"sine", 50, 140, 0, 280, 0, 180, 0, 0, 0},  // 16 Celesta, Tinkle Bell
    {"sine", 50, 145, 20, 60, 210, 100, 40, 58, 140},  // 17 Lead 3 (calliope)
    {"sine", 50, 148, 2, 220, 100, 120, 0, 0, 0},  // 18 Electric Piano 1
    {"pulse", 25, 140, 0, 90, 40, 50, 0, 0, 0},  // 19 Electric Guitar (muted)
    {"saw", 50, 140, 2, 120, 180, 90, 20, 55, 250},  // 20 Overdriven and Distortion Guitar
    {"pulse", 35, 145, 2, 240, 130, 90, 0, 0, 0},  // 21 Bright Acoustic Piano
    {"pulse", 38, 145, 2, 250, 130, 95, 0, 0, 0},  // 22 Electric Grand Piano
    {"pulse", 40, 140, 2, 240, 120, 90, 20, 70, 0},  // 23 Honky-tonk Piano
    {"pulse", 20, 140, 0, 200, 60, 70, 0, 0, 0},  // 24 Harpsichord, Dulcimer
    {"pulse", 18, 140, 0, 150, 50, 60, 0, 0, 0},  // 25 Clavi
    {"pulse", 45, 145, 2, 240, 110, 120, 0, 0, 0},  // 26 Electric Piano 2
    {"sine", 50, 140, 0, 260, 0, 160, 0, 0, 0},  // 27 Music Box
    {"sine", 50, 145, 2, 300, 60, 200, 0, 0, 0},  // 28 Vibraphone
    {"triangle", 50, 155, 0, 180, 0, 90, 0, 0, 0},  // 29 Marimba
    {"triangle", 50, 150, 0, 120, 0, 70, 0, 0, 0},  // 30 Xylophone
    {"sine", 50, 140, 0, 520, 40, 300, 0, 0, 0},  // 31 Tubular Bells
    {"pulse", 45, 138, 0, 160, 140, 50, 0, 0, 0},  // 32 Percussive Organ
    {"pulse", 44, 142, 0, 0, 0, 55, 48, 62, 110},  // 33 Rock Organ
    {"square", 50, 135, 20, 0, 0, 120, 0, 0, 0},  // 34 Church Organ
    {"pulse", 35, 135, 15, 0, 0, 80, 0, 0, 0},  // 35 Reed Organ
    {"pulse", 30, 140, 20, 40, 220, 80, 35, 60, 120},  // 36 Accordion
    {"pulse", 25, 140, 15, 50, 220, 80, 45, 60, 150},  // 37 Harmonica
    {"pulse", 28, 140, 20, 40, 220, 80, 38, 62, 120},  // 38 Tango Accordion
    {"pulse", 40, 145, 2, 220, 100, 100, 0, 0, 0},  // 39 Acoustic Guitar (nylon)
    {"pulse", 32, 145, 2, 230, 110, 100, 0, 0, 0},  // 40 Acoustic Guitar (steel)
    {"pulse", 45, 140, 2, 200, 120, 100, 0, 0, 0},  // 41 Electric Guitar (jazz)
    {"pulse", 48, 130, 0, 240, 0, 150, 0, 0, 0},  // 42 Guitar Harmonics
    {"triangle", 50, 170, 2, 120, 150, 60, 0, 0, 0},  // 43 Acoustic Bass
    {"pulse", 40, 170, 0, 80, 200, 50, 0, 0, 0},  // 44 Electric Bass (pick)
    {"triangle", 50, 170, 10, 80, 210, 80, 25, 50, 200},  // 45 Fretless Bass
    {"pulse", 30, 170, 0, 90, 160, 50, 0, 0, 0},  // 46 Slap Bass
    {"saw", 50, 165, 0, 90, 190, 50, 0, 0, 0},  // 47 Synth Bass 1
    {"pulse", 25, 165, 0, 80, 200, 50, 0, 0, 0},  // 48 Synth Bass 2
    {"saw", 50, 135, 70, 80, 235, 150, 55, 60, 180},  // 49 Violin, Viola, Fiddle
    {"saw", 50, 145, 80, 80, 230, 160, 45, 55, 200},  // 50 Cello, Contrabass
    {"saw", 50, 130, 40, 60, 220, 140, 0, 0, 0},  // 51 Tremolo Strings
    {"pulse", 35, 145, 0, 120, 0, 70, 0, 0, 0},  // 52 Pizzicato Strings
    {"pulse", 50, 130, 140, 80, 230, 200, 28, 50, 260},  // 53 String Ensemble 2
    {"pulse", 50, 130, 90, 80, 230, 180, 25, 48, 240},  // 54 Synth Strings 1
    {"pulse", 40, 130, 120, 100, 225, 220, 25, 45, 250},  // 55 Synth Strings 2
    {"sine", 50, 135, 110, 100, 220, 200, 38, 50, 200},  // 56 Voice Oohs
    {"pulse", 45, 130, 80, 100, 220, 180, 40, 52, 180},  // 57 Synth Voice
    {"saw", 50, 160, 0, 180, 0, 120, 0, 0, 0},  // 58 Orchestra Hit
    {"saw", 50, 145, 25, 60, 210, 80, 45, 58, 180},  // 59 Trumpet
    {"saw", 50, 150, 35, 70, 210, 90, 35, 52, 200},  // 60 Trombone, Tuba
    {"pulse", 20, 135, 20, 60, 200, 70, 40, 58, 180},  // 61 Muted Trumpet
    {"saw", 50, 140, 60, 80, 220, 120, 30, 50, 220},  // 62 French Horn
    {"saw", 50, 145, 20, 100, 200, 90, 0, 0, 0},  // 63 Synth Brass 1
    {"pulse", 30, 145, 40, 100, 200, 100, 20, 50, 240},  // 64 Synth Brass 2
    {"pulse", 35, 140, 25, 60, 215, 90, 45, 58, 150},  // 65 Soprano Sax
    {"saw", 50, 145, 30, 70, 210, 90, 40, 52, 170},  // 66 Tenor and Baritone Sax
    {"pulse", 22, 140, 25, 50, 220, 90, 45, 56, 160},  // 67 Oboe, English Horn, Shanai
    {"pulse", 28, 145, 30, 60, 215, 90, 35, 50, 180},  // 68 Bassoon
    {"square", 50, 140, 25, 40, 225, 90, 40, 54, 170},  // 69 Clarinet
    {"sine", 50, 145, 15, 40, 230, 100, 50, 60, 150},  // 70 Piccolo, Whistle
    {"triangle", 50, 145, 20, 40, 225, 100, 40, 52, 170},  // 71 Recorder
    {"sine", 50, 140, 40, 60, 220, 140, 48, 50, 200},  // 72 Pan Flute, Blown Bottle, Shakuhachi
    {"sine", 50, 145, 20, 40, 230, 110, 42, 55, 160},  // 73 Ocarina
    {"saw", 50, 140, 2, 40, 220, 60, 35, 58, 180},  // 74 Lead 2 (sawtooth)
    {"pulse", 30, 140, 5, 60, 200, 70, 30, 55, 150},  // 75 Lead 4 (chiff)
    {"pulse", 25, 140, 2, 80, 190, 70, 25, 55, 150},  // 76 Lead 5 (charang)
    {"sine", 50, 140, 40, 80, 220, 120, 45, 52, 160},  // 77 Lead 6 (voice)
    {"saw", 50, 135, 5, 60, 210, 80, 30, 55, 180},  // 78 Lead 7 (fifths)
    {"saw", 50, 150, 2, 60, 210, 70, 0, 0, 0},  // 79 Lead 8 (bass + lead)
    {"triangle", 50, 130, 180, 150, 225, 280, 30, 45, 250},  // 80 Pad 2 (warm)
    {"pulse", 40, 130, 90, 120, 215, 220, 0, 0, 0},  // 81 Pad 3 (polysynth)
    {"sine", 50, 130, 160, 120, 225, 260, 35, 48, 250},  // 82 Pad 4 (choir)
    {"pulse", 45, 128, 200, 150, 225, 280, 0, 0, 0},  // 83 Pad 5 (bowed)
    {"pulse", 20, 128, 120, 200, 200, 260, 0, 0, 0},  // 84 Pad 6 (metallic)
    {"sine", 50, 128, 200, 150, 225, 300, 30, 45, 300},  // 85 Pad 7 (halo)
    {"pulse", 50, 128, 220, 150, 225, 280, 45, 50, 200},  // 86 Pad 8 (sweep)
    {"saw", 50, 125, 150, 200, 200, 300, 25, 40, 250},  // 87 FX 2 (soundtrack)
    {"sine", 50, 130, 0, 400, 40, 320, 20, 60, 100},  // 88 FX 3 (crystal)
    {"pulse", 35, 125, 120, 200, 200, 300, 30, 45, 250},  // 89 FX 4 (atmosphere)
    {"pulse", 25, 125, 80, 200, 200, 280, 0, 0, 0},  // 90 FX 5 (brightness)
    {"saw", 50, 120, 150, 250, 180, 300, 60, 30, 0},  // 91 FX 6 (goblins)
    {"pulse", 45, 120, 60, 300, 120, 320, 25, 50, 200},  // 92 FX 7 (echoes)
    {"square", 50, 120, 40, 250, 150, 300, 60, 120, 0},  // 93 FX 8 (sci-fi)
    {"saw", 50, 140, 0, 220, 100, 120, 30, 60, 100},  // 94 Sitar
    {"pulse", 22, 145, 0, 160, 40, 70, 0, 0, 0},  // 95 Banjo, Shamisen
    {"pulse", 30, 145, 0, 220, 60, 110, 20, 55, 150},  // 96 Koto
    {"pulse", 35, 150, 0, 200, 0, 100, 0, 0, 0},  // 97 Kalimba
    {"saw", 50, 135, 20, 0, 0, 80, 0, 0, 0},  // 98 Bagpipe
    {"pulse", 30, 140, 0, 100, 0, 60, 0, 0, 0},  // 99 Agogo
    {"pulse", 40, 145, 0, 200, 40, 110, 0, 0, 0},  // 100 Steel Drums
    {"triangle", 50, 170, 0, 150, 0, 80, 0, 0, 0},  // 101 Taiko Drum, Melodic Tom
    {"pulse", 50, 160, 0, 120, 0, 60, 0, 0, 0},  // 102 Synth Drum
    {"square", 50, 120, 0, 0, 0, 20, 45, 200, 0},  // 103 Telephone Ring
};

// Indexed by the program number counted from 0, so Violin is entry 40. The second value is a row
// of kTimbres and must stay below kGmTimbreCount, because GmTimbre clamps a larger one to the last
// row without complaint.
const TGmProgram kPrograms[128] = {
    {"Acoustic Grand Piano", 0},
    {"Bright Acoustic Piano", 21},
    {"Electric Grand Piano", 22},
    {"Honky-tonk Piano", 23},
    {"Electric Piano 1", 18},
    {"Electric Piano 2", 26},
    {"Harpsichord", 24},
    {"Clavi", 25},
    {"Celesta", 16},
    {"Glockenspiel", 10},
    {"Music Box", 27},
    {"Vibraphone", 28},
    {"Marimba", 29},
    {"Xylophone", 30},
    {"Tubular Bells", 31},
    {"Dulcimer", 24},
    {"Drawbar Organ", 2},
    {"Percussive Organ", 32},
    {"Rock Organ", 33},
    {"Church Organ", 34},
    {"Reed Organ", 35},
    {"Accordion", 36},
    {"Harmonica", 37},
    {"Tango Accordion", 38},
    {"Acoustic Guitar (nylon)", 39},
    {"Acoustic Guitar (steel)", 40},
    {"Electric Guitar (jazz)", 41},
    {"Electric Guitar (clean)", 3},
    {"Electric Guitar (muted)", 19},
    {"Overdriven Guitar", 20},
    {"Distortion Guitar", 20},
    {"Guitar Harmonics", 42},
    {"Acoustic Bass", 43},
    {"Electric Bass (finger)", 1},
    {"Electric Bass (pick)", 44},
    {"Fretless Bass", 45},
    {"Slap Bass 1", 46},
    {"Slap Bass 2", 46},
    {"Synth Bass 1", 47},
    {"Synth Bass 2", 48},
    {"Violin", 49},
    {"Viola", 49},
    {"Cello", 50},
    {"Contrabass", 50},
    {"Tremolo Strings", 51},
    {"Pizzicato Strings", 52},
    {"Orchestral Harp", 12},
    {"Timpani", 14},
    {"String Ensemble 1", 4},
    {"String Ensemble 2", 53},
    {"Synth Strings 1", 54},
    {"Synth Strings 2", 55},
    {"Choir Aahs", 11},
    {"Voice Oohs", 56},
    {"Synth Voice", 57},
    {"Orchestra Hit", 58},
    {"Trumpet", 59},
    {"Trombone", 60},
    {"Tuba", 60},
    {"Muted Trumpet", 61},
    {"French Horn", 62},
    {"Brass Section", 5},
    {"Synth Brass 1", 63},
    {"Synth Brass 2", 64},
    {"Soprano Sax", 65},
    {"Alto Sax", 8},
    {"Tenor Sax", 66},
    {"Baritone Sax", 66},
    {"Oboe", 67},
    {"English Horn", 67},
    {"Bassoon", 68},
    {"Clarinet", 69},
    {"Piccolo", 70},
    {"Flute", 9},
    {"Recorder", 71},
    {"Pan Flute", 72},
    {"Blown Bottle", 72},
    {"Shakuhachi", 72},
    {"Whistle", 70},
    {"Ocarina", 73},
    {"Lead 1 (square)", 6},
    {"Lead 2 (sawtooth)", 74},
    {"Lead 3 (calliope)", 17},
    {"Lead 4 (chiff)", 75},
    {"Lead 5 (charang)", 76},
    {"Lead 6 (voice)", 77},
    {"Lead 7 (fifths)", 78},
    {"Lead 8 (bass + lead)", 79},
    {"Pad 1 (new age)", 7},
    {"Pad 2 (warm)", 80},
    {"Pad 3 (polysynth)", 81},
    {"Pad 4 (choir)", 82},
    {"Pad 5 (bowed)", 83},
    {"Pad 6 (metallic)", 84},
    {"Pad 7 (halo)", 85},
    {"Pad 8 (sweep)", 86},
    {"FX 1 (rain)", 13},
    {"FX 2 (soundtrack)", 87},
    {"FX 3 (crystal)", 88},
    {"FX 4 (atmosphere)", 89},
    {"FX 5 (brightness)", 90},
    {"FX 6 (goblins)", 91},
    {"FX 7 (echoes)", 92},
    {"FX 8 (sci-fi)", 93},
    {"Sitar", 94},
    {"Banjo", 95},
    {"Shamisen", 95},
    {"Koto", 96},
    {"Kalimba", 97},
    {"Bagpipe", 98},
    {"Fiddle", 49},
    {"Shanai", 67},
    {"Tinkle Bell", 16},
    {"Agogo", 99},
    {"Steel Drums", 100},
    {"Woodblock", 14},
    {"Taiko Drum", 101},
    {"Melodic Tom", 101},
    {"Synth Drum", 102},
    {"Reverse Cymbal", 15},
    {"Guitar Fret Noise", 15},
    {"Breath Noise", 15},
    {"Seashore", 15},
    {"Bird Tweet", 15},
    {"Telephone Ring", 103},
    {"Helicopter", 15},
    {"Applause", 15},
    {"Gunshot", 15},
};

// The position is the drum kind that DrumNote returns, and the leading id must equal 128 plus that
// position. DrumFor puts the id from this table into a hit, while WriteImportInstruments computes
// 128 + kind for the instrument; if the two differed, notes would name an instrument that was not
// written.
const TGmDrumSpec kDrums[kGmDrumKindCount] = {
    {128, "MIDI Kick", "dark", 150, 2, 30, 2, 4, 100},
    {129, "MIDI Snare", "white", 120, 3, 0, 0, 3, 92},
    {130, "MIDI Hat Closed", "white", 60, 1, 0, 0, 1, 42},
    {131, "MIDI Hat Open", "white", 66, 5, 0, 0, 1, 48},
    {132, "MIDI Tom", "dark", 128, 3, 0, 0, 2, 90},
    {133, "MIDI Crash", "white", 95, 16, 0, 0, 3, 68},
    {134, "MIDI Ride", "white", 82, 7, 0, 0, 2, 58},
    {135, "MIDI Clap", "white", 110, 2, 0, 0, 3, 85},
    {136, "MIDI Rim", "short", 100, 1, 0, 0, 1, 70},
    {137, "MIDI Cowbell", "periodic", 100, 3, 0, 0, 2, 72},
    {138, "MIDI Shaker", "white", 55, 1, 0, 0, 1, 38},
};

// A second modulation that some timbres have besides vibrato. The kind doubles as the prefix of
// the JSON keys, so its spelling is part of the document format.
struct TExtra {
    const char* kind;  // "pwm" or "tremolo"
    int depth, rate, delay;
};

// Takes a row of kTimbres, not a program number: timbre 18 is reached through program 4, Electric
// Piano 1. Programs that share a timbre therefore share its effect. Null means the timbre has
// none.
const TExtra* ExtraOf(int timbre) {
    // Static, because the function returns pointers to these objects and they must outlive the
    // call.
    static const TExtra pwm1{"pwm", 100, 25, 150}, pwm2{"pwm", 120, 30, 120}, pwm3{"pwm", 70, 40, 0},
        pwm4{"pwm", 110, 20, 200}, trem18{"tremolo", 50, 50, 0}, trem28{"tremolo", 90, 55, 40},
        trem33{"tremolo", 55, 65, 110}, trem51{"tremolo", 75, 72, 0};
    switch (timbre) {
    case 4: case 53: case 54: return &pwm1;
    case 55: case 57: case 84: return &pwm2;
    case 75: case 76: return &pwm3;
    case 81: case 83: case 86: return &pwm4;
    case 18: return &trem18;
    case 28: return &trem28;
    case 33: return &trem33;
    case 51: return &trem51;
    default: return nullptr;
    }
}

// The General MIDI percussion note's noise period and drum kind.
std::pair<int, int> DrumNote(int note) {
    switch (note) {
    // The pair is period first, kind second: note 36 gives period 7 and kind 0, the kick.
    case 35: case 36: case 86: case 87: return {7, 0};
    case 42: case 44: return {2, 2};
    case 46: return {2, 3};
    // One tom kind serves many notes and the period tells them apart. It falls from 24 over 18 to
    // 13 as the tom notes rise from 41 to 50.
    case 41: case 43: return {24, 4};
    case 45: case 47: return {18, 4};
    case 48: case 50: case 60: case 62: case 63: return {13, 4};
    case 61: case 64: case 66: return {17, 4};
    case 65: case 78: case 79: return {11, 4};
    case 49: case 52: case 55: case 57: return {3, 5};
    case 51: case 53: case 59: return {4, 6};
    case 39: return {8, 7};
    case 31: case 37: case 75: case 85: return {6, 8};
    // Kind 9 is likewise shared by several pitched percussion notes, from period 12 here down to 5
    // for notes 80 and 81.
    case 56: return {12, 9};
    case 67: return {9, 9};
    case 68: return {13, 9};
    case 76: case 83: return {8, 9};
    case 77: return {11, 9};
    case 80: case 81: return {5, 9};
    case 58: return {3, 10};
    case 54: case 69: case 70: case 71: case 72: case 73: case 74: case 82: case 84: return {1, 10};
    default: return {13, 1};  // 38, 40, 32..34 and everything outside the kit
    }
}

// Maps 0..127 onto 1..255: 64 gives 129 and 127 gives 255. Velocity 0 still gives 1, so this step
// alone does not silence a note.
int VelocityVolume(int velocity) { return std::clamp(2 * velocity + 1, 1, 255); }

// Scales 0..127 to 0..255 with rounding: 64 gives 128.5 and a little, so 129. Unlike velocity, an
// expression of 0 gives 0 and mutes the note.
int ExpressionVolume(int expression) {
    const float e = float(std::clamp(expression, 0, 127));
    return std::clamp(int(std::nearbyint(e * 255.0f / 127.0f)), 0, 255);
}

// Builds the noise instrument for both the presets and the import. Decay and slide settings of 0
// are left out of the object instead of being written as 0.
Json DrumObject(int kind, int id, bool decayInMs) {
    const TGmDrumSpec& d = GmDrumKind(kind);
    Json o;
    o["id"] = id;
    o["name"] = d.name;
    o["type"] = "noise";
    o["noiseMode"] = d.noiseMode;
    o["volume"] = d.volume;
    if (d.decayTicks > 0) {
        // Presets carry the decay in milliseconds and imported drums carry it in ticks. 3 ticks
        // become 216 ms here. An object gets one of the two keys, not both.
        if (decayInMs) o["decayMs"] = d.decayTicks * 72;  // at the default tick length
        else o["decayTicks"] = d.decayTicks;
    }
    // The slide length has a meaning only with a target period, so it is written inside this
    // branch.
    if (d.slideTargetPeriod > 0) {
        o["slideTargetPeriod"] = d.slideTargetPeriod;
        if (d.slideTicks > 0) o["slideTicks"] = d.slideTicks;
    }
    return o;
}
}  // namespace

// This lookup and the two after it clamp their index, so an out-of-range number gives the first or
// last row and never reads past the table. Program -1 yields Acoustic Grand Piano and 200 yields
// Gunshot. The returned references stay valid for the whole run.
const TTimbre& GmTimbre(int index) { return kTimbres[std::clamp(index, 0, kGmTimbreCount - 1)]; }
const TGmProgram& GmProgram(int program) { return kPrograms[std::clamp(program, 0, 127)]; }
const TGmDrumSpec& GmDrumKind(int kind) { return kDrums[std::clamp(kind, 0, kGmDrumKindCount - 1)]; }

QString ProgramName(int program) { return GmProgram(program).name; }

// Modulation 0 keeps the timbre's own vibrato, if it has one. The flag is required by the call and
// dropped here.
Json ProgramPresetJson(int program, int id) {
    bool vibrato = false;
    return ToneInstrumentJson(program, id, 0, vibrato);
}

int DrumKindCount() { return kGmDrumKindCount; }
QString DrumKindName(int kind) { return GmDrumKind(kind).name; }
// The id is the caller's choice and need not follow the 128 + kind rule of the import.
Json DrumPresetJson(int kind, int id) { return DrumObject(kind, id, true); }

// A negative program means that none is known, and the highest note then decides: up to 51 the
// part gets program 33, Electric Bass (finger), from 52 on the piano. A negative highest note also
// gives the piano.
int InstrumentForProgram(int program, int highestNote) {
    if (program >= 0) return std::min(program, 127);
    return highestNote >= 0 && highestNote <= 51 ? 33 : 0;  // a low line reads as a bass
}

// Multiplies three factors of 0..255 and divides by 255 after each product; the added 127 rounds
// to the nearest value. Velocity 64 at expression 127 gives 129, and a timbre volume of 145 turns
// that into 73. The program is clamped by GmProgram, so a negative one uses the piano's volume.
int NoteVolume(int velocity, int expression, int program) {
    const int both = std::clamp((VelocityVolume(velocity) * ExpressionVolume(expression) + 127) / 255, 0, 255);
    const int timbre = GmTimbre(GmProgram(program).timbre).volume;
    return std::clamp((both * timbre + 127) / 255, 0, 255);
}

// A power curve that holds soft hits back more than a straight line would. Velocity 127 gives 237
// + 18 = 255 and 64 gives 74 + 18 = 92. The added 18 keeps the softest hit audible: 1 gives 18,
// while 0 and below return 0 before the curve.
int DrumVelocityCurve(int velocity) {
    if (velocity <= 0) return 0;
    const float v = float(std::min(velocity, 127)) / 127.0f;
    return std::clamp(int(std::nearbyint(237.0 * std::pow(double(v), 1.7))) + 18, 1, 255);
}

TDrumHit DrumFor(int note, int velocity) {
    const auto [period, kind] = DrumNote(note);
    // Indexed without a clamp, which holds because DrumNote returns kinds 0 to 10 and has a
    // default for other notes. A new kind there needs its row in kDrums first.
    const TGmDrumSpec& d = kDrums[kind];
    // The scale is a percentage and the division truncates: a curve value of 92 at scale 42 gives
    // 38.
    return {period, d.id, std::clamp(DrumVelocityCurve(velocity) * d.volumeScale / 100, 0, 255), d.priority};
}

// Writes the timbre of a program as a tone object. Envelope times of 0 are left out. vibrato is
// purely an output, overwritten whatever it held before, and reports whether vibrato keys were
// written.
Json ToneInstrumentJson(int program, int id, int modulation, bool& vibrato) {
    const TGmProgram& p = GmProgram(program);
    const int index = p.timbre;
    const TTimbre& t = GmTimbre(index);
    Json o;
    o["id"] = id;
    o["name"] = p.name;
    o["type"] = "tone";
    o["wave"] = t.wave;
    o["duty"] = t.duty;
    o["volume"] = t.volume;
    if (t.attackMs > 0) o["attackMs"] = t.attackMs;
    if (t.decayMs > 0) o["decayMs"] = t.decayMs;
    // A sustain of 0 is written when there is a decay, because it then says that the tone fades to
    // silence. With neither decay nor sustain the key is left out.
    if (t.sustain > 0 || t.decayMs > 0) o["sustain"] = t.sustain;
    if (t.releaseMs > 0) o["releaseMs"] = t.releaseMs;
    vibrato = true;
    // Modulation above 15 replaces the timbre's vibrato depth: 16 gives 19, 64 gives 76 and 127
    // gives 150. Rate and delay still come from the timbre, with 60 and 120 standing in where it
    // has 0. Lower values count as no modulation and fall through to the timbre's own setting.
    if (modulation > 15) {
        o["vibratoDepth"] = std::clamp(int(std::nearbyint(modulation * 150.0 / 127.0)), 1, 150);
        o["vibratoRate"] = t.vibratoRate > 0 ? t.vibratoRate : 60;
        o["vibratoDelay"] = t.vibratoDelay > 0 ? t.vibratoDelay : 120;
    } else if (t.vibratoDepth > 0) {
        o["vibratoDepth"] = t.vibratoDepth;
        o["vibratoRate"] = t.vibratoRate;
        o["vibratoDelay"] = t.vibratoDelay;
    } else {
        // The flag was set ahead of the tests and is taken back here, the one path that writes no
        // vibrato.
        vibrato = false;
    }
    // Works alongside vibrato, not instead of it. Timbre 28 adds tremoloDepth 90, tremoloRate 55
    // and tremoloDelay 40. The lookup uses the timbre index, so passing the program number would
    // pick the wrong effect.
    if (const TExtra* e = ExtraOf(index)) {
        const std::string k = e->kind;
        o[k + "Depth"] = e->depth;
        o[k + "Rate"] = e->rate;
        o[k + "Delay"] = e->delay;
    }
    return o;
}

// Appends to the array without clearing it, tones first in program order and then drums in kind
// order. The result is the number of tones that got vibrato, not the number of instruments
// written.
int WriteImportInstruments(Json& array, const std::array<bool, 128>& toneUsed, const std::array<int, 128>& modulation,
                           const std::array<bool, kGmDrumKindCount>& drumUsed) {
    int withVibrato = 0;
    for (int program = 0; program < 128; ++program) {
        if (!toneUsed[size_t(program)]) continue;
        bool vibrato = false;
        // The program number serves as the id too, matching what InstrumentForProgram returns for
        // a part.
        array.push_back(ToneInstrumentJson(program, program, modulation[size_t(program)], vibrato));
        withVibrato += vibrato ? 1 : 0;
    }
    // 128 + kind must match the id column of kDrums, which DrumFor hands out. The false keeps the
    // decay in ticks.
    for (int kind = 0; kind < kGmDrumKindCount; ++kind)
        if (drumUsed[size_t(kind)]) array.push_back(DrumObject(kind, 128 + kind, false));
    return withVibrato;
}
