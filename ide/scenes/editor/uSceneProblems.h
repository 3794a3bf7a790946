// The scene editor's problem list without its window: the validator's
// problems with the last failed Play build in front and the map-size check
// after them, the list's signature, the Problems button's caption and
// colours, and the game controls the Fix button adds.
#pragma once

#include "scenes/check/uSceneCheck.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

struct TScenePlayError {
    QString Text;  // empty: no failed Play build
    std::int32_t Element = -1;
    std::int32_t Line = 0;
};

// The size in pixels of a tile map asset; false when it cannot be read.
using TSceneMapSize = std::function<bool(std::int32_t nodeId, std::int32_t& width, std::int32_t& height)>;

namespace uSceneProblems {
void BuildProblems(TSceneDocument& document, const QStringList* otherRooms, const TScenePlayError& playError,
                   const TSceneMapSize& mapSize, TSceneProblems& problems);
// The room's name, a line feed, then each problem's kind and text and a
// line feed; "-" without a room.
QString Signature(const TSceneDocument* document, const TSceneProblems& problems);
// '' without a room, "No problems", "%d warning(s)", "%d error(s)" or both.
QString ButtonCaption(const TSceneDocument* document, const TSceneProblems& problems);
// $BBGGRR values of the button.
void ButtonColours(const TSceneProblems& problems, std::int32_t& background, std::int32_t& text);
// The FixControl names the game does not define, each once (case ignored).
QStringList MissingControls(const TSceneProblems& problems, const TSceneGame& game);
// Adds them (the default control's key of that name, else SPACE) until the
// game has no free action id; the status line's text, or '' for none.
QString AddMissingControls(TSceneGame& game, const QStringList& names);
}  // namespace uSceneProblems
