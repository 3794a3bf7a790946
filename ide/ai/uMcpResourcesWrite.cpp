/*
 * Checks the arguments of resource tools and reads, creates and overwrites the files behind them.
 * Argument helpers report failure through a message and a false or empty result, so a caller can
 * pass the text on. A new resource has its name checked first; CreateResourceFile then reserves
 * the file on disk, lets a caller-supplied writer fill it and adds it to the project. An existing
 * resource goes through WriteResourceFile with the same kind of writer. Both paths run the writer
 * through RunWriter, which turns standard exceptions and a forced failure text into an ordinary
 * error.
 */
#include "ai/uMcpFileChanges.h"
#include "ai/uMcpResources.h"
#include "ai/uMcpFileTools.h"

#include "music/MusicText.h"
#include "scenes/editor/uSceneAssets.h"
#include "shell/uAssetEditorServices.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// While this holds text, RunWriter fails with it and does not call the writer, so the failure
// paths can be exercised without a real disk error.
QString McpResourceWriteFailure;

// Accepts 1 to 64 characters: an ASCII letter first, then ASCII letters, digits or underscores.
// "Level_2" passes and "2Level" does not. Dots and slashes are refused too, so an accepted name is
// a single path component without an extension.
bool IsNewSceneName(const QString& name) {
    if (name.isEmpty() || name.size() > 64) return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (!(letter || (i > 0 && (digit || c == '_')))) return false;
    }
    return true;
}

// Counts the nodes whose name matches with or without its extension, ignoring case. A node counts
// once even if both forms match. The test dot > 0 keeps a name such as ".bmp" whole instead of
// reducing it to an empty base.
int CountNamedResources(const QString& text, std::uint32_t kinds) {
    std::vector<TProjectNode*> nodes;
    CollectNodes(kinds, nodes);
    int count = 0;
    for (TProjectNode* node : nodes) {
        const qsizetype dot = node->Name.lastIndexOf('.');
        const QString base = dot > 0 ? node->Name.left(dot) : node->Name;
        if (text.compare(base, Qt::CaseInsensitive) == 0 || text.compare(node->Name, Qt::CaseInsensitive) == 0)
            ++count;
    }
    return count;
}

TProjectNode* FindOrNewResource(const QString& text, std::uint32_t kinds, const QString& noun, bool& isNew,
                                QString& message) {
    isNew = false;
    if (TProjectNode* node = FindResource(text, kinds, noun, message)) return node;
    // A failed lookup alone does not make the name new: it may have failed because several
    // resources share it. isNew therefore also needs no node found under the text and no resource
    // of these kinds with that name. The message from FindResource stays set in either case.
    isNew = !McpFindNode(text) && CountNamedResources(text, kinds) == 0;
    return nullptr;
}

// Reduces what the caller typed to a bare name, or returns an empty string if the rest is not a
// valid one. With folder "Images" and extension ".bmp", "images\Hero.BMP" becomes
// "images/Hero.BMP", then "Hero.BMP", then "Hero". Another folder or extension leaves a slash or
// dot behind, which IsNewSceneName refuses.
QString NewResourceName(const QString& text, const QString& folder, const QString& extension) {
    QString rest = MusicText::TrimText(text);
    rest.replace('\\', '/');
    if (rest.startsWith(folder + "/", Qt::CaseInsensitive)) rest.remove(0, folder.size() + 1);
    if (rest.endsWith(extension, Qt::CaseInsensitive) && rest.lastIndexOf('.') == rest.size() - extension.size())
        rest.chop(extension.size());
    return IsNewSceneName(rest) ? rest : QString();
}

// The allowed string needs a comma before and after each name, as in ",name,width,", or its first
// and last names would not match. The comparison is case-sensitive. An empty result means no
// objection, which is also the answer for arguments that are not an object.
QString CheckArgumentNames(const McpJson& arguments, const QString& allowed, const QString& list) {
    if (!arguments.is_object()) return {};
    for (auto it = arguments.begin(); it != arguments.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        if (!allowed.contains("," + key + ",", Qt::CaseSensitive))
            return "\"" + key + "\" is not an argument of this tool. They are: " + list + ".";
    }
    return {};
}

