#include "assets/uActors.h"

#include "assets/uSpriteCatalog.h"
#include "assets/uSpriteDoc.h"
#include "language/uProjectCodeScan.h"
#include "shell/IdeServices.h"
#include "shell/ProjectPaths.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/uSceneModelService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {
constexpr TColor clActorsError = 0x3030FF;    // RGB 255, 48, 48
constexpr TColor clActorsWritten = 0x14B1FF;  // RGB 255, 177, 20
constexpr TColor clActorsWarning = 0xB3DEF5;  // RGB 245, 222, 179

char16_t foldAscii(char16_t c) { return c >= 'A' && c <= 'Z' ? char16_t(c + ('a' - 'A')) : c; }

bool isAsciiLetter(QChar c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isIdentChar(QChar c) { return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

QString lowerAscii(QString s) {
    for (QChar& c : s) c = QChar(foldAscii(c.unicode()));
    return s;
}

bool startsWithAsciiCase(const QString& text, const QString& prefix) {
    return text.size() >= prefix.size() && uActors::CompareAsciiCase(text.left(prefix.size()), prefix) == 0;
}

// The file name of a stored path, with its extension.
QString storedFileName(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf('\\'), path.lastIndexOf('/'));
    return path.mid(cut + 1);
}

// A path as generated code quotes it: "/" between segments, quotes escaped.
QString codePath(const QString& relative) {
    QString p = relative;
    p.replace('\\', '/');
    p.replace('"', "\\\"");
    return p;
}

// A label or path quoted in a comment stays on that comment's line.
QString commentSafe(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\r') out += "\\r";
        else if (u == '\n') out += "\\n";
        else if (u == '\t') out += "\\t";
        else if (u < 0x20 || u == 0x7F || u == 0x85 || u == 0x2028 || u == 0x2029) {
            out += QString("\\x%1").arg(unsigned(u), u > 0xFF ? 4 : 2, 16, QChar('0'));
        } else {
            out += c;
        }
    }
    return out;
}

// Stable sorts with ASCII letters folded, ties by exact comparison.
bool lessAsciiThenExact(const QString& a, const QString& b) {
    const int c = uActors::CompareAsciiCase(a, b);
    return c != 0 ? c < 0 : a.toUtf8() < b.toUtf8();
}
}  // namespace

