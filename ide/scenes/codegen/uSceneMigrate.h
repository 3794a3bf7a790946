// The game's one list of controls, built from the controls old rooms kept
// each for themselves, every conflict explained in a message.
#pragma once

#include "scenes/model/uSceneTypes.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace uSceneCodeGen {
// Each room by its node name, in project order.
using TLegacyRooms = std::vector<std::pair<QString, const TSceneDocument*>>;
void MergeLegacyControls(TSceneGame& game, const TLegacyRooms& rooms, QStringList& messages);
// "key SPACE, ESP32 GPIO 4": the key, then each pin in use.
QString DescribeControl(const TSceneControl& control);
}  // namespace uSceneCodeGen
