// The name a game control shows for a pressed key (Qt key codes).
#pragma once

#include <QString>

namespace uSceneKeys {
// TAB, ENTER, SHIFT, CTRL, ALT, ESC, SPACE, the arrows, digits and letters;
// empty for every other key.
QString KeyName(int qtKey);
}  // namespace uSceneKeys
