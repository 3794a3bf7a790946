// set_music and import_midi, and the tracker row text they read. A song is
// compiled in memory before anything is written, so the game never gets a
// song it cannot load.
#include "ai/uMcpResources.h"
#include "ai/uMcpFileTools.h"

#include "music/MusicTables.h"
#include "music/MusicText.h"
#include "music/uMidiImporter.h"
#include "music/uMusicResourceCompiler.h"
#include "music/uMusicTemplates.h"
#include "scenes/model/uSceneTypes.h"
#include "shell/ProjectPaths.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/JsonReader.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Counts the rows of one call, whether they come from rows or from rows_file. A longer song is
// built by several calls with from_row, so this is not a limit on the song itself.
constexpr int MaxRowsPerCall = 4096;
constexpr std::int64_t MaxRowsFileBytes = 1048576;
// ToolImportMidi writes this limit out as "16 MiB" in its message, so the two have to change
// together.
constexpr std::int64_t MaxMidiFileBytes = 16LL * 1024 * 1024;
}  // namespace

// Returns true only with at least one row. rows and lineNumbers are filled side by side:
// lineNumbers[i] is the line of the file that rows[i] came from, and ToolSetMusic prints it when
// that row does not parse. On false, message holds the reason.
bool ReadRowsFile(const QString& path, QString& message, QStringList& rows, std::vector<int>& lineNumbers) {
    rows.clear();
    lineNumbers.clear();
    message.clear();
    // Only a file of the project: the rows quoted in an error must never
    // show a file from elsewhere on the machine.
    const QString folder = ProjectManager ? ProjectManager->ProjectFolder : QString();
    // A whole path is first turned into one relative to the project, and a relative path goes on
    // as it is. Both then pass through ResolveInside, so a path that climbs out of the folder is
    // judged the same way in either form. An empty result at either step ends in the refusal
    // below.
    const QString relative = IsWholePath(path) ? ProjectPaths::RelativeInside(folder, path) : path;
    const QString full = relative.isEmpty() ? QString() : ProjectPaths::ResolveInside(folder, relative);
    if (full.isEmpty()) {
        message = "rows_file must be a text file inside the project folder, given by its path in the project such as "
                  "\"Music/theme.txt\": \"" + path + "\" is not inside it.";
        return false;
    }
    QByteArray bytes;
    bool tooLarge = false;
    std::int64_t size = 0;
    if (!ReadUserFile(full, MaxRowsFileBytes, bytes, tooLarge, size, message)) {
        // The caller gave path, not the resolved one, so the full path is swapped back in the
        // reader's message. A file that is too large gets a message of its own, with its size and
        // the limit.
        if (!tooLarge) message.replace(full, path);
        if (tooLarge)
            message = path + " has " + QString::number(size) + " bytes, and a file of rows has " +
                      QString::number(MaxRowsFileBytes) + " at most.";
        return false;
    }
    SplitRowsText(bytes, rows, lineNumbers);
    // Without this check an empty list would reach ToolSetMusic, whose message speaks of the rows
    // argument and does not name the file.
    if (rows.isEmpty()) {
        message = path + " has no rows: one per line, such as \"C4/0 - - - N12/3\".";
        return false;
    }
    return true;
}

// An empty text means the music may be written. Only unsaved changes block it: a music that is
// open but unmodified passes, and WriteMusicResource reloads its editor afterwards.
// WriteMusicResource does not ask this itself, so a tool has to do it before the write.
QString MusicEditorRefusal(TProjectNode* node) {
    IDocumentEditor* editor = DocumentEditorOf(pntMusic);
    if (node && editor && editor->IsOpen(node) && editor->IsModified(node))
        return "The Music Editor has " + McpRelativePath(node->FullPath) +
               " open with changes that are not saved: the user saves or closes it first. Nothing was changed.";
    return {};
}

