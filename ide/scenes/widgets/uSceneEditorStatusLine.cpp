// The status line's read-out of the current room.
#include "scenes/editor/uSceneToolbarText.h"
#include "scenes/widgets/uSceneEditor.h"

#include <QLabel>

// A message written less than a few seconds ago stays: the operations that
// report something ("Layer "%s" moved.") refresh every panel right after.
void TFormSceneEditor::RefreshStatusLine() {
    if (!lblStatus) return;
    const TSceneDocument* doc = CurrentTab ? &CurrentTab->Document : nullptr;
    const QString text =
        SceneStatusReadOut(doc, CurrentTab ? CurrentTab->Selection.SelectionCount() : 0, doc ? doc->editorZoom : 1.0);
    const bool keepMessage = StatusIsFresh();
    ownReadout = text;
    if (!keepMessage) setStatusInternal(text);
    if (lblZoom) lblZoom->setText(SceneZoomLabel(doc ? doc->editorZoom : 1.0));
}
