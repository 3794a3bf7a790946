/*
 * Answers the three tools that read the editor's text, list its problems and replace text in it. A
 * call first settles which file is meant, then takes the tab's text from the editor service, or
 * the bytes on disk when there is no tab or the tab is stale. The bytes go through one line
 * splitter, so the line numbers one tool prints count the same way in another. An edit is searched
 * in a text with plain line feeds and mapped back to the editor's offsets; it lands in the tab and
 * is not saved here. The tools share no state of their own: each call asks the editor again.
 */
#include "ai/uMcpFileTools.h"

#include "ai/uMcpBuildTools.h"
#include "ai/uMcpFileChanges.h"
#include "ai/uMcpOutput.h"
#include "shell/ProjectPaths.h"
#include "shell/uCodeEditorService.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

const char* const kMcpEditorNotReady = "The code editor of KIVO IDE is not ready.";

// Has no answer of its own for a missing provider, so the code here calls it only after
// EditorReady() has said yes.
ICodeEditorService& McpEditor() { return Service<ICodeEditorService>(); }
QString McpQuoted(const QString& text) { return "\"" + text + "\""; }

namespace {

using TTab = ICodeEditorService::TTabState;

bool EditorReady() { return HasServiceProvider<ICodeEditorService>(); }

// Lines on CR LF, LF or a lone CR; no line after a final break.
std::vector<QByteArray> SplitBytes(const QByteArray& text) {
    // The breaks are dropped and only the text between them is kept: "a\r\nb\n" gives "a" and "b",
    // and "a\n\n" gives "a" and one empty line.
    std::vector<QByteArray> lines;
    QByteArray line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            // CR LF is one break. Without the extra step the LF would end a second, empty line and
            // all later numbers would be off by one.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.push_back(std::move(line));
            // A moved-from array has no promised content, so it is emptied before the next line is
            // gathered.
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    if (!line.isEmpty() || lines.empty()) lines.push_back(std::move(line));
    // A text of 0 bytes has 0 lines, while a single line feed has one empty line.
    // McpGetOpenFileTool relies on this to say that a file has no lines.
    if (text.isEmpty()) lines.clear();
    return lines;
}

// Used for the tab and for the disk alike, so both sides of a comparison are split and decoded in
// the same way.
QStringList LinesOf(const QByteArray& text) {
    QStringList out;
    for (const auto& l : SplitBytes(text)) out << uMcpOutput::DecodeLine(l);
    return out;
}

// False means the file could not be opened, and lines is then left as it was. An empty file is a
// success with no lines.
bool ReadDisk(const QString& path, QStringList& lines) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    lines = LinesOf(f.readAll());
    return true;
}

// Tells whether a saved tab shows another text than its file. An unsaved tab is never reported,
// since its text is meant to differ. Lines are compared, not bytes, so CR LF against LF or a
// missing final break is no change. A file that is gone or cannot be read counts as unchanged too.
bool ChangedOnDisk(const TTab& tab, QStringList& diskLines) {
    if (tab.Unsaved || tab.Path.isEmpty() || !QFileInfo(tab.Path).isFile()) return false;
    if (!ReadDisk(tab.Path, diskLines)) return false;
    return diskLines != LinesOf(tab.Text);
}

// An empty filter lets all files through. Otherwise the project path or the bare file name has to
// match, whatever the case: "src/a.txt" matches "src/A.txt" by path and "lib/a.txt" by its name.
bool FileMatches(const QString& file, const QString& filter) {
    if (filter.isEmpty()) return true;
    QString f = filter;
    f.replace('\\', '/');
    if (McpRelativePath(file).compare(f, Qt::CaseInsensitive) == 0) return true;
    // lastIndexOf gives -1 when a separator is missing, so a name without folders starts at 0 and
    // is taken whole.
    auto base = [](const QString& p) { return p.mid(std::max(p.lastIndexOf('/'), p.lastIndexOf('\\')) + 1); };
    return base(file).compare(base(filter), Qt::CaseInsensitive) == 0;
}

// The number is padded to 5 places to keep the code aligned. The line is put in last, so a "%1"
// within the code itself is not taken for a place to fill.
QString Numbered(std::int32_t n, const QString& line) { return QString("%1  %2").arg(n, 5).arg(line); }

}  // namespace

