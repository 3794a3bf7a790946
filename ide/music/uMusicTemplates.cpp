/*
 * Builds the starting text of a new tracker song from a fixed table of templates. Small helpers
 * make JSON fragments for notes, noise hits, tempo changes and the end command; the table joins
 * them into rows, and MusicTemplateText wraps the rows with the song settings and a shared
 * instrument list. The lookups read the same table but treat a bad index differently: the text
 * falls back to the empty song, while the name and the description come back empty.
 */
#include "music/uMusicTemplates.h"

#include <QStringList>

namespace uMusicTemplates {
namespace {
struct TTemplate {
    const char* name;
    const char* description;
    int tickMs, volume;
    bool loop;
    int rowTicks;
    // Each row's members as the file writes them, without the braces.
    QStringList rows;
};

// A negative inst leaves the member out: Tone(62) gives { "note": 62 }, while Tone(36, 0) gives {
// "note": 36, "inst": 0 }.
QString Tone(int note, int inst = -1) {
    return QString("{ \"note\": %1%2 }").arg(note).arg(inst < 0 ? QString() : QString(", \"inst\": %1").arg(inst));
}
QString Noise(int period, int inst) { return QString("{ \"period\": %1, \"inst\": %2 }").arg(period).arg(inst); }
const QString kOff = "{ \"off\": true }";
QString Tempo(int ms) { return QString("\"cmd\": { \"type\": \"tempo\", \"tickMs\": %1 }").arg(ms); }
const QString kEnd = "\"cmd\": { \"type\": \"end\" }";
// The value goes in unquoted, so it must already be valid JSON, such as the object that Tone or
// Noise returns.
QString Member(const char* key, const QString& value) { return QString("\"%1\": %2").arg(key, value); }

const TTemplate& Template(int index) {
    // Built on the first call and then kept. It copies kOff and kEnd, so that call has to come
    // after this file's globals are initialised, not from another file's static initialiser.
    static const TTemplate templates[TemplateCount] = {
        {"Empty", "A blank song with default instruments and one END row.", 72, 185, false, 8, {kEnd}},
        {"Basic 4/4 beat", "Kick + snare 4/4 pattern, 8 beats, looping.", 72, 185, true, 8,
         {Member("ch0", Tone(36, 0)) + ", " + Member("ch1", Tone(36, 1)) + ", " + Tempo(72),
          Member("noise", Noise(5, 3)), Member("ch0", Tone(36, 0)), Member("noise", Noise(5, 3)),
          Member("ch0", Tone(36, 0)), Member("noise", Noise(5, 3)), Member("ch0", Tone(36, 0)),
          Member("noise", Noise(5, 3)), kEnd}},
        {"Chiptune lead", "Pulse lead riff with triangle bass, looping.", 72, 185, true, 6,
         {Member("ch0", Tone(60, 0)) + ", " + Member("ch1", Tone(36, 1)) + ", " + Member("ch2", Tone(67, 2)) + ", " +
              Tempo(72),
          Member("ch0", Tone(62)), Member("ch0", Tone(64)) + ", " + Member("ch2", Tone(71, 2)), Member("ch0", Tone(65)),
          Member("ch0", Tone(67)) + ", " + Member("ch1", Tone(43, 1)) + ", " + Member("ch2", Tone(74, 2)),
          Member("ch0", Tone(69)), Member("ch0", Tone(71)) + ", " + Member("ch2", Tone(79, 2)), Member("ch0", Tone(72)),
          Member("ch0", kOff) + ", " + Member("ch1", kOff) + ", " + Member("ch2", kOff), kEnd}},
        {"Battle theme", "Fast minor ostinato with noise drums.", 48, 200, true, 4,
         {Member("ch0", Tone(56, 0)) + ", " + Member("ch1", Tone(32, 1)) + ", " + Member("noise", Noise(4, 3)) + ", " +
              Tempo(48),
          Member("ch0", Tone(53)), Member("ch0", Tone(56)) + ", " + Member("noise", Noise(4, 3)), Member("ch0", Tone(58)),
          Member("ch0", Tone(56)) + ", " + Member("ch1", Tone(32, 1)), Member("ch0", Tone(53)) + ", " + Member("noise", Noise(4, 3)),
          Member("ch0", Tone(56)), Member("ch0", Tone(60)) + ", " + Member("noise", Noise(4, 3)), kEnd}},
    };
    // A bad index gives the empty song here, so callers that need to tell the difference must
    // check the range themselves.
    return templates[index >= 0 && index < TemplateCount ? index : EmptyTemplate];
}
}  // namespace

QString MusicTemplateText(int index) {
    const TTemplate& t = Template(index);
    // The four instruments every template shares, in columns.
    QStringList lines = {
        "{",
        "  \"version\": 1,",
        "  \"format\": \"tracker\",",
        QString("  \"tickMs\": %1,").arg(t.tickMs),
        QString("  \"volume\": %1,").arg(t.volume),
        QString("  \"loop\": %1,").arg(t.loop ? "true" : "false"),
        "  \"loopStartRow\": 0,",
        QString("  \"rowTicks\": %1,").arg(t.rowTicks),
        "  \"instruments\": [",
        "    { \"id\": 0, \"name\": \"Pulse\", \"type\": \"tone\",  \"wave\": \"pulse\",    \"volume\": 154, \"duty\": 18 },",
        "    { \"id\": 1, \"name\": \"Bass\",  \"type\": \"tone\",  \"wave\": \"triangle\", \"volume\": 122, \"duty\": 50 },",
        "    { \"id\": 2, \"name\": \"Lead\",  \"type\": \"tone\",  \"wave\": \"saw\",      \"volume\": 138, \"duty\": 50 },",
        "    { \"id\": 3, \"name\": \"Snare\", \"type\": \"noise\", \"noiseMode\": \"white\", \"volume\": 113, \"decayTicks\": 3 }",
        "  ],",
        "  \"rows\": [",
    };
    // JSON allows no comma after the last array element, so only rows with a successor get one; a
    // single-row template such as the empty song gets none.
    for (int i = 0; i < t.rows.size(); ++i)
        lines << "    { " + t.rows[i] + (i + 1 < t.rows.size() ? " }," : " }");
    lines << "  ]" << "}";
    // The join puts CR LF between lines only, so the last line needs its own.
    return lines.join("\r\n") + "\r\n";
}

QString MusicTemplateName(int index) {
    // The range is tested before the lookup, because Template would otherwise answer a bad index
    // with the name "Empty".
    return index >= 0 && index < TemplateCount ? QString(Template(index).name) : QString();
}

QString MusicTemplateDescription(int index) {
    return index >= 0 && index < TemplateCount ? QString(Template(index).description) : QString();
}
}  // namespace uMusicTemplates
