/*
 * Turns a key code into a control's name, with a switch for the named keys and a range test for
 * digits and letters.
 */
#include "scenes/editor/uSceneKeys.h"

#include <Qt>

namespace uSceneKeys {
QString KeyName(int key) {
    switch (key) {
    case Qt::Key_Tab: return "TAB";
    case Qt::Key_Return:
    case Qt::Key_Enter: return "ENTER";
    case Qt::Key_Shift: return "SHIFT";
    case Qt::Key_Control: return "CTRL";
    case Qt::Key_Alt: return "ALT";
    case Qt::Key_Escape: return "ESC";
    case Qt::Key_Space: return "SPACE";
    case Qt::Key_Left: return "LEFT";
    case Qt::Key_Up: return "UP";
    case Qt::Key_Right: return "RIGHT";
    case Qt::Key_Down: return "DOWN";
    default: break;
    }
    // Qt's codes for these keys equal their ASCII codes, so Key_A (65) gives "A", a capital with
    // or without Shift.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) return QString(QChar(key));
    return {};
}
}  // namespace uSceneKeys