// Compiles, writes and then announces the change, for both tools. node goes in and out: null asks
// for a new resource called baseName and receives its node, while an existing node is overwritten
// and baseName is not used. compiledSize is set once the song compiles, even if the write then
// fails.
bool WriteMusicResource(QString& message, TProjectNode*& node, const QString& baseName, const QByteArray& json,
                        int& compiledSize) {
    message.clear();
    compiledSize = 0;
    // In memory: no check file in the shared temporary folder.
    QByteArray compiled;
    QString error;
    // The compiled bytes serve only as a test and for their size; what goes to disk is the JSON. A
    // failure here comes before the first write, which is why the message can say that nothing was
    // changed.
    if (!uMusicResourceCompiler::CompileMusicBytes(json, compiled, error)) {
        message = "The music compiler of KIVO IDE does not accept it: " + error + ". Nothing was changed.";
        return false;
    }
    compiledSize = static_cast<int>(compiled.size());
    // One writer serves both the new file and the existing one. It holds json by reference, so it
    // must not be kept beyond this call.
    const TResourceWriter writer = [&json](const QString& path, QString&) {
        uSceneTypes::SaveTextAtomic(path, json);
        return true;
    };
    if (!node) {
        QString fullPath;
        // This assigns the caller's own pointer. A caller that wants to tell "created" from
        // "changed" has to note whether node was null before the call.
        node = CreateResourceFile(TNewResourceKind::Music, baseName, writer, fullPath, message);
        if (!node) return false;
    } else {
        if (!WriteResourceFile(node, writer, message)) return false;
        // An editor that has the music open still holds the song from before the write, so it is
        // told to load it again.
        if (IDocumentEditor* editor = DocumentEditorOf(pntMusic); editor && editor->IsOpen(node))
            editor->Reload(node, true);
    }
    ResourceFileChanged(node);
    return true;
}

namespace {

// These are the spellings of the song's JSON, because ToolSetMusic copies the instruments into the
// song unchanged. The refusal prints the same list, so a setting added here is accepted and
// explained at once.
const char* const kInstrumentKeys[] = {
    "id",          "name",           "type",         "volume",       "wave",       "duty",
    "noiseMode",   "decayTicks",     "slideTargetPeriod", "slideTicks", "attackMs", "decayMs",
    "sustain",     "releaseMs",      "vibratoDepth", "vibratoRate",  "vibratoDelay", "pwmDepth",
    "pwmRate",     "pwmDelay",       "tremoloDepth", "tremoloRate",  "tremoloDelay"};

// Gives the first problem, or an empty text. It looks at the shape and the key names, not at the
// values: those meet the compiler later, in WriteMusicResource. The numbers in the messages count
// from 0.
QString InstrumentsRefusal(const McpJson& list) {
    if (!list.is_array() || list.empty())
        return "instruments must be a list of instruments, each an object such as {\"id\": 0, \"name\": \"Lead\", "
               "\"type\": \"tone\", \"wave\": \"pulse\", \"duty\": 25, \"volume\": 160}.";
    QStringList names;
    for (const char* key : kInstrumentKeys) names << key;
    for (size_t i = 0; i < list.size(); ++i) {
        const McpJson& item = list[i];
        if (!item.is_object()) return QString::asprintf("Instrument %d of instruments is not an object.", int(i));
        // An unknown key is refused instead of stored, so a slip such as "Volume" for "volume" is
        // reported and not carried silently into the file.
        for (auto it = item.begin(); it != item.end(); ++it)
            if (!names.contains(QString::fromStdString(it.key()), Qt::CaseSensitive))
                return QString::asprintf("Instrument %d of instruments has \"%s\", which is not a setting of an "
                                         "instrument. They are: %s.",
                                         int(i), it.key().c_str(), qPrintable(names.join(", ")));
        if (!item.contains("id"))
            return QString::asprintf("Instrument %d of instruments has no id: the number the cells name it by.", int(i));
    }
    return {};
}

// The song's settings from the call; false with the first message.
bool ApplySongSettings(const McpJson& arguments, McpJson& song, QString& message) {
    // arg is the name in the call and key the name in the song's JSON: tick_ms 20 becomes
    // song["tickMs"] = 20.
    struct TWhole {
        const char* arg;
        const char* key;
        int lo, hi;
    };
    static const TWhole wholes[] = {{"tick_ms", "tickMs", 1, 255},
                                    {"row_ticks", "rowTicks", 1, 255},
                                    {"volume", "volume", 0, 255}};
    int value = 0;
    // Tells an argument that was left out from one that has a value. Only a given one is stored,
    // so a call with volume alone leaves the tempo and the loop of the song as they were.
    bool given = false;
    for (const TWhole& w : wholes) {
        if (!OptionalWholeArg(arguments, w.arg, w.lo, w.hi, value, given, message)) return false;
        if (given) song[w.key] = value;
    }
    bool flag = false;
    if (!OptionalBoolArg(arguments, "loop", flag, given, message)) return false;
    if (given) song["loop"] = flag;
    // Only the range is checked here. The rows of the call are merged later, so the final number
    // of rows is not known yet.
    if (!OptionalWholeArg(arguments, "loop_start_row", 0, 65535, value, given, message)) return false;
    if (given) song["loopStartRow"] = value;
    return true;
}

// Both tools end here. DescribeMusic reads the music through its node, so this has to come after
// WriteMusicResource has set and saved it. The extra lines stand between the two opening sentences
// and the description.
McpJson SongLines(const QString& first, const QString& second, TProjectNode* node, bool listRows, TMcpLines extra = {}) {
    TMcpLines lines;
    lines << first << second << extra << "";
    DescribeMusic(node, lines, 0, listRows);
    return TextWithPicture(lines, std::nullopt);
}

}  // namespace

