// The driver of the resource build, the paths every step shares, and the
// image and scene steps. Sprites and tile maps are in their own files, the
// music step in the music subsystem.
#include "assets/uResourceBuilder.h"
#include "shell/ProjectPaths.h"

#include "assets/uBmpWriter.h"
#include "assets/uPaletteUnifier.h"
#include "shell/uProjectManager.h"
#include "shell/JsonReader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <atomic>
#include <unistd.h>

using uOutputWin::Log;
using namespace uResourceBuilder;

namespace uResourceBuilder {
namespace {
// Held but not owned: nothing here deletes it. While it is null the scene step writes no code and
// still succeeds.
ISceneCodeGen* sceneCodeGen = nullptr;
TResourceStep musicStep;
// One flag for the whole process, atomic because the request may come from another thread than the
// build's.
std::atomic<bool> cancelRequested{false};
// The build running on this thread, for a step that waits on another thread.
thread_local const TResourceBuilder* runningBuilder = nullptr;
}
void SetSceneCodeGen(ISceneCodeGen* codeGen) { sceneCodeGen = codeGen; }
ISceneCodeGen* SceneCodeGen() { return sceneCodeGen; }
void SetMusicStep(TResourceStep step) { musicStep = std::move(step); }
void RequestCancel() { cancelRequested = true; }
// Reports a cancel without throwing, unlike CheckCancel(). On a thread that runs no build the
// pointer is null, so only the shared flag counts there.
bool BuildCancelled() { return cancelRequested || (runningBuilder && runningBuilder->IsCancelled()); }

// A dot counts only after the last separator of either kind: "art.v2/logo" becomes
// "art.v2/logo.bmp", not "art.bmp".
QString ReplaceExtension(const QString& relative, const QString& suffix) {
    const qsizetype slash = std::max(relative.lastIndexOf('\\'), relative.lastIndexOf('/'));
    const qsizetype dot = relative.lastIndexOf('.');
    return (dot > slash ? relative.left(dot) : relative) + suffix;
}
}  // namespace uResourceBuilder

namespace {
// Removes what the folder holds without following links: a link is removed
// itself, never what it points at.
bool removeContents(const QString& folder) {
    bool ok = true;
    // Hidden and system entries, broken links among them, must be listed as well, or the folder
    // would not be empty for rmdir.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QByteArray path = QFile::encodeName(entry.filePath());
        // The link test is needed because isDir() follows a link and is true for one that leads to
        // a folder.
        if (entry.isSymLink() || !entry.isDir()) {
            // With ok on the right, unlink still runs after an earlier failure: as much as
            // possible is removed and the failure is still reported.
            ok = ::unlink(path.constData()) == 0 && ok;
        } else {
            // rmdir takes only an empty folder, so it is tried after the contents are gone.
            ok = removeContents(entry.filePath()) && ::rmdir(path.constData()) == 0 && ok;
        }
    }
    return ok;
}

// Returns ARGB32, so callers can read rows as QRgb, or throws; a null image never reaches them. An
// empty path is how NodeFile() reports a file outside the project.
QImage decodeImage(const QString& path) {
    if (path.isEmpty()) throw EIdeError("Could not read an image: its path lies outside the project.");
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull()) throw EIdeError("Could not read the image " + path + ": " + reader.errorString());
    return image.convertToFormat(QImage::Format_ARGB32);
}

QString fileOf(const TProjectNode* node) { return TResourceBuilder::NodeFile(node); }

// An image's file; one whose path leads out of the project is refused by its name.
QString imageFileOf(const TProjectNode* node) {
    const QString path = fileOf(node);
    if (path.isEmpty())
        throw EIdeError("Could not read the image " + ProjectPaths::Shown(node->FilePathRelative) +
                        ": it lies outside the project folder (a link, or a path that leads out of it).");
    return path;
}
}  // namespace

// An empty result means that the path was refused, and callers test for it. Without a project
// manager or a relative path the node's full path is used unchecked.
QString TResourceBuilder::NodeFile(const TProjectNode* node) {
    if (!ProjectManager || node->FilePathRelative.isEmpty()) return node->FullPath;
    return ProjectManager->ResolveProjectPath(node->FilePathRelative);
}