namespace uActors {
int CompareAsciiCase(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = foldAscii(a[i].unicode()), y = foldAscii(b[i].unicode());
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool ValidateName(const QString& name, QString& message) {
    const QString n = TrimLabel(name);
    message.clear();
    if (n.isEmpty()) {
        message = "The name is empty.";
    } else if (!isAsciiLetter(n[0]) && n[0] != '_') {
        message = "\"" + n + "\" has to start with a letter.";
    } else if (!std::all_of(n.begin(), n.end(), isIdentChar)) {
        message = "\"" + n + "\" can only have letters, digits and \"_\".";
    } else if (Service<ISceneModelService>().IsReservedWord(n)) {
        message = "\"" + n + "\" is a reserved word of the KIVO language.";
    } else if (n.size() > MaxGeneratedNameLength) {
        message = QString("\"%1...\" is longer than %2 characters.").arg(n.left(24)).arg(MaxGeneratedNameLength);
    }
    return message.isEmpty();
}

QString DerivePoseName(const QString& actorLabel, const QString& spritePath) {
    QString base = storedFileName(spritePath);
    const qsizetype dot = base.lastIndexOf('.');
    if (dot > 0) base.truncate(dot);
    QString result = base;
    const QString actor = TrimLabel(actorLabel);
    if (!actor.isEmpty() && startsWithAsciiCase(result, actor)) result.remove(0, actor.size());
    qsizetype skip = 0;
    while (skip < result.size() && (result[skip] == ' ' || result[skip] == '-' || result[skip] == '_')) ++skip;
    result.remove(0, skip);
    if (result.isEmpty()) result = base;
    result = lowerAscii(result);
    for (QChar& c : result) {
        if (!((c >= '0' && c <= '9') || c == '_' || (c >= 'a' && c <= 'z'))) c = '_';
    }
    if (!result.isEmpty() && result[0] >= '0' && result[0] <= '9') result.prepend('p');
    return result;
}

void BuildActorGroups(TActorGroupArray& groups, TActorSpriteArray sprites) {
    groups.clear();
    std::stable_sort(sprites.begin(), sprites.end(), [](const TActorSprite& a, const TActorSprite& b) {
        return lessAsciiThenExact(a.RelativePath, b.RelativePath);
    });
    for (const TActorSprite& sprite : sprites) {
        const QString label = TrimLabel(sprite.Actor);
        if (label.isEmpty()) continue;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const TActorGroup& g) { return CompareAsciiCase(g.Name, label) == 0; });
        if (group == groups.end()) {
            TActorGroup g;
            g.Name = label;
            ValidateName(label, g.Problem);
            groups.push_back(std::move(g));
            group = groups.end() - 1;
        } else if (group->Name != label && group->Problem.isEmpty()) {
            group->Problem = "Written as \"" + group->Name + "\" and as \"" + label + "\": use one spelling.";
        }
        TActorPose pose;
        const QString typed = TrimLabel(sprite.Pose);
        pose.Explicit = !typed.isEmpty();
        pose.Name = pose.Explicit ? typed : DerivePoseName(label, sprite.RelativePath);
        pose.NodeID = sprite.NodeID;
        pose.RelativePath = sprite.RelativePath;
        if (!ValidateName(pose.Name, pose.Problem)) {
            // the message is the problem
        } else if (auto earlier = std::find_if(group->Poses.begin(), group->Poses.end(),
                                               [&](const TActorPose& p) { return CompareAsciiCase(p.Name, pose.Name) == 0; });
                   earlier != group->Poses.end()) {
            pose.Problem = "Pose \"" + pose.Name + "\" is already " + storedFileName(earlier->RelativePath) +
                           " in this actor.";
        }
        group->Poses.push_back(std::move(pose));
    }
    for (TActorGroup& g : groups) {
        std::stable_sort(g.Poses.begin(), g.Poses.end(), [](const TActorPose& a, const TActorPose& b) {
            return CompareAsciiCase(a.Name, b.Name) < 0;
        });
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const TActorGroup& a, const TActorGroup& b) { return lessAsciiThenExact(a.Name, b.Name); });
}