namespace {
// An explicit JSON null counts as an argument that was left out. The pointer refers into the
// caller's JSON and lasts only as long as that does.
const McpJson* Given(const McpJson& arguments, const char* key) {
    if (!arguments.is_object()) return nullptr;
    auto it = arguments.find(key);
    return it == arguments.end() || it->is_null() ? nullptr : &*it;
}
}  // namespace

// An absent argument succeeds with given false and value 0, so callers must look at given to tell
// it from a real 0. A number with no fraction passes even when written as 3.0, while 3.5 and the
// string "3" fail.
bool OptionalWholeArg(const McpJson& arguments, const char* key, int minimum, int maximum, int& value, bool& given,
                      QString& message) {
    value = 0;
    given = false;
    message.clear();
    const McpJson* v = Given(arguments, key);
    if (!v) return true;
    given = true;
    // The range is checked on the double, so 1e20 never reaches a conversion.
    const double d = v->is_number() ? v->get<double>() : std::nan("");
    if (!v->is_number() || !std::isfinite(d) || d != std::floor(d) || d < minimum || d > maximum) {
        message = QString::asprintf("%s must be a whole number between %d and %d.", key, minimum, maximum);
        return false;
    }
    // The value is whole and lies between two ints here, so the conversion is exact.
    value = static_cast<int>(d);
    return true;
}

// Follows the same contract as OptionalWholeArg. There is no conversion from other types: 1 and
// "true" are both refused.
bool OptionalBoolArg(const McpJson& arguments, const char* key, bool& value, bool& given, QString& message) {
    value = false;
    given = false;
    message.clear();
    const McpJson* v = Given(arguments, key);
    if (!v) return true;
    given = true;
    if (!v->is_boolean()) {
        message = QString(key) + " must be true or false.";
        return false;
    }
    value = v->get<bool>();
    return true;
}

bool IsWholePath(const QString& path) { return path.startsWith('/'); }

// Reads at most maxBytes. A file over the limit returns false with tooLarge set, size filled in
// and an empty message, so the caller must word that case itself; the other failures carry a
// message.
bool ReadUserFile(const QString& path, std::int64_t maxBytes, QByteArray& bytes, bool& tooLarge, std::int64_t& size,
                  QString& message) {
    bytes.clear();
    tooLarge = false;
    size = 0;
    message = "There is no file " + path + ".";
    // Non-blocking, so a FIFO or a terminal never holds the IDE; the kind is
    // checked on the descriptor, after the links are resolved.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // Zeroed so that a failed fstat leaves st_mode at 0, which keeps the "There is no file"
    // message instead of claiming the wrong kind of file.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (st.st_mode != 0 && !S_ISREG(st.st_mode))
            message = path + " is not a regular file (it is a device, a folder or a pipe): give the path of a file.";
        ::close(fd);
        return false;
    }
    size = st.st_size;
    // Tested before the buffer is resized, so a huge file costs no memory.
    if (size > maxBytes) {
        ::close(fd);
        tooLarge = true;
        message.clear();
        return false;
    }
    bytes.resize(static_cast<qsizetype>(size));
    std::int64_t done = 0;
    // One read may return fewer bytes than asked for, so reading goes on from done. A signal that
    // interrupts the call just repeats it.
    while (done < size) {
        const ssize_t n = ::read(fd, bytes.data() + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // The error text is taken before close, which may change errno.
            message = "KIVO IDE could not read " + path + ": " + QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            bytes.clear();
            return false;
        }
        if (n == 0) break;  // shorter than it was a moment ago
        done += n;
    }
    ::close(fd);
    // The buffer was sized from fstat; if the file shrank since, this cuts off the part that was
    // never filled. Bytes added after fstat are not read.
    bytes.truncate(static_cast<qsizetype>(done));
    message.clear();
    return true;
}

QString ProjectWindowRefusal() { return McpExplorer() ? QString() : QString("The Project window of KIVO IDE is not ready."); }

// The returned editor still belongs to its document kind, so callers must not delete it. Null
// means an unknown kind or one without an editor.
IDocumentEditor* DocumentEditorOf(std::int32_t nodeType) {
    const TDocumentKind* kind = FindDocumentKind(nodeType);
    return kind && kind->Editor ? kind->Editor.get() : nullptr;
}