// Only words the refusal; the callers have already decided, with McpNodeInsideProject, that the
// file is outside.
QString McpOutsideProjectText(const QString& file) {
    // A path of the project file that climbs out is no link.
    QString path = file;
    path.replace('\\', '/');
    // Whole path parts are compared, so "../a.txt" climbs, while a file named "a..b.txt" does not
    // and is put down to a link.
    const bool climbs = QDir::isAbsolutePath(path) || path.split('/').contains("..");
    return McpQuoted(file) + " lies outside the project folder (" +
           (climbs ? "the project file places it there" : "a link that points out of it") +
           "): KIVO IDE does not read or change it through the AI tools.";
}

// An empty string and a missing argument both return an empty text, and given tells them apart:
// apply_edit takes an empty new_text as a deletion but refuses a missing one.
QString ArgRawText(const McpJson& arguments, const char* key, bool* given) {
    if (given) *given = false;
    if (!arguments.is_object()) return {};
    auto it = arguments.find(key);
    if (it == arguments.end() || !it->is_string()) return {};
    if (given) *given = true;
    QString text = QString::fromStdString(it->get<std::string>());
    // The pair goes first. With the lone CR replaced first, "\r\n" would become two line feeds.
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    return text;
}

// The text comes from one of three places: the disk if the open tab is stale, the tab if it is
// current, or the disk if there is no tab. The heading names which, because the caller copies
// old_text for apply_edit from here. Without a file argument the active tab is read.
McpJson McpGetOpenFileTool(const McpJson& arguments) {
    if (EditorReady()) McpEditor().CheckFilesChangedOnDisk();
    const QString file = ArgText(arguments, "file");
    TTab tab;
    bool open = false;
    QString path;
    if (!file.isEmpty()) {
        if (!McpProjectOpen()) return McpTextResult("No project is open in KIVO IDE.", true);
        TProjectNode* node = McpFindNode(file);
        if (!node)
            return McpTextResult("The project has no file " + McpQuoted(file) + ". Call project_info to see its files.",
                                 true);
        if (node->NodeType != pntCode && node->NodeType != pntText)
            return McpTextResult(
                McpQuoted(file) + " is a " + NodeKindName(node->NodeType) + ": only code and text files can be read.",
                true);
        // Stands before FindTab and ReadDisk, so a file that leads out of the project is neither
        // taken from a tab nor read.
        if (!McpNodeInsideProject(node)) return McpTextResult(McpOutsideProjectText(file), true);
        path = node->FullPath;
        open = EditorReady() && McpEditor().FindTab(path, tab);
    } else {
        if (!EditorReady()) return McpTextResult(kMcpEditorNotReady, true);
        if (!McpEditor().ActiveTab(tab))
            return McpTextResult("No code file is open in the editor of KIVO IDE. Call project_info to see the files of "
                                 "the project, and pass one in \"file\".",
                                 true);
        open = true;
        path = tab.Path;
    }
    QStringList lines, disk;
    // Needs a filled tab, so it is asked only when one was found; disk then already holds the
    // lines to show.
    const bool changed = open && ChangedOnDisk(tab, disk);
    QString state;
    if (changed) {
        lines = disk;
        state = "  (changed on disk outside KIVO IDE: this is the text on disk; the editor still shows the old one)";
    } else if (open) {
        lines = LinesOf(tab.Text);
        state = tab.Unsaved ? "  (has unsaved changes: this is the text in the editor)" : "  (open in the editor, saved)";
    } else {
        if (!ReadDisk(path, lines))
            return McpTextResult(McpQuoted(file) + " is in the project, but the file is not on disk.", true);
        state = "  (not open in the editor: read from disk)";
    }
    const std::int32_t count = static_cast<std::int32_t>(lines.size());
    // Lines count from 1. A from_line below 1 is raised to 1 and a to_line past the end is cut to
    // the last line, so leaving both out asks for the whole file.
    std::int32_t from = std::max(1, ArgInt(arguments, "from_line", 1));
    std::int32_t to = std::min(count, ArgInt(arguments, "to_line", count));
    if (from <= to && static_cast<std::int64_t>(to) - from + 1 > 1500) to = from + 1499;

    QStringList out;
    out << "File: " + (path.isEmpty() ? QString("(a code window that is not a file)") : McpRelativePath(path)) + state;
    // Covers a from_line past the end and also an empty file, where from is 1 and count is 0.
    if (from > count)
        out << QString("Lines: none (the file has %1 lines)").arg(count);
    else if (from == 1 && to == count)
        out << QString("Lines: %1").arg(count);
    else
        out << QString("Lines: %1 to %2 of %3").arg(from).arg(to).arg(count);
    // Cursor and selection are positions in the editor's text. They are left out when the disk
    // text is shown, as they could point at other lines there.
    if (open && tab.Active && !changed) {
        out << QString("Cursor: line %1, column %2").arg(tab.CaretLine).arg(tab.CaretColumn);
        if (!tab.SelectedText.isEmpty()) {
            std::int32_t last = tab.SelEndLine;
            if (tab.SelEndColumn <= 1 && tab.SelEndLine > tab.SelStartLine) --last;
            out << (last == tab.SelStartLine ? QString("Selected text (in line %1):").arg(last)
                                             : QString("Selected text (lines %1 to %2):").arg(tab.SelStartLine).arg(last));
            out << tab.SelectedText << "(end of the selected text)";
        }
    }
    out << "";
    for (std::int32_t i = from; i <= to && i <= count; ++i) out << Numbered(i, lines[i - 1]);
    if (to < count && from <= count)
        out << "" << QString("(%1 more lines: call again with from_line %2)").arg(count - to).arg(to + 1);
    return McpTextResult(out.join('\n'), false);
}

