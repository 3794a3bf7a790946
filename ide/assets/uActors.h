// The actors of a project: sprites that carry the same actor label are the
// poses of one actor, and Code/Actors.gen.kvo declares for each a structure
// with one field per pose, a function that loads every pose and, when the
// project's code calls it, one that makes another instance sharing the
// frames. Problems never stop a build: the actor or pose is left out with a
// warning, in the file and in the log.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class TProjectNode;

struct TActorSprite {
    std::int32_t NodeID = -1;
    QString RelativePath;  // of the .spr file, "\" between segments
    QString Actor;         // as stored in the file
    QString Pose;
};
using TActorSpriteArray = std::vector<TActorSprite>;

struct TActorPose {
    QString Name;
    bool Explicit = false;  // the sprite has a pose label
    std::int32_t NodeID = -1;
    QString RelativePath;
    QString Problem;
};
using TActorPoseArray = std::vector<TActorPose>;

struct TActorGroup {
    QString Name;
    QString Problem;
    TActorPoseArray Poses;
};
using TActorGroupArray = std::vector<TActorGroup>;

namespace uActors {
inline constexpr const char* FileName = "Actors.gen.kvo";

// Ordering with ASCII letters folded, every other code unit exact.
int CompareAsciiCase(const QString& a, const QString& b);

// Empty message when the trimmed name can be a generated identifier.
bool ValidateName(const QString& name, QString& message);
QString DerivePoseName(const QString& actorLabel, const QString& spritePath);
void BuildActorGroups(TActorGroupArray& groups, TActorSpriteArray sprites);
// usedNames null: every Copy function is written.
void BuildActorsText(QString& text, const TActorGroupArray& groups, QStringList& declaredNames,
                     QStringList& warnings, const QStringList* usedNames);
void CheckClashes(const QStringList& declaredNames, QStringList& warnings);
bool FindPose(const TActorGroupArray& groups, std::int32_t nodeId, const QString& path, int& groupIndex,
              int& poseIndex);
void FillActorNames(const TActorGroupArray& groups, QStringList& list);

// status: 0 nothing to do, 1 text unchanged (file not touched), 2 written.
bool WriteActorsFile(int& status, TProjectNode*& newNode, QStringList& warnings, QString& errorText);
// The build's step and the sprite save's follow-up: writes, logs.
void GenerateActors(bool verbose);
}  // namespace uActors
