// Rooms built in a test and their records decoded with the test's reader.
#pragma once

#include "RoomsTableReader.h"

#include "scenes/codegen/uSceneCodeGenData.h"
#include "scenes/model/uSceneTypes.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

using TScenePairs = std::vector<std::pair<QString, QString>>;

// A rule (or "start") with its values and actions, appended to the room.
inline TSceneEvent& AddSceneRule(TSceneDocument& scene, const QString& kind, const TScenePairs& values,
                                 const std::vector<std::pair<QString, TScenePairs>>& actions) {
    auto e = std::make_unique<TSceneEvent>();
    e->kind = kind;
    for (const auto& [k, v] : values) e->values.Add(k, v);
    for (const auto& [actionKind, actionValues] : actions) {
        auto a = std::make_unique<TSceneAction>();
        a->kind = actionKind;
        for (const auto& [k, v] : actionValues) a->values.Add(k, v);
        e->actions.push_back(std::move(a));
    }
    scene.events.push_back(std::move(e));
    return *scene.events.back();
}

// The room's record as the reader's lines; the record must be written
// without an error and read to its end.
inline QStringList DecodedRecord(const TSceneDocument& scene, QStringList& messages, QStringList& keys) {
    TSceneWorldWriter w;
    w.PutHead();
    messages.clear();
    keys.clear();
    EXPECT_TRUE(uSceneCodeGen::WriteRoomRecord(w, scene, messages, &keys, {})) << w.FirstError().toStdString();
    TTableReader r{w.SaveTo(1, w.Position())};
    r.Pos = 13;
    const QStringList lines = DecodeRoom(r);
    EXPECT_EQ(r.Pos, r.Value24(5));
    return lines;
}