QString TResourceBuilder::MissingFileText(const TProjectNode* node, const QString& missingText) {
    // Judged without following links: the name is there, its target is not inside.
    if (ProjectManager && !node->FilePathRelative.isEmpty() && NodeFile(node).isEmpty()) {
        // Stored paths may hold backslashes, which are no separators for QDir on this platform.
        QString lexical = node->FilePathRelative;
        lexical.replace('\\', '/');
        const QFileInfo there(QDir(ProjectManager->ProjectFolder).filePath(lexical));
        // exists() follows a link and is false for a broken one, so the link itself is asked for
        // too.
        if (there.isSymLink() || there.exists())
            return "      ERROR: " + ProjectPaths::Shown(lexical) +
                   " lies outside the project folder (a symbolic link leads out of it): the build reads only files "
                   "inside the project. Put the file itself in its place.";
    }
    return missingText + ProjectPaths::Shown(node->FullPath.isEmpty() ? node->FilePathRelative : node->FullPath);
}

TResourceBuilder::TResourceBuilder() = default;
TResourceBuilder::~TResourceBuilder() = default;

QString TResourceBuilder::FlashFolder() const { return flashFolder; }

bool TResourceBuilder::checkFlashFolder(QString& problem) const {
    // Build and Build/Flash are the project's own folders, not links elsewhere:
    // the clearing below them must stay inside the project.
    for (const QString& path : {projectFolder + "/Build", flashFolder}) {
        if (QFileInfo(path).isSymLink()) {
            problem = "ERROR: " + path + " is a link; the build writes only into the project's own folder.";
            return false;
        }
    }
    // The project folder was made canonical before, so any difference here means that a link still
    // lies on the way.
    if (!QDir().mkpath(flashFolder) || QFileInfo(flashFolder).canonicalFilePath() != flashFolder) {
        problem = "ERROR: Could not create base flash directory.";
        return false;
    }
    return true;
}

// Turns a project-relative name into a path below Build/Flash and creates the folders leading to
// it, but not the file. Throws EIdeError when the path would leave that folder or a folder cannot
// be made.
QString TResourceBuilder::ExportFile(const QString& relative) const {
    QString rel = relative;
    rel.replace('\\', '/');
    // Cleaning first folds inner steps upwards to the front: "Images/../../x" becomes "../x",
    // which the prefix test then catches.
    const QString clean = QDir::cleanPath(rel);
    if (clean.isEmpty() || clean == "." || clean == ".." || clean.startsWith("../") || QDir::isAbsolutePath(clean))
        throw EIdeError("The export of " + relative + " would lie outside Build/Flash.");
    const QStringList segments = clean.split('/');
    // Folder by folder, so that nothing is made behind a link that leads out.
    QString at = flashFolder;
    for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
        at += '/' + segments[i];
        const QFileInfo info(at);
        if (info.isSymLink()) {
            const QString target = info.canonicalFilePath();
            // A link that stays inside is accepted, while a broken one has an empty target and is
            // refused. The added slashes keep a sibling such as "Flash2" from passing as "Flash".
            if (target.isEmpty() || !(target + '/').startsWith(flashFolder + '/'))
                throw EIdeError("The export of " + relative + " would lie outside Build/Flash: " + at +
                                " is a link out of it.");
        }
        if (!info.exists() && !QDir().mkdir(at)) throw EIdeError("Could not create the folder " + at);
        // Asks the file system again, since info may still hold the state from before mkdir.
        if (!QFileInfo(at).isDir()) throw EIdeError("Could not create the folder " + at + ": a file has its name.");
    }
    const QString file = flashFolder + '/' + clean;
    // A link in the file's place is removed, so that writing makes a new file here instead of
    // changing the link's target.
    if (QFileInfo(file).isSymLink()) ::unlink(QFile::encodeName(file).constData());
    return file;
}