// The song is changed in memory and written once, at the very end, so a refusal on the way leaves
// the music as it was. The order matters: the target is settled first, then the song is loaded or
// made, then the settings go in, because the rows are parsed with the song's final row ticks.
McpJson ToolSetMusic(const McpJson& arguments) {
    const QString text = ArgText(arguments, "music");
    if (text.isEmpty())
        return McpErrorResult(
            "music is missing: a new name such as \"Theme\", or a music of the project such as \"Theme.kms\".");
    // The argument names stand twice, once as a list with commas at both ends and once as a
    // sentence for the message. A new argument goes into both.
    if (QString m = CheckArgumentNames(arguments, ",music,tick_ms,row_ticks,volume,loop,loop_start_row,instruments,rows,"
                                                  "rows_file,from_row,",
                                       "music, tick_ms, row_ticks, volume, loop, loop_start_row, instruments, rows, "
                                       "rows_file and from_row");
        !m.isEmpty())
        return McpErrorResult(m);
    bool isNew = false;
    QString message;
    // There are three outcomes: a node is an existing music, null with isNew goes on as a new one,
    // and null without isNew is an error that message explains.
    TProjectNode* node = FindOrNewResource(text, 1u << pntMusic, "a music", isNew, message);
    if (!node && !isNew) return McpErrorResult(message);
    QString base;
    if (node) {
        if (QString m = MusicEditorRefusal(node); !m.isEmpty()) return McpErrorResult(m);
    } else {
        base = NewResourceName(text, "Music", ".kms");
        if (base.isEmpty())
            return McpErrorResult(
                "The project has no music called \"" + text +
                "\", and that is not a valid name for a new one: use letters, digits and _ only, starting "
                "with a letter and with no folders, such as \"Theme\".");
    }
    if (QString m = ProjectWindowRefusal(); !m.isEmpty()) return McpErrorResult(m);
    std::optional<McpJson> song;
    if (node) {
        // Asked before the file is loaded, so a node linked to a place outside the project folder
        // is neither read nor written.
        if (!McpNodeInsideProject(node)) return McpErrorResult(McpOutsideProjectText(McpNodePath(node)));
        song = LoadJsonObject(node);
        if (!song)
            return McpErrorResult(McpRelativePath(node->FullPath) +
                                  " could not be read as a music, so it cannot be changed.");
    } else {
        try {
            // A new music starts as template 0, which supplies what the call leaves out. An
            // exception from the parser, or a result that is not an object, leaves song without a
            // value, and that is refused below.
            McpJson parsed = JsonReader::Parse<McpJson>(uMusicTemplates::MusicTemplateText(0).toUtf8(), JsonReader::Song);
            if (parsed.is_object()) song = std::move(parsed);
        } catch (...) {
        }
        if (!song) return McpErrorResult("KIVO IDE could not make an empty music.");
    }
    if (!ApplySongSettings(arguments, *song, message)) return McpErrorResult(message);
    // An explicit null counts as left out, here and for rows. A given list replaces the
    // instruments whole: one that is not repeated in it is gone from the song.
    if (arguments.contains("instruments") && !arguments["instruments"].is_null()) {
        if (QString m = InstrumentsRefusal(arguments["instruments"]); !m.isEmpty()) return McpErrorResult(m);
        (*song)["instruments"] = arguments["instruments"];
    }
    const bool rowsGiven = arguments.contains("rows") && !arguments["rows"].is_null();
    const QString rowsFile = ArgText(arguments, "rows_file");
    if (rowsGiven && !rowsFile.isEmpty()) return McpErrorResult("Give rows or rows_file, not both.");
    McpJson rows;
    std::vector<int> lineNumbers;
    // Rows from a file are turned into the same array of texts that the rows argument brings, so
    // one loop below parses both. rowsFile then only decides how an error is worded.
    if (!rowsFile.isEmpty()) {
        QStringList texts;
        if (!ReadRowsFile(rowsFile, message, texts, lineNumbers))
            return McpErrorResult(message + " Nothing was changed.");
        rows = McpJson::array();
        for (const QString& t : texts) rows.push_back(t.toStdString());
    } else if (rowsGiven) {
        rows = arguments["rows"];
    }
    const bool haveRows = rowsGiven || !rowsFile.isEmpty();
    int fromRow = 0;
    bool fromGiven = false;
    if (!OptionalWholeArg(arguments, "from_row", 0, 65535, fromRow, fromGiven, message)) return McpErrorResult(message);
    // On its own from_row would change nothing, so the caller is told instead of getting a
    // success.
    if (fromGiven && !haveRows)
        return McpErrorResult("from_row goes with rows or rows_file: the rows that replace the ones from that row on.");
    if (!node && !haveRows)
        return McpErrorResult("A new music needs its rows: one text per row, such as \"C4/0 - - - N12/3\".");
    if (haveRows) {
        if (!rows.is_array() || rows.empty())
            return McpErrorResult(
                "rows must be a list with one text per row, such as [\"C4/0 - - - N12/3\", \"E4/0\", \"-\"].");
        if (rows.size() > MaxRowsPerCall)
            return McpErrorResult(
                QString::asprintf("rows has %d rows and one call takes %d at most: give the rest in another "
                                  "call, with from_row.",
                                  int(rows.size()), MaxRowsPerCall));
        // Points to the rows the song has now, so the song's rows must stay untouched until the
        // merge has copied them. A song without such a list counts as 0 rows, and then 0 is the
        // only from_row that passes.
        const McpJson* old = JsonArrayMember(&*song, "rows");
        const int oldCount = old ? static_cast<int>(old->size()) : 0;
        // A from_row equal to the count is allowed and appends. With 64 rows, 64 adds after the
        // last one, while 65 would leave a gap and is refused.
        if (fromGiven && fromRow > oldCount)
            return McpErrorResult(
                QString::asprintf("from_row is %d and the music has %d rows: from_row goes from 0 to %d, which "
                                  "adds after the last one.",
                                  fromRow, oldCount, oldCount));
        // Read after ApplySongSettings, so a row_ticks in this same call already applies to its
        // rows. The value is clamped as a double before the cast, because a huge number in the
        // file would not fit an int; a stored 0 becomes 1.
        int rowTicks = 8;
        if (auto rt = song->find("rowTicks"); rt != song->end() && rt->is_number())
            rowTicks = static_cast<int>(std::clamp(rt->get<double>(), 1.0, 65535.0));
        McpJson parsed = McpJson::array();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (!rows[i].is_string()) return McpErrorResult(QString::asprintf("Row %d of rows is not a text.", int(i)));
            const QString rowText = QString::fromStdString(rows[i].get<std::string>());
            auto row = ParseMusicRow(rowText, rowTicks, message);
            if (!row) {
                // The row number counts from 0, as from_row does, and the line number beside it is
                // the one in the file. rowText and message go into a single arg call, so a "%1"
                // inside the row's text is not taken for a place to fill.
                if (!rowsFile.isEmpty())
                    return McpErrorResult(
                        QString("Row %1 of rows_file (line %2 of the file, \"%3\"): %4. Nothing was changed.")
                            .arg(i)
                            .arg(lineNumbers[i])
                            .arg(rowText, message));
                return McpErrorResult(QString("Row %1 of rows (\"%2\"): %3.").arg(i).arg(rowText, message));
            }
            parsed.push_back(std::move(*row));
        }
        // Without from_row the given rows are the whole song, and all the old ones go.
        if (!fromGiven) {
            (*song)["rows"] = std::move(parsed);
        } else {
            McpJson merged = old ? *old : McpJson::array();
            // Rows before from_row, and those after the last given one, stay. With 4 old rows,
            // from_row 3 and 2 given rows, k = 0 replaces row 3 and k = 1 lands on 4, past the
            // end, so it is appended and the song has 5 rows.
            for (size_t k = 0; k < parsed.size(); ++k) {
                const size_t at = static_cast<size_t>(fromRow) + k;
                // at is never beyond merged.size(): from_row was checked against the old count,
                // and each append adds one row. push_back therefore puts the row exactly at index
                // at.
                if (at < merged.size())
                    merged[at] = std::move(parsed[k]);
                else
                    merged.push_back(std::move(parsed[k]));
            }
            (*song)["rows"] = std::move(merged);
        }
    }
    // With the replace handler a text that is not valid UTF-8 gets a replacement character, where
    // the default handler would throw. The -1 writes the JSON without line breaks.
    const QByteArray json = QByteArray::fromStdString(song->dump(-1, ' ', false, McpJson::error_handler_t::replace));
    // Noted now, because WriteMusicResource fills node for a new music and the two cases look
    // alike afterwards.
    const bool created = node == nullptr;
    int compiledSize = 0;
    if (!WriteMusicResource(message, node, base, json, compiledSize)) return McpErrorResult(message);
    const QString path = McpRelativePath(node->FullPath);
    return SongLines(created ? "Created " + path + ", added it to the project and saved it."
                             : "Changed " + path + " and saved it.",
                     QString::asprintf("It compiles: %d bytes of the 65535 a music can take. You cannot hear it: the "
                                       "user has to listen to it, in the Music Editor or in the game.",
                                       compiledSize),
                     node, false);
}

