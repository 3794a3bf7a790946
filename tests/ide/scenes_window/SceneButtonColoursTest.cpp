// The flat buttons' look by their pixels: the background as set, a lighter
// shade under the mouse and a darker one pressed, or the fixed pair for a
// grey one.
#include "SceneWindowSupport.h"

#include "scenes/editor/uSceneDialogHelpers.h"
#include "scenes/widgets/uSceneButtonColours.h"

#include <QToolButton>

using namespace SceneDialogHelpers;

TEST(SceneButtonColours, SetButtonColoursPaintsNormalHoverAndPressed) {
    SetButtonColours(nullptr, Qt::blue, Qt::white);  // nothing for a missing button
    // A blue one gets shades of itself, a grey one the fixed pair.
    for (const QColor& background : {QColor(26, 99, 166), QColor(58, 64, 78)}) {
        const QRgb hover = HoverColour(background).rgb(), pressed = PressedColour(background).rgb();
        QToolButton button;
        button.setText("Go");
        button.resize(60, 24);
        SetButtonColours(&button, background, Qt::white);
        EXPECT_EQ(ButtonBackground(&button), background.rgb());
        button.setAttribute(Qt::WA_UnderMouse, true);
        EXPECT_EQ(ButtonBackground(&button), hover);
        button.setAttribute(Qt::WA_UnderMouse, false);
        button.setDown(true);
        EXPECT_EQ(ButtonBackground(&button), pressed);
    }
}
