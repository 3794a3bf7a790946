// The starting content of a new tracker music file: four templates by index,
// each with its name and description. The dialog that picks one is the
// music editor's (widgets).
#pragma once

#include <QString>

namespace uMusicTemplates {
constexpr int EmptyTemplate = 0;
constexpr int TemplateCount = 4;
// The tracker music JSON of the template (CR LF line ends); an index without
// a template of its own gives the empty song.
QString MusicTemplateText(int index);
// Empty for an index without a template.
QString MusicTemplateName(int index);
QString MusicTemplateDescription(int index);
}  // namespace uMusicTemplates