// Joins two sources that may disagree: what the editor marks now and what the last build reported.
// A missing project or editor is no error here; the sections are still written with what there is.
McpJson McpGetDiagnosticsTool(const McpJson& arguments) {
    const QString filter = ArgText(arguments, "file");
    if (EditorReady()) McpEditor().CheckFilesChangedOnDisk();
    QStringList out;
    if (McpProjectOpen()) {
        out << "Project: " + ProjectManager->ProjectName;
        if (!filter.isEmpty()) {
            const TProjectNode* node = McpFindNode(filter);
            // The path as written and the node it finds are tested separately, since a path that
            // stays inside may still name a node whose file does not.
            if (ProjectPaths::ResolveInside(ProjectManager->ProjectFolder, filter).isEmpty() ||
                (node && !McpNodeInsideProject(node)))
                out << McpQuoted(filter) +
                           " lies outside the project folder: get_diagnostics lists only the problems of the "
                           "project's own files, so none are listed for it.";
            out << "Only the problems of: " + filter;
        }
    } else {
        out << "No project is open in KIVO IDE.";
    }
    out << "" << "## Problems the code editor marks";
    // Remembers the verdict for each file, so a file with many problems is read from disk once.
    // The list beside it keeps the order of first appearance, which a QHash does not.
    QHash<QString, bool> changedFiles;
    QStringList changedOrder;
    std::size_t listed = 0;
    // Indexed by severity: 1 is an error, 2 a warning, 3 an info. Entry 0 serves as the word for a
    // severity outside 1 to 3.
    static const char* const words[] = {"note", "error", "warning", "info"};
    for (const auto& d : EditorReady() ? McpEditor().Diagnostics() : QList<ICodeEditorService::TDiagnostic>()) {
        if (d.Severity == 0 || !FileMatches(d.File, filter)) continue;
        if (!changedFiles.contains(d.File)) {
            TTab tab;
            QStringList disk;
            bool changed = McpEditor().FindTab(d.File, tab) && ChangedOnDisk(tab, disk);
            changedFiles.insert(d.File, changed);
            if (changed) changedOrder << d.File;
        }
        // Positions in a stale text would mislead, so these problems are dropped before they are
        // counted. The file is named below the list instead.
        if (changedFiles.value(d.File)) continue;
        // As a build's report: the first ones, and how many there are.
        if (++listed > kMcpListedMessages) continue;
        const char* word = d.Severity >= 1 && d.Severity <= 3 ? words[d.Severity] : words[0];
        out << QString("%1  %2 (%3:%4): %5").arg(word, McpRelativePath(d.File)).arg(d.Line).arg(d.Column).arg(OneLineText(d.Message));
    }
    if (listed == 0) out << "None.";
    // The count goes on past the limit, so the total given here is that of all matching problems,
    // not of the printed ones.
    if (listed > kMcpListedMessages)
        out << QString("(the first %1 of %2 problems: fix these first, the ones after them are often a consequence)")
                   .arg(kMcpListedMessages)
                   .arg(listed);
    for (const QString& f : changedOrder)
        out << McpRelativePath(f) +
                   " has changed on disk outside KIVO IDE and the editor still has the old text: what it marks there is "
                   "not listed. Build to check that file.";
    out << "(line:column. The editor checks the files it has analysed; a clean list is not a build.)" << ""
        << "## Last build in the IDE";
    const TMcpBuildRecord& record = McpBuildRecord();
    if (!record.Seen) {
        out << "The project has not been built in this session of KIVO IDE.";
    } else if (record.Running) {
        out << "A build is running right now.";
    } else {
        const QString at = record.Time.toString("hh:mm:ss");
        out << (record.Succeeded ? QString("At %1: it succeeded, with %2 warning(s).").arg(at).arg(record.Warnings)
                                 : QString("At %1: it FAILED, with %2 error(s) and %3 warning(s).")
                                       .arg(at)
                                       .arg(record.Errors)
                                       .arg(record.Warnings));
        int shown = 0;
        for (const TMcpBuildMessage& m : record.Messages) {
            if (!FileMatches(m.File, filter)) continue;
            out << QString("%1  %2 (%3:%4): %5")
                       .arg(m.Type.toLower(), McpRelativePath(m.File))
                       .arg(m.Line)
                       .arg(m.Column)
                       .arg(OneLineText(m.Text));
            ++shown;
        }
        // Said only when the build had messages and the filter hid them all; a build without
        // messages needs no such line.
        if (!record.Messages.empty() && shown == 0) out << "No messages for that file.";
        out << "(the code may have changed since that build)";
    }
    return McpTextResult(out.join('\n'), false);
}