// Empties the folder but leaves the folder itself. A link or a plain file with that name is
// removed whole. A name that does not exist counts as a failure, so callers check for it first.
bool TResourceBuilder::clearFolder(const QString& name) const {
    const QString folder = flashFolder + '/' + name;
    const QFileInfo info(folder);
    if (info.isSymLink()) return ::unlink(QFile::encodeName(folder).constData()) == 0;
    if (!info.isDir()) return ::unlink(QFile::encodeName(folder).constData()) == 0;
    return removeContents(folder);
}

namespace {
// Thrown by CheckCancel() and caught in Build(). It is not an EIdeError, so handlers for that type
// let a cancel pass through.
struct TBuildCancelled {};

void completion(const QString& text, TColor colour) {
    const QString rule59(59, '=');
    Log(rule59, clFrameRule);
    Log("Resource Builder Completion: " + text, colour);
    Log(rule59, clFrameRule);
}
}  // namespace

// Two sources end a build: the shared request and this builder's own flag. Steps call it between
// pieces of work, and the exception unwinds them, so nothing after the call may be needed for
// cleanup.
void TResourceBuilder::CheckCancel() const {
    if (cancelRequested || cancelled) throw TBuildCancelled{};
}

// Build() resets the shared request but not this flag.
void TResourceBuilder::Cancel() { cancelled = true; }

// Wraps the steps so that each way out has its closing report: a cancel returns false, an
// EIdeError is reported and passed on, and a failed step has already reported itself. A request
// made before the start is dropped by the reset.
bool TResourceBuilder::Build() {
    cancelRequested = false;
    // The destructor puts the former builder back on return and on an exception alike, which also
    // keeps a build started inside another one in order.
    struct TRunning {
        explicit TRunning(const TResourceBuilder* b) : saved(runningBuilder) { runningBuilder = b; }
        ~TRunning() { runningBuilder = saved; }
        const TResourceBuilder* saved;
    } running(this);
    try {
        return buildSteps();
    } catch (const TBuildCancelled&) {
        cancelRequested = false;
        completion("CANCELLED", clWarning);
        return false;
    } catch (const EIdeError&) {
        // The report ends as for a failed step; the caller logs the error.
        completion("FAILED", clError);
        throw;
    }
}

bool TResourceBuilder::buildSteps() {
    const QString rule60(60, '=');
    Log(rule60, clFrameRule);
    Log("Resource Builder Report - [" + QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss") + "]",
        clReportTitle);
    Log(rule60, clFrameRule);
    CheckCancel();

    projectFolder = ProjectManager ? ProjectManager->ProjectFolder : QString();
    if (!projectFolder.isEmpty()) {
        const QString canonical = QFileInfo(projectFolder).canonicalFilePath();
        // Links are resolved once here because checkFlashFolder() and ExportFile() compare
        // canonical paths with folders built from this one. The cleaned absolute path serves when
        // the folder cannot be resolved.
        projectFolder = canonical.isEmpty() ? QDir::cleanPath(QFileInfo(projectFolder).absoluteFilePath()) : canonical;
    }
    flashFolder = projectFolder + "/Build/Flash";
    QString problem;
    // Tested before checkFlashFolder(), which is then skipped: with an empty project folder the
    // paths would start at the root of the file system.
    if (projectFolder.isEmpty()) problem = "ERROR: Could not create base flash directory.";
    if (!problem.isEmpty() || !checkFlashFolder(problem)) {
        Log(problem, clError);
        return false;
    }
    const QString sd = projectFolder + "/Build/sd";
    if (QFileInfo(sd).isSymLink() || !QDir().mkpath(sd)) {
        Log("ERROR: Could not create base sd directory.", clError);
        return false;
    }

    bool ok = ExportImagesStep();
    if (ok) {
        Log("", clLogInfo);
        // The steps run in this order and the first failure keeps the later ones from starting.
        ok = BuildSpritesStep() && BuildTilemapsStep() && BuildMusicStep() && BuildScenesStep();
    }
    if (ok) {
        Log("", clLogInfo);
        completion("Success", clReportTitle);
        CheckCancel();
        return true;
    }
    completion("FAILED", clError);
    return false;
}