// The converted song replaces an existing music whole; none of its old settings or instruments are
// carried over. Nothing is written until the conversion and the compile have both succeeded.
McpJson ToolImportMidi(const McpJson& arguments) {
    const QString file = ArgText(arguments, "file");
    if (file.isEmpty()) return McpErrorResult("file is missing: the MIDI file on the disk, with its whole path.");
    if (QString m = CheckArgumentNames(arguments, ",file,name,replace,loop,", "file, name, replace and loop"); !m.isEmpty())
        return McpErrorResult(m);
    // The MIDI file may lie outside the project, so there is no folder that a relative path could
    // start from.
    if (!IsWholePath(file))
        return McpErrorResult("file must be the whole path of the file, such as \"/home/me/Music/theme.mid\": \"" +
                              file + "\" is not.");
    QByteArray bytes;
    bool tooLarge = false;
    std::int64_t size = 0;
    QString message;
    if (!ReadUserFile(file, MaxMidiFileBytes, bytes, tooLarge, size, message))
        return McpErrorResult(tooLarge ? file + " could not be imported: the file is larger than 16 MiB" : message);
    bool replace = false, loop = false, given = false;
    if (!OptionalBoolArg(arguments, "replace", replace, given, message)) return McpErrorResult(message);
    TMidiImportOptions options = DefaultMidiImportOptions();
    if (!OptionalBoolArg(arguments, "loop", loop, given, message)) return McpErrorResult(message);
    // Only a loop that was given overrides the importer's default.
    if (given) options.Loop = loop;
    QString name = ArgText(arguments, "name");
    // Cuts only the last suffix: "theme.v2.mid" gives "theme.v2", which still has to pass as a
    // resource name below.
    if (name.isEmpty()) name = QFileInfo(file).completeBaseName();
    bool isNew = false;
    TProjectNode* node = FindOrNewResource(name, 1u << pntMusic, "a music", isNew, message);
    if (!node && !isNew) return McpErrorResult(message);
    QString songName;
    if (node) {
        // replace matters only when the music exists. With a name that is still free, true is no
        // error and a new music is made.
        if (!replace)
            return McpErrorResult("The project already has " + McpRelativePath(node->FullPath) +
                                  ": give replace as true to replace it, or another name.");
        if (QString m = MusicEditorRefusal(node); !m.isEmpty()) return McpErrorResult(m);
        songName = QFileInfo(node->Name).completeBaseName();
    } else {
        songName = NewResourceName(name, "Music", ".kms");
        if (songName.isEmpty())
            return McpErrorResult(
                "\"" + name +
                "\" is not a valid name for a music of the project: give name with letters, digits and _ "
                "only, starting with a letter and with no folders, such as \"Theme\".");
    }
    if (QString m = ProjectWindowRefusal(); !m.isEmpty()) return McpErrorResult(m);
    TMidiAnalysis analysis;
    QString json, summary, error;
    // The order is fixed by the ||: the conversion runs only if the reading succeeded, and it
    // takes over the analysis by move, so analysis must not be used afterwards. error can come
    // back empty, hence the text of its own below.
    if (!ReadMidiBytes(bytes, options.SustainPedal, analysis, error) ||
        !ConvertMidiAnalysis(std::move(analysis), songName, options, json, summary, error))
        return McpErrorResult(file + " could not be imported: " +
                              (error.isEmpty() ? QString("it is not a MIDI file KIVO IDE can read") : error));
    const bool created = node == nullptr;
    int compiledSize = 0;
    if (!WriteMusicResource(message, node, songName, json.toUtf8(), compiledSize)) return McpErrorResult(message);
    const QString path = McpRelativePath(node->FullPath);
    // Blanks and line breaks at the end of the summary are cut first, so a summary made of nothing
    // else adds no heading.
    TMcpLines extra;
    while (!summary.isEmpty() && summary.back().unicode() <= 32) summary.chop(1);
    if (!summary.isEmpty()) extra << "What the importer of KIVO IDE says:" << summary;
    return SongLines(created ? "Imported " + file + " as " + path + " and added it to the project."
                             : "Replaced " + path + " with " + file + ". Saved.",
                     QString::asprintf("It compiles: %d bytes of the 65535 a music can take.", compiledSize), node,
                     true, extra);
}
