// The starting content of a new tracker music file. Until the template dialog
// comes with the music editor, only the empty song is offered.
#pragma once

#include <QString>

namespace uMusicTemplates {
constexpr int EmptyTemplate = 0;
// The tracker music JSON of the template (CR LF line ends); an index without
// a template of its own gives the empty song.
QString MusicTemplateText(int index);
}  // namespace uMusicTemplates