void BuildActorsText(QString& text, const TActorGroupArray& groups, QStringList& declaredNames,
                     QStringList& warnings, const QStringList* usedNames) {
    QStringList body;
    QStringList generated;  // N, NLoad and NCopy of every actor written so far
    QString firstType, firstPose;
    auto warn = [&](const QString& warning) {
        body << "// " + commentSafe(warning);
        warnings << warning;
    };
    for (const TActorGroup& g : groups) {
        const QString name = TrimLabel(g.Name);
        const QString type = "Actor" + name;
        QString message;
        if (!ValidateName(g.Name, message)) {
            body << QString();
            warn("Actor \"" + g.Name + "\" is left out. " + message);
            continue;
        }
        if (generated.contains(type) || generated.contains(type + "Load") || generated.contains(type + "Copy")) {
            body << QString();
            warn("Actor \"" + g.Name + "\" is left out. Its generated names would clash with those of another actor.");
            continue;
        }
        body << QString();
        if (!g.Problem.isEmpty()) warn(g.Name + ": " + g.Problem);
        std::vector<const TActorPose*> kept;
        for (const TActorPose& p : g.Poses) {
            if (p.Problem.isEmpty()) {
                kept.push_back(&p);
            } else {
                warn(g.Name + ": " + codePath(p.RelativePath) + " is left out. " + p.Problem);
            }
        }
        if (kept.empty()) {
            warn("Actor \"" + g.Name + "\" is left out. It has no pose that can be generated.");
            continue;
        }
        QStringList names, loads, copies;
        for (const TActorPose* p : kept) {
            names << p->Name;
            loads << "Sprite.load(\"" + codePath(p->RelativePath) + "\")";
            copies << "Sprite.new(src." + p->Name + ")";
        }
        body << "// ---- " + g.Name + ": " + names.join(", ") + " ----";
        body << "struct " + type;
        for (const QString& n : names) body << "    var " + n + " = nil";
        body << "end" << QString();
        body << "func " + type + "Load()" << "    return " + type + "(" + loads.join(", ") + ")" << "end" << QString();
        if (!usedNames || usedNames->contains(type + "Copy")) {
            body << "func " + type + "Copy(src)" << "    return " + type + "(" + copies.join(", ") + ")" << "end";
            declaredNames << type + "Copy";
        } else {
            body << "// " + type + "Copy(src) is not written: nothing in the project's code uses it.";
        }
        declaredNames << type << type + "Load";
        generated << type << type + "Load" << type + "Copy";
        if (firstType.isEmpty()) {
            firstType = type;
            firstPose = names.first();
        }
    }
    const QString rule = "// =============================================================================";
    QStringList lines;
    lines << rule << "//  Actors.gen.kvo - the actors of this project, generated by the KIVO IDE." << "//"
          << "//  GENERATED FROM the \"actor\" and \"pose\" labels of the sprites (Sprite editor,"
          << "//  ACTOR section). DO NOT EDIT BY HAND: saving a sprite or building rewrites"
          << "//  this file, so any change made here is lost.";
    if (!firstType.isEmpty()) {
        lines << "//" << "//  How to use it from the game code:" << "//" << "//      import \"Actors.gen.kvo\"" << "//"
              << "//      var a = " + firstType + "Load()      // every pose, loaded once"
              << "//      var b = " + firstType + "Copy(a)     // another one, sharing the frames"
              << "//      a." + firstPose + ".x = 100      // each pose is a sprite" << "//"
              << "//  The Copy function of an actor is written only when the project's code"
              << "//  uses it: on the board every function takes RAM, called or not. Write the"
              << "//  call in the game code and the next build adds the function here.";
    }
    lines << rule;
    if (!firstType.isEmpty()) {
        lines << QString() << "use Sprite";
    } else if (groups.empty()) {
        lines << QString() << "// No sprite has an actor label right now, so there is nothing to load.";
    }
    lines << body;
    text = lines.join("\r\n") + "\r\n";
}

void CheckClashes(const QStringList& declaredNames, QStringList& warnings) {
    if (!ProjectManager || declaredNames.isEmpty()) return;
    std::vector<const TProjectNode*> stack;
    for (auto it = ProjectManager->RootNodes.rbegin(); it != ProjectManager->RootNodes.rend(); ++it) {
        stack.push_back(it->get());
    }
    auto readWord = [](const QString& line, qsizetype& i) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const qsizetype start = i;
        while (i < line.size() && isIdentChar(line[i])) ++i;
        return line.mid(start, i - start);
    };
    while (!stack.empty()) {
        const TProjectNode* node = stack.back();
        stack.pop_back();
        for (auto it = node->Children.rbegin(); it != node->Children.rend(); ++it) stack.push_back(it->get());
        if (node->NodeType != pntCode || CompareAsciiCase(node->FileName, FileName) == 0) continue;
        if (node->FullPath.isEmpty()) continue;
        QFile file(node->FullPath);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        for (int n = 0; n < lines.size(); ++n) {
            QString line = lines[n];
            if (line.endsWith('\r')) line.chop(1);
            qsizetype i = 0;
            const QString word = readWord(line, i);
            if (word != "func" && word != "struct") continue;
            const QString name = readWord(line, i);
            if (name.isEmpty() || !declaredNames.contains(name)) continue;
            QString shown = node->FilePathRelative;
            shown.replace('\\', '/');
            warnings << QString("\"%1\" is also defined in %2 (line %3): the game will not compile while both exist. "
                                "Rename the actor or that %4.")
                            .arg(name, shown, QString::number(n + 1), word);
        }
    }
}