// Opens a step: its old output folders are emptied before anything new is written. A folder that
// cannot be emptied is only logged and the step goes on; errorOnFail chooses between the wording
// of an error and a warning.
void TResourceBuilder::StartStep(const QString& title, const QStringList& folders, const QString& word,
                                 bool errorOnFail) {
    Log(title, clStepTitle);
    for (const QString& folder : folders) clearExportFolder(folder, word, errorOnFail);
    Log("  - Processing and exporting " + word + "...", clStepHeading);
    CheckCancel();
}

void TResourceBuilder::clearExportFolder(const QString& folder, const QString& word, bool errorOnFail) {
    const QString path = flashFolder + '/' + folder;
    const QFileInfo info(path);
    // The check also meets the need of clearFolder() for an existing name; a broken link counts
    // although exists() denies it.
    if (info.exists() || info.isSymLink()) {
        Log("  - Deleting existing " + word + " directory: " + path, clClearing);
        if (!clearFolder(folder)) {
            if (errorOnFail) Log("  - ERROR: Could not delete the " + word + " directory.", clError);
            else Log("  - WARNING: Could not delete the " + word + " directory.", clWarning);
        }
    }
}

// ---- images ------------------------------------------------------------------

bool TResourceBuilder::ExportImagesStep() {
    Log("[1] Preparation:", clStepHeading);
    Log("    - Initialization of image export...", clImageNote);
    const QString images = flashFolder + "/Images";
    const QFileInfo info(images);
    if (info.exists() || info.isSymLink()) {
        Log("    - Deleting existing images directory: " + images, clClearing);
        // Stricter than clearExportFolder(): a failure here ends the build.
        if (!clearFolder("Images")) {
            Log("    - ERROR: Could not delete the directory. Check file permissions.", clError);
            return false;
        }
    }
    // The colours of all unified images must be known before the first is exported, since each of
    // them is mapped to the common palette.
    TSharedPalette palette = CollectUnifiedPalette();
    ReducePalette(palette);
    // After ReducePalette() at most 256 colours are left, so this second quantizer keeps them all
    // exactly and merges nothing.
    const TColorQuantizer unified = TColorQuantizer::FromColours(palette.Colours());
    Log("    - Unified color palette to 256 colors successfully.", clImageNote);
    CheckCancel();
    Log("", clLogInfo);
    Log("[3] Image Export:", clStepHeading);
    if (ProjectManager) {
        for (const auto& root : ProjectManager->RootNodes) {
            ExportImage(root.get(), unified);
            CheckCancel();
        }
    }
    return true;
}

TSharedPalette TResourceBuilder::CollectUnifiedPalette() {
    Log("", clLogInfo);
    Log("[2] Palette Extraction and Processing:", clStepHeading);
    CheckCancel();
    TSharedPalette palette;
    if (ProjectManager)
        for (const auto& root : ProjectManager->RootNodes) CollectPaletteNode(root.get(), palette);
    return palette;
}

// Walks folders to any depth. Only images set to the unified palette add colours; the other
// options are just logged. SaveToData is not looked at, so an image that is not exported can still
// shape the palette.
void TResourceBuilder::CollectPaletteNode(TProjectNode* node, TSharedPalette& palette) {
    if (node->NodeType == pntFolder) {
        for (const auto& child : node->Children) CollectPaletteNode(child.get(), palette);
        return;
    }
    if (node->NodeType != pntImage) return;
    switch (node->PaletteOption) {
    case poKeepOriginal: Log("    - Keeping original palette for: " + node->FileName, clKeepPalette); break;
    case poOwnPalette: Log("    - Extracting unique 256-color palette from: " + node->FileName, clOwnPalette); break;
    case poUnified:
        AddImageToPalette(imageFileOf(node), palette);
        Log("    - Extracting color palette for unification from: " + node->FileName, clImageNote);
        break;
    default: break;
    }
    CheckCancel();
}

void TResourceBuilder::AddImageToPalette(const QString& imagePath, TSharedPalette& palette) {
    QImage image = decodeImage(imagePath);
    // Reducing each image first limits it to 256 colours, so one rich picture cannot flood the
    // shared palette.
    TColorQuantizer::FromImage(image).MapInPlace(image);
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) palette.Add(row[x]);
    }
}

