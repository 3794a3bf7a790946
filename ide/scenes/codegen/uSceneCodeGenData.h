// Data mode: a room encoded as a record of the rooms table, and the small
// queries the scene build shares with it (tile map modes, the collision
// source, the sprites every room places).
#pragma once

#include "scenes/catalogue/uSceneComponents.h"
#include "scenes/model/uSceneTypes.h"
#include "scenes/codegen/uSceneWorldWriter.h"

#include <QStringList>
#include <vector>

namespace uSceneCodeGen {
// The name a room is found by in the table: its scene file's name without
// the extension (the scene's own name only when it has no file).
QString RoomIndexName(const TSceneDocument& scene);

// Adds a data-mode key once. Keys that carry a function name or code compare
// exactly, as the language does; the others ignore letter case.
void AddDataKey(QStringList& keys, const QString& key);
// The same into keys when there are keys to collect.
void AddDataKey(QStringList* keys, const QString& key);
// Bit k set: body field k differs from its default and goes in the table
// (the object's own value, or the constant a behaviour's init code gives it).
std::int32_t BodyFieldMask(const TSceneDocument& scene, const TSceneElement& element);
const QStringList& BodyFieldNames();
// Whether "$spr.FIELD = LITERAL" sets a body field the table carries.
bool IsBodyFieldLiteral(const QString& field, const QString& literal);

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
// The scan without its dry run: what the layers, rules and actions use. A
// caller that encodes the room with keys anyway needs no dry run.
void CollectDataSceneKeys(const TSceneDocument& scene, QStringList& features);
void CollectDataActionKeys(const TSceneDocument& scene, const TSceneEvent& rule, QStringList& features);
void AddScrollKey(const TSceneLayer& layer, QStringList& features);

bool ReadTileMapMode(std::int32_t nodeId, bool& hasTiles, bool& hasCellValues, QString& reason);
bool IsMappedTileLayer(const TSceneLayer& layer);
// The collision file ('' without a collision map) and, when it collides by
// tile number, the collision layer's place among the mapped tile layers.
void CollisionSource(const TSceneDocument& scene, QString& path, std::int32_t& layer);

// The room's entities in table order: visible sprites and images of the
// object layers that are not Decor.
std::vector<const TSceneElement*> RoomEntities(const TSceneDocument& scene);
// The collider flag and, when set, its box as four signed words.
void PutCollider(TSceneWorldWriter& writer, const TSceneElement& element);
// The values of the body fields the mask names, in bit order.
void PutBodyFieldValues(TSceneWorldWriter& writer, const TSceneDocument& scene, const TSceneElement& element);

// Object programs as data: behaviours, templates and state machines. Each
// writer returns '' or the first reason it cannot; a writer error already
// held becomes the reason at the end.
int BehaviourNumber(const QString& id);
int BehaviourFieldIndex(const TSceneComponentDef& def, const QString& name);
// One "$spr.field = value" line, trimmed; false for a line of another shape.
bool SpriteFieldLine(const QString& line, QString& field, QString& value);
// The "$spr.field = $key" lines of a behaviour's init code, each as
// "field=key"; a line that gives a body field a constant is left to the body
// fields. False for any other line.
bool SpriteFieldAssignments(const QString& text, QStringList& list);
// Without a sprite, the behaviours that need one are left out, as a room file
// leaves them out.
QString WriteBehaviours(TSceneWorldWriter& writer, const TSceneDocument& scene, const TSceneElement& element,
                        QStringList* keys, bool hasSprite = true);
// The objects of the room without a sprite (markers, shapes, hidden sprites)
// that carry a behaviour needing none, such as a spawner on a marker.
std::vector<const TSceneElement*> SpritelessOwners(const TSceneDocument& scene);
QString WriteTemplate(TSceneWorldWriter& writer, const TSceneDocument& scene, const TSceneElement& element,
                      std::int32_t machineIndex, QStringList* keys);
QString WriteStateMachine(TSceneWorldWriter& writer, const TSceneDocument& scene, const TSceneElement& element,
                          const QStringList& roomBehaviours, QStringList* keys);
// '' when the room's object programs go into the table.
QString CheckObjectsAsData(const TSceneDocument& scene);
// Sections 10 to 12 of a room record (templates, the entities' behaviours
// and machines, the machines), empty when CheckObjectsAsData refuses them.
void WriteObjectPrograms(TSceneWorldWriter& writer, const TSceneDocument& scene, QStringList& messages,
                         QStringList* keys);

void CollectRoomSprites(const TSceneDocument& scene, QStringList& list);
void IntersectRoomSprites(const TSceneDocument& scene, QStringList& common, std::int32_t& rooms);
void FinishCommonSprites(QStringList& list, std::int32_t rooms);
}  // namespace uSceneCodeGen
