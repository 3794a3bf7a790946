// Data mode: a room encoded as a record of the rooms table, and the small
// queries the scene build shares with it (tile map modes, the collision
// source, the sprites every room places).
#pragma once

#include "scenes/uSceneTypes.h"
#include "scenes/uSceneWorldWriter.h"

#include <QStringList>

namespace uSceneCodeGen {
// The name a room is found by in the table: its scene file's name without
// the extension (the scene's own name only when it has no file).
QString RoomIndexName(const TSceneDocument& scene);

// Adds a data-mode key once. Keys that carry a function name or code compare
// exactly, as the language does; the others ignore letter case.
void AddDataKey(QStringList& keys, const QString& key);
// Bit k set: body field k differs from its default and goes in the table.
std::int32_t BodyFieldMask(const TSceneElement& element);
const QStringList& BodyFieldNames();

// Encodes the room after the writer's current end. Messages name what is
// left out; keys (when given) name the loader pieces the record needs.
// True when the writer holds no error afterwards.
bool WriteRoomRecord(TSceneWorldWriter& writer, const TSceneDocument& scene, QStringList& messages,
                     QStringList* keys, const QStringList& commonSprites);

// Rules and actions as data. WriteAction checks one action and, with write
// set and nothing wrong, writes its record; it gives the reason it cannot.
int RuleKindCode(const QString& kind);
int ActionKindCode(const QString& kind);
void WriteVariableValue(TSceneWorldWriter& writer, const TSceneVariable& variable, const QString& text);
QString WriteAction(TSceneWorldWriter& writer, const TSceneDocument& scene, const TSceneAction& action, bool write);
void WriteStartActions(TSceneWorldWriter& writer, const TSceneDocument& scene, QStringList& messages);
void WriteRules(TSceneWorldWriter& writer, const TSceneDocument& scene, QStringList& messages, QStringList* keys);

// The "@data" keys one room needs: a dry run of the encoder, then what the
// layers, rules and actions use. Never fails.
void CollectDataFeatures(const TSceneDocument& scene, QStringList& features);
void CollectDataActionKeys(const TSceneDocument& scene, const TSceneEvent& rule, QStringList& features);
void AddScrollKey(const TSceneLayer& layer, QStringList& features);

bool ReadTileMapMode(std::int32_t nodeId, bool& hasTiles, bool& hasCellValues, QString& reason);
bool IsMappedTileLayer(const TSceneLayer& layer);
// The collision file ('' without a collision map) and, when it collides by
// tile number, the collision layer's place among the mapped tile layers.
void CollisionSource(const TSceneDocument& scene, QString& path, std::int32_t& layer);

void CollectRoomSprites(const TSceneDocument& scene, QStringList& list);
void IntersectRoomSprites(const TSceneDocument& scene, QStringList& common, std::int32_t& rooms);
void FinishCommonSprites(QStringList& list, std::int32_t rooms);
}  // namespace uSceneCodeGen