void TResourceBuilder::ReducePalette(TSharedPalette& palette) {
    if (palette.Count() == 0) return;
    const TColorQuantizer q = TColorQuantizer::FromColours(palette.Colours());
    // Must be a copy: Colours() refers to the list that Clear() empties on the next line.
    const std::vector<QRgb> before = palette.Colours();
    palette.Clear();
    // Several colours can map to the same one, and Add() drops the repeats. What remains is in the
    // order of first appearance.
    for (QRgb c : before) palette.Add(q.Nearest(c));
}

void TResourceBuilder::ExportImage(TProjectNode* node, const TColorQuantizer& unified) {
    if (node->NodeType == pntFolder) {
        for (const auto& child : node->Children) ExportImage(child.get(), unified);
        return;
    }
    if (node->NodeType != pntImage) return;
    if (!node->SaveToData) {
        Log("    - Skipping image (SaveToData is false): " + node->FileName, clPassedOver);
        return;
    }
    QImage image = decodeImage(imageFileOf(node));
    // An image that keeps its original palette matches neither branch and is written with its
    // decoded colours.
    if (node->PaletteOption == poOwnPalette) TColorQuantizer::FromImage(image).MapInPlace(image);
    else if (node->PaletteOption == poUnified) unified.MapInPlace(image);
    const QString relative = ReplaceExtension(node->FilePathRelative, ".bmp");
    uBmpWriter::SaveBmp(image, ExportFile(relative));
    Log("    - Exported image to /flash/" + ProjectPaths::Shown(relative), clResult);
}

bool TResourceBuilder::BuildMusicStep() {
    // Without the music subsystem the project's music is not part of the build.
    return !musicStep || musicStep(*this);
}

// ---- scenes ------------------------------------------------------------------

bool TResourceBuilder::BuildScenesStep() {
    Log("  - Building scenes...", clReportTitle);
    CheckCancel();
    std::int32_t count = 0;
    QString error;
    if (ISceneCodeGen* codeGen = SceneCodeGen()) {
        // A false result ends the step, and with it the build; the count is used only after
        // success.
        if (!codeGen->BuildScenes(count, error)) return false;
    } else {
        Log("    - Scene code generation is not part of this build; no scene code was written.", clPassedOver);
    }
    if (count == 0) Log("    - No scenes to generate.", clPassedOver);
    else Log(QString("    - %1 scene(s) generated").arg(count), clItem);
    return true;
}

// Loads a node's JSON document into doc, which is usable only when the result is Read. A missing
// file or a root that is no object is logged and gives Failed, and an empty file gives Skipped.
// Unreadable files and invalid JSON throw EIdeError instead.
TResourceBuilder::DocumentRead TResourceBuilder::readDocument(TProjectNode* node, const QString& missingText,
                                                              const QString& emptyText, const QString& notObjectText,
                                                              const JsonReader::TKind& kind, JsonMembers::Json& doc) {
    const QString path = NodeFile(node);
    const QFileInfo docInfo(path);
    // The empty path of a refused file is handled together with a missing one; MissingFileText()
    // tells the two apart in the log.
    if (path.isEmpty() || !docInfo.isFile()) {
        Log(MissingFileText(node, missingText), clError);
        return DocumentRead::Failed;
    }
    // Checked before parsing, because no bytes at all are not valid JSON and would end in an
    // exception instead of a warning.
    if (docInfo.size() == 0) {
        Log(emptyText, clWarning);
        return DocumentRead::Skipped;
    }
    QString reason;
    const auto bytes = JsonReader::TryReadFile(path, kind, &reason);
    if (!bytes) throw EIdeError("Could not read " + ProjectPaths::Shown(path) + ": " + reason);
    try {
        doc = JsonReader::Parse<JsonMembers::Json>(*bytes, kind);
    } catch (const EIdeError& e) {
        // The parser's message is wrapped so that the log names the document it came from.
        throw EIdeError("Invalid JSON in " + ProjectPaths::Shown(node->FilePathRelative) + ": " + e.Message);
    }
    if (!doc.is_object()) {
        Log(notObjectText, clError);
        return DocumentRead::Failed;
    }
    return DocumentRead::Read;
}