namespace {
// 131072 characters of new_text, not of the resulting file: above this McpApplyEditTool puts off
// the analysis.
constexpr qsizetype kMcpAnalyseAfterChars = 128 * 1024;
}  // namespace

// All checks on the arguments and the node come before the editor is touched, so a refusal there
// opens no tab. After that the match is found in the tab's text, replaced through the editor, and
// the answer is built from the tab as it reads afterwards.
McpJson McpApplyEditTool(const McpJson& arguments) {
    if (!McpProjectOpen()) return McpTextResult("No project is open in KIVO IDE.", true);
    const QString file = ArgText(arguments, "file");
    if (file.isEmpty())
        return McpTextResult("apply_edit needs \"file\": the path of the file, as project_info lists it.", true);
    TProjectNode* node = McpFindNode(file);
    if (!node)
        return McpTextResult("The project has no file " + McpQuoted(file) +
                                 ". Call project_info to see its files, or create_file to add a new one.",
                             true);
    if (node->NodeType != pntCode && node->NodeType != pntText)
        return McpTextResult(
            McpQuoted(file) + " is a " + NodeKindName(node->NodeType) + ": only code and text files can be edited.",
            true);
    if (const QString generated = McpGeneratedFileRefusal(node, "edited"); !generated.isEmpty())
        return McpTextResult(generated + " Change the scene with the scene tools instead.", true);
    if (!McpNodeInsideProject(node)) return McpTextResult(McpOutsideProjectText(file), true);
    if (!QFileInfo(node->FullPath).isFile())
        return McpTextResult(McpQuoted(file) + " is in the project, but the file is not on disk.", true);
    bool oldGiven = false, newGiven = false;
    const QString oldText = ArgRawText(arguments, "old_text", &oldGiven);
    const QString newText = ArgRawText(arguments, "new_text", &newGiven);
    const bool wholeFile = ArgBool(arguments, "whole_file");
    const bool replaceAll = ArgBool(arguments, "replace_all");
    if (!newGiven) return McpTextResult("apply_edit needs \"new_text\".", true);
    // An empty old_text has to stop here: the search below moves on by the length of the needle,
    // and with a length of 0 it would find the same place forever.
    if (!wholeFile && oldText.isEmpty())
        return McpTextResult("apply_edit needs \"old_text\" (the text to replace), or whole_file set to true to replace "
                             "all the text of the file.",
                             true);
    if (!wholeFile && oldText == newText)
        return McpTextResult("old_text and new_text are the same: nothing to change.", true);
    if (!EditorReady()) return McpTextResult(kMcpEditorNotReady, true);
    McpEditor().CheckFilesChangedOnDisk();
    // The edit is made in a tab, so the file is opened first; FindTab then gives the text that the
    // offsets below refer to.
    McpEditor().OpenNode(node);
    TTab tab;
    if (!McpEditor().FindTab(node->FullPath, tab))
        return McpTextResult("KIVO IDE could not open " + McpQuoted(file) + " in the editor.", true);

    // The searched text is the lines joined by line feeds; map its byte
    // offsets back to the editor's own (its line ends may be CR LF).
    const QByteArray& raw = tab.Text;
    QByteArray searched;
    // Holds the editor's offset for each byte of searched, plus one for the end. For "a\r\nb"
    // searched is "a\nb" and the entries are 0, 1, 3 and 4, so replacing "b" covers the editor's
    // bytes 3 to 4.
    std::vector<std::int64_t> toEditor;
    searched.reserve(raw.size());
    toEditor.reserve(static_cast<std::size_t>(raw.size()) + 1);
    for (qsizetype i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '\r') {
            toEditor.push_back(i);
            searched.push_back('\n');
            // The LF of a pair gets no entry of its own; the next byte's entry jumps over it.
            if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
            continue;
        }
        toEditor.push_back(i);
        searched.push_back(c);
    }
    // No line break after the last line.
    if (!searched.isEmpty() && searched.endsWith('\n')) {
        // Both are shortened together to stay in step. For "a\n" the searched text is "a", so
        // whole_file replaces bytes 0 to 1 and leaves the final break in place.
        searched.chop(1);
        toEditor.pop_back();
    }
    // A match may end at the last byte, and its end is then looked up one past it. This entry
    // makes that index valid, also in an empty text, where it is 0.
    toEditor.push_back(searched.isEmpty() ? 0 : (toEditor.empty() ? 0 : toEditor.back() + 1));
    const QString relative = McpRelativePath(node->FullPath);

    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    std::int32_t firstLine = 1;
    int replacements = 1;
    if (wholeFile) {
        ranges.push_back({0, static_cast<std::int64_t>(toEditor.back())});
    } else {
        const QByteArray needle = oldText.toUtf8();
        std::vector<qsizetype> found;
        // The search resumes behind each match, so ranges never overlap: "aa" is found in "aaaa"
        // at 0 and 2, not at 1.
        for (qsizetype p = searched.indexOf(needle); p >= 0; p = searched.indexOf(needle, p + needle.size()))
            found.push_back(p);
        if (found.empty())
            return McpTextResult("old_text is not in " + relative +
                                     ". It has to match the file exactly, spaces and line breaks included. Read the file "
                                     "again with get_open_file and copy the text from there (without the line numbers).",
                                 true);
        if (found.size() > 1 && !replaceAll)
            return McpTextResult(QString("old_text appears %1 times in %2. Add lines around it until it is unique, or "
                                         "set replace_all to true.")
                                     .arg(found.size())
                                     .arg(relative),
                                 true);
        firstLine = 1 + static_cast<std::int32_t>(searched.left(found.front()).count('\n'));
        // The last match goes in first. Ranges replaced in this order leave the offsets of the
        // earlier ones as they were.
        for (auto it = found.rbegin(); it != found.rend(); ++it)
            ranges.push_back({toEditor[static_cast<std::size_t>(*it)], toEditor[static_cast<std::size_t>(*it + needle.size())]});
        replacements = static_cast<int>(found.size());
    }
    if (!McpEditor().ReplaceText(node->FullPath, ranges, newText))
        return McpTextResult("KIVO IDE could not open " + McpQuoted(file) + " in the editor.", true);
    // A large text is answered first and analysed after, as the editor
    // analyses a large file it opens: the call never waits on the analysis.
    if (newText.size() > kMcpAnalyseAfterChars)
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            // This runs from the event loop, after the tool has returned, so the editor is checked
            // for once more.
            if (EditorReady()) McpEditor().RefreshCodeAnalysis();
        });
    else
        McpEditor().RefreshCodeAnalysis();
    TTab after;
    McpEditor().FindTab(node->FullPath, after);
    const QStringList lines = LinesOf(after.Text);
    QStringList out;
    out << (wholeFile ? QString("Replaced all the text of %1: it now has %2 lines.").arg(relative).arg(lines.size())
                      : QString("Edited %1: %2 replacement(s).").arg(relative).arg(replacements));
    out << "Not saved: the tab is marked as modified, and the user can undo it with Ctrl+Z. build and run save it before "
           "compiling.";
    // One place is shown even when many were replaced. Nothing before the first match changed, so
    // firstLine still points at it in the new text.
    out << "" << (replacements == 1 ? "As it is now:" : "The first one, as it is now:");
    const std::int32_t first = std::max(1, firstLine - 2);
    std::int32_t last = firstLine + static_cast<std::int32_t>(newText.count('\n')) + 2;
    last = std::min({last, first + 40, static_cast<std::int32_t>(lines.size())});
    for (std::int32_t i = first; i <= last; ++i) out << Numbered(i, lines[i - 1]);
    return McpTextResult(out.join('\n'), false);
}