// Call this after the file's contents change. The assets of the current call may be absent, but
// the scene editor service is told in either case.
void ResourceFileChanged(TProjectNode* node) {
    if (TSceneAssets* assets = McpCallAssets()) assets->Forget(node->ID);
    Service<ISceneEditorService>().ForgetAsset(node);
}

namespace {

struct TKindRow {
    const char* folder;
    const char* extension;
    const char* noun;
    TProjectNode* (TProjectManager::*add)(const QString&, std::int32_t);
};

const TKindRow& KindRow(TNewResourceKind kind) {
    // The kind's numeric value is the index, so the rows must keep the order of the enumerators,
    // and a new kind needs its row at the matching place.
    static const TKindRow rows[] = {{"Images", ".bmp", "an image", &TProjectManager::AddImageFile},
                                    {"Sprites", ".spr", "a sprite", &TProjectManager::AddSpriteFile},
                                    {"Music", ".kms", "a music", &TProjectManager::AddMusicFile}};
    return rows[static_cast<int>(kind)];
}

// A writer may report failure by returning false with an error or by throwing a std::exception;
// both come out as false with text. Exceptions of other types pass through.
bool RunWriter(const TResourceWriter& writer, const QString& fullPath, QString& error) {
    if (!McpResourceWriteFailure.isEmpty()) {
        error = McpResourceWriteFailure;
        return false;
    }
    try {
        return writer(fullPath, error);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
}

}  // namespace

// Expects baseName without an extension and already checked, for instance by NewResourceName.
// Returns the new project node, or null with a message. fullPath is filled in as soon as the
// folder is found, so it can be set even when the call fails.
TProjectNode* CreateResourceFile(TNewResourceKind kind, const QString& baseName, const TResourceWriter& writer,
                                 QString& fullPath, QString& message) {
    const TKindRow& row = KindRow(kind);
    const QString folderName = row.folder;
    const QString fileName = baseName + row.extension;
    message.clear();
    TProjectNode* folder = ProjectManager->FindFolderByName(folderName);
    if (!folder) {
        message = "This project has no " + folderName + " folder.";
        return nullptr;
    }
    fullPath = QDir::cleanPath(ProjectManager->ProjectFolder + "/" + folder->FilePathRelative + "/" + fileName);
    const QString taken = "The " + folderName + " folder already has a file called " + fileName + " that is not " +
                          row.noun + " of the project. Choose another name.";
    // The project and the disk are both asked, since either can know a name the other lacks.
    // exists() follows links and is false for a dangling one, hence the separate isSymLink test.
    if (TProjectManager::FolderHasFile(fileName, folder) || QFileInfo(fullPath).exists() ||
        QFileInfo(fullPath).isSymLink()) {
        message = taken;
        return nullptr;
    }
    QDir().mkpath(QFileInfo(fullPath).path());
    {
        // Ours exclusively: a file that appeared since the check stays untouched.
        QFile empty(fullPath);
        // NewOnly makes the open fail if the file exists. The block closes the handle before the
        // writer opens the same path.
        if (!empty.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            message = QFileInfo(fullPath).exists() || QFileInfo(fullPath).isSymLink()
                          ? taken
                          : "KIVO IDE could not write " + fullPath + ": " + empty.errorString();
            return nullptr;
        }
    }
    QString error;
    if (!RunWriter(writer, fullPath, error)) {
        // Removes the reserved file with whatever the writer left in it, so the same name can be
        // used again.
        QFile::remove(fullPath);
        message = "KIVO IDE could not write " + fullPath + ": " + error;
        return nullptr;
    }
    TProjectNode* node = (ProjectManager->*row.add)(fullPath, folder->ID);
    if (!node) message = "KIVO IDE wrote " + fullPath + " but could not add it to the project.";
    return node;
}

// Replaces the contents of a file that is already in the project. Unlike CreateResourceFile it
// deletes nothing on failure, because the file was there before the call.
bool WriteResourceFile(TProjectNode* node, const TResourceWriter& writer, QString& message) {
    message.clear();
    // A link out of the project is never written through.
    if (!McpNodeInsideProject(node)) {
        message = McpOutsideProjectText(McpNodePath(node));
        return false;
    }
    QString error;
    if (!RunWriter(writer, node->FullPath, error)) {
        message = "KIVO IDE could not write " + node->FullPath + ": " + error;
        return false;
    }
    return true;
}