bool FindPose(const TActorGroupArray& groups, std::int32_t nodeId, const QString& path, int& groupIndex,
              int& poseIndex) {
    groupIndex = poseIndex = -1;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (std::size_t p = 0; p < groups[g].Poses.size(); ++p) {
            const TActorPose& pose = groups[g].Poses[p];
            if (nodeId >= 0 ? pose.NodeID == nodeId : CompareAsciiCase(pose.RelativePath, path) == 0) {
                groupIndex = static_cast<int>(g);
                poseIndex = static_cast<int>(p);
                return true;
            }
        }
    }
    return false;
}

void FillActorNames(const TActorGroupArray& groups, QStringList& list) {
    list.clear();
    for (const TActorGroup& g : groups) list << g.Name;
}

bool WriteActorsFile(int& status, TProjectNode*& newNode, QStringList& warnings, QString& errorText) {
    status = 0;
    newNode = nullptr;
    errorText.clear();
    if (!ProjectManager || ProjectManager->ProjectFolder.isEmpty()) return true;
    TActorGroupArray groups;
    SpriteCatalog::GetActorGroups(groups);
    const QString stored = QString("Code\\") + FileName;
    // Written only inside the project: a Code folder that leads out is refused.
    const QString path = ProjectPaths::ResolveInside(ProjectManager->ProjectFolder, stored);
    const QString shownPath = QDir(ProjectManager->ProjectFolder).filePath(QString("Code/") + FileName);
    const bool exists = !path.isEmpty() && QFileInfo(path).isFile();
    if (groups.empty() && !exists && !QFileInfo::exists(shownPath)) return true;
    QStringList usedNames;
    ProjectCodeScan::CollectAffixedIdentifiers(ProjectManager, "Actor", "Copy", FileName, usedNames);
    QString text;
    QStringList declared;
    BuildActorsText(text, groups, declared, warnings, &usedNames);
    CheckClashes(declared, warnings);
    const QByteArray bytes = text.toUtf8();
    if (path.isEmpty()) {
        errorText = "Could not write " + shownPath + ": the folder leads outside the project";
        return false;
    }
    if (exists) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll() == bytes) status = 1;
    }
    if (status == 0) {
        QString error;
        if (!Service<ISceneModelService>().SaveTextAtomic(path, bytes, error)) {
            errorText = "Could not write " + shownPath + ": " + error;
            return false;
        }
        status = 2;
    }
    if (!ProjectManager->FindNodeByRelativePath(stored)) {
        TProjectNode* code = ProjectManager->FindFolderByName("Code");
        if (code && code->NodeType == pntFolder) {
            try {
                newNode = ProjectManager->AddCodeFile(path, code->ID);
            } catch (const EIdeError& e) {
                warnings << QString("Code\\") + FileName + " was written but not added to the project: " + e.Message;
            }
        }
    }
    return true;
}

void GenerateActors(bool verbose) {
    int status = 0;
    TProjectNode* newNode = nullptr;
    QStringList warnings;
    QString error;
    if (!WriteActorsFile(status, newNode, warnings, error)) {
        uOutputWin::Log("Actors: " + error, clActorsError);
        return;
    }
    // A new node reaches the explorer through the project's listeners.
    if (status == 2) uOutputWin::Log(QString("Actors: generated Code\\") + FileName, clActorsWritten);
    if (verbose || status == 2) {
        for (const QString& w : warnings) uOutputWin::Log("Actors: " + commentSafe(w), clActorsWarning);
    }
}
}  // namespace uActors
