// The INSTANCE section's size, angle and frame boxes, the physics block with
// its switches and collider lines, and the shape row with its colour swatch.
#include "scenes/model/uSceneColor.h"
#include "scenes/editor/uSceneObjectEdits.h"
#include "scenes/editor/uSceneObjectFields.h"
#include "scenes/widgets/uSceneEditor.h"
#include "scenes/widgets/uSceneInspector.h"
#include "scenes/widgets/uSceneInspectorRows.h"
#include "scenes/widgets/uSceneToggleLook.h"
#include "shell/uPrompts.h"

#include <QComboBox>
#include <cmath>

using namespace uSceneInspectorRows;

namespace {
// A name's position here is the index of its box in edObjNumbers: buildPhysicsBlock creates box i
// with NumberNames[i], while its rows pick the boxes through the son constants. The order has to
// follow those constants, or a box would carry another one's name. The loop there counts to ten,
// the length of this list.
constexpr const char* NumberNames[] = {"edObjMass",   "edObjFriction",   "edObjElasticity", "edObjGravityScale",
                                       "edObjDamping", "edObjAngDamping", "edObjVelX",       "edObjVelY",
                                       "edObjSpin",    "edObjAngVel"};

// Rounds an angle for a box that holds whole numbers. The finite test is needed because clamping
// leaves a NaN as it is and rounding one gives no usable number; infinity therefore reads as 0
// too, not as the maximum. Inside the range halves round away from zero, so 44.5 becomes 45, and
// -10 becomes 0.
int wholeAngle(double angle) {
    return std::isfinite(angle) ? static_cast<int>(std::lround(std::clamp(angle, 0.0, double(SceneAngleMax)))) : 0;
}

// The switch's look, greyed while its row does not apply to the object.
void switchLook(QToolButton* button, bool on) {
    SetToggleLook(button, on);
    // The grey is appended to the sheet already on the button, where a later colour declaration
    // wins over an earlier one. It depends on isEnabled, so the caller has to set the enabled
    // state first.
    if (!button->isEnabled()) button->setStyleSheet(button->styleSheet() + " color: #7A8090;");
}

void showSwatch(QToolButton* swatch, std::int32_t bbggrr) {
    swatch->setStyleSheet(QString("background-color: %1; border: 1px solid #5A6070;").arg(SceneColor(bbggrr).name()));
}
}  // namespace

// The switch starts in its off look and gets its real state from refreshObjectFields. The click
// handler keeps which by value, and toggleObjectSwitch casts it back to TSceneObjectSwitch. Clicks
// arriving while editor.Updating is set are dropped.
QToolButton* TSceneInspector::objectSwitch(const char* name, const QString& caption, const QString& hint, int which) {
    QToolButton* b = Button(name, caption);
    b->setToolTip(hint);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);  // fills its row like the boxes
    SetToggleLook(b, false);
    connect(b, &QToolButton::clicked, this, [this, which] {
        if (!editor.Updating) toggleObjectSwitch(which);
    });
    return b;
}

void TSceneInspector::buildObjectFields(QVBoxLayout* body) {
    edObjW = Spin("edObjW", SceneSizeMin, SceneSizeMax);
    edObjH = Spin("edObjH", SceneSizeMin, SceneSizeMax);
    lblObSize = Row(body, "Size (px)", {edObjW, edObjH});
    // This call has to come before the wiring below, because it creates edObjAngle and edObjFrame.
    // Its place also puts the block between the size and shape rows.
    buildPhysicsBlock(body);

    cbShapeKind = new QComboBox;
    cbShapeKind->setObjectName("cbShapeKind");
    cbShapeKind->addItems({"Rect", "Ellipse", "Line"});
    shShapeColor = Button("shShapeColor", "");
    shShapeColor->setFixedSize(28, 22);
    shShapeColor->setToolTip("The colour of the shape; click to choose another");
    btShapeFilled = objectSwitch("btShapeFilled", "Filled", "Fill the shape instead of drawing its outline",
                                 sosFilled);
    btZoneShow = objectSwitch("btZoneShow", "Show in game", "Draw the zone in the game, in its colour",
                              sosShowInGame);
    lblObShape = Row(body, "Shape", {cbShapeKind, shShapeColor});
    Buttons(body, {btShapeFilled, btZoneShow});

    wireSpin(edObjW, [this] { commitObjSize(); });
    wireSpin(edObjH, [this] { commitObjSize(); });
    wireSpin(edObjAngle, [this] { commitObjAngle(); });
    wireSpin(edObjFrame, [this] { commitObjFrame(); });
    // The activated signal reports a choice by the user, not a setCurrentIndex call, so refilling
    // the combo does not come back here as an edit.
    connect(cbShapeKind, &QComboBox::activated, this, [this] {
        if (!editor.Updating) commitShapeKind();
    });
    connect(shShapeColor, &QToolButton::clicked, this, [this] {
        if (!editor.Updating) pickShapeColour();
    });
}

void TSceneInspector::buildPhysicsBlock(QVBoxLayout* body) {
    pnPhysics = new QWidget;
    pnPhysics->setObjectName("pnPhysics");
    auto* block = new QVBoxLayout(pnPhysics);
    block->setContentsMargins(0, 0, 0, 0);
    body->addWidget(pnPhysics);
    edObjAngle = Spin("edObjAngle", 0, SceneAngleMax);
    edObjFrame = Spin("edObjFrame", 0, SceneFrameMax);
    Row(block, "Angle / Frame", {edObjAngle, edObjFrame});
    btFlipX = objectSwitch("btFlipX", "Flip X", "Mirror the picture left to right", sosFlipX);
    btFlipY = objectSwitch("btFlipY", "Flip Y", "Mirror the picture top to bottom", sosFlipY);
    Row(block, "Flip", {btFlipX, btFlipY});
    cbObjBody = new QComboBox;
    cbObjBody->setObjectName("cbObjBody");
    cbObjBody->addItems({"Visual", "Dynamic", "Static", "Kinematic"});
    Row(block, "Body", {cbObjBody});
    btObjRotates = objectSwitch("btObjRotates", "Fixed rotation", "The body never turns, whatever hits it", sosRotates);
    btObjBullet = objectSwitch("btObjBullet", "Continuous collision",
                               "For fast bodies: never passes through a thin wall between two steps", sosBullet);
    btObjKeep = objectSwitch("btObjKeep", "Keep in room", "The object cannot leave the room", sosKeep);
    Buttons(block, {btObjRotates, btObjKeep});
    Buttons(block, {btObjBullet});
    for (int i = 0; i < 10; ++i) edObjNumbers[i] = Edit(NumberNames[i]);
    Row(block, "Mass", {edObjNumbers[sonMass]});
    Row(block, "Friction, bounce", {edObjNumbers[sonFriction], edObjNumbers[sonElasticity]});
    Row(block, "Gravity scale", {edObjNumbers[sonGravityScale]});
    Row(block, "Damping", {edObjNumbers[sonDamping], edObjNumbers[sonAngularDamping]});
    Row(block, "Start velocity", {edObjNumbers[sonVX], edObjNumbers[sonVY]});
    Row(block, "Spin, turn", {edObjNumbers[sonSpin], edObjNumbers[sonAngularVel]});
    edObjGroup = Edit("edObjGroup");
    edObjPasses = Edit("edObjPasses");
    Row(block, "Group, passes", {edObjGroup, edObjPasses});
    btObjColFromSprite = Button("btObjColFromSprite", "Use the sprite's");
    btObjColFromSprite->setToolTip("Forget the object's own box and take the collider of its sprite");
    QSizePolicy keep(QSizePolicy::Expanding, QSizePolicy::Fixed);
    keep.setRetainSizeWhenHidden(true);  // the row keeps its height either way
    btObjColFromSprite->setSizePolicy(keep);
    btObjColFromSprite->hide();
    Row(block, "Collider", {btObjColFromSprite});
    lblObColInfo = new QLabel("-");
    lblObColInfo->setObjectName("lblObColInfo");
    block->addWidget(lblObColInfo);
    // Two lines kept whatever the text: a height that follows the wrapping
    // would move the rows below the block with the order of layout passes.
    lblObColSrc = Note("lblObColSrc");
    // With a line spacing of 15 this is 2 * 15 + 2 = 32 pixels.
    lblObColSrc->setFixedHeight(2 * lblObColSrc->fontMetrics().lineSpacing() + 2);
    lblObColSrc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    block->addWidget(lblObColSrc);
    connect(btObjColFromSprite, &QToolButton::clicked, this, [this] {
        if (!editor.Updating) colliderFromSprite();
    });
}

// Fills the controls from e, or with neutral values when e is null: size 1 by 1, angle and frame
// 0, the first shape kind and a grey swatch. Enabled states follow the values, and the switch
// looks follow the enabled states.
void TSceneInspector::refreshObjectFields(const TSceneElement* e, int count) {
    const TSceneDocument* doc = objectTab ? &objectTab->Document : nullptr;
    // The size is remembered as shown, not as stored: w 0 and h 24 give 1 by 24. commitObjSize
    // hands it to SetObjectSize beside the box values, so it has to match what the boxes were
    // filled with.
    objectSizeShown = e ? QSize(std::max(1, e->w), std::max(1, e->h)) : QSize(1, 1);
    Fill(edObjW, objectSizeShown.width());
    Fill(edObjH, objectSizeShown.height());
    Fill(edObjAngle, e ? wholeAngle(e->angle) : 0);
    Fill(edObjFrame, e ? e->frame : 0);
    // The combo has entries 0 to 2, so a kind of 7 shows as Line and -1 as Rect; an index outside
    // the list would leave the combo without a choice.
    cbShapeKind->setCurrentIndex(e ? std::clamp(e->shapeKind, 0, 2) : 0);
    showSwatch(shShapeColor, e ? e->shapeColor : 0x808080);
    const std::pair<QToolButton*, TSceneObjectSwitch> switches[] = {
        {btFlipX, sosFlipX}, {btFlipY, sosFlipY},   {btObjRotates, sosRotates},     {btObjBullet, sosBullet},
        {btObjKeep, sosKeep}, {btShapeFilled, sosFilled}, {btZoneShow, sosShowInGame}};
    const TSceneObjectEnabled on = e && doc ? ObjectEnabledRows(*doc, *e, count) : TSceneObjectEnabled{};
    for (QWidget* w : {static_cast<QWidget*>(edObjW), static_cast<QWidget*>(edObjH), static_cast<QWidget*>(lblObSize)})
        w->setEnabled(on.Size);
    edObjFrame->setEnabled(on.Frame);
    btFlipX->setEnabled(on.Flip);
    btFlipY->setEnabled(on.Flip);
    btObjRotates->setEnabled(on.Dynamic);
    btObjBullet->setEnabled(on.Dynamic);
    btObjKeep->setEnabled(on.Spin);
    cbShapeKind->setEnabled(on.ShapeKind);
    shShapeColor->setEnabled(on.ShapeColour);
    btShapeFilled->setEnabled(on.ShapeColour);
    lblObShape->setEnabled(on.ShapeLabel);
    btZoneShow->setVisible(on.ZoneShow);
    // This loop has to follow the setEnabled calls, because switchLook greys a button by its
    // enabled state. Run earlier, it would use the state left by the previous object. Without an
    // object each switch gets its off look.
    for (const auto& [button, which] : switches) switchLook(button, e && ObjectSwitchOn(*e, which));
    btObjCodeEdit->setEnabled(on.Code && count == 1);
    // Without an object the physics rows stay, as the form has them.
    ShowPhysicsBlock(!e || on.PhysicsBlock);
    // An element that IsDecorElement accepts is not showable even when its physics block is on
    // view. The null tests come first because that call dereferences both pointers.
    ShowColliderInfo(e, e && doc && on.PhysicsBlock && !IsDecorElement(*doc, *e));
}

void TSceneInspector::ShowColliderInfo(const TSceneElement* e, bool showable) {
    btObjColFromSprite->hide();
    lblObColSrc->show();
    const TSceneColliderLines lines =
        ObjectColliderLines(objectTab ? &objectTab->Document : nullptr, e, showable, editor.Assets);
    lblObColInfo->setText(lines.Info);
    lblObColSrc->setText(lines.Source);
    lblObColSrc->setVisible(lines.ShowSource);
    btObjColFromSprite->setVisible(lines.ShowFromSprite);
}

// Both size boxes commit through here, so width and height go together. A null tab or a refused
// edit ends the commit. After a success the size is read back from the element, so the next commit
// starts from what the document holds rather than from what was typed.
void TSceneInspector::commitObjSize() {
    TSceneTab* tab = tabOf(objectTab);
    if (!tab || !SetObjectSize(tab->Document, editor.History, tab->History, objectId, objectSizeShown.width(),
                               objectSizeShown.height(), edObjW->value(), edObjH->value()))
        return;
    if (const TSceneElement* e = tab->Document.FindElement(objectId)) objectSizeShown = QSize(e->w, e->h);
    edited(*tab, {}, false);
}

void TSceneInspector::commitObjAngle() {
    TSceneTab* tab = tabOf(objectTab);
    if (tab && SetObjectAngle(tab->Document, editor.History, tab->History, objectId, edObjAngle->value()))
        edited(*tab, {}, false);
}

void TSceneInspector::commitObjFrame() {
    TSceneTab* tab = tabOf(objectTab);
    const TSceneElement* e = tab ? tab->Document.FindElement(objectId) : nullptr;
    if (!e) return;
    int shown = 0;
    // SetObjectFrame reports the frame to display through shown. The box is corrected even when
    // nothing was applied, while edited runs only for an applied change.
    const bool applied = SetObjectFrame(tab->Document, editor.History, tab->History, objectId, edObjFrame->value(),
                                        editor.Assets.SpriteFrameCount(e->resourceNodeID), shown);
    if (shown != edObjFrame->value()) {
        // Past the last frame: the box shows the frame kept.
        const bool was = editor.Updating;
        // Updating marks this write as not coming from the user. Its earlier value is put back
        // instead of false, so a caller that had already raised it keeps its guard.
        editor.Updating = true;
        Fill(edObjFrame, shown);
        editor.Updating = was;
    }
    if (applied) edited(*tab, {}, false);
}

void TSceneInspector::commitShapeKind() {
    TSceneTab* tab = tabOf(objectTab);
    if (tab && SetObjectShapeKind({tab->Document, editor.History, tab->History}, objectId, cbShapeKind->currentIndex()))
        edited(*tab, {}, false);
}

void TSceneInspector::pickShapeColour() {
    // The tab pointer and the id are copied because objectTab and objectId can be refilled while
    // the dialog is open. Afterwards asked serves only as a key for tabOf, and neither it nor e is
    // dereferenced again, since both may be gone.
    const TSceneTab* asked = tabOf(objectTab);
    const std::int32_t id = objectId;
    const TSceneElement* e = asked ? asked->Document.FindElement(id) : nullptr;
    if (!e) return;
    QColor colour = SceneColor(e->shapeColor);
    if (!uPrompts::GetColor("Shape colour", colour) || !colour.isValid()) return;
    // The dialog ran the event loop: look the room and the object up again.
    TSceneTab* tab = tabOf(asked);
    if (!tab || !tab->Document.FindElement(id)) return;
    if (SetObjectShapeColour({tab->Document, editor.History, tab->History}, id, SceneColorValue(colour))) {
        // The swatch is set directly, as this path does not refill the section.
        showSwatch(shShapeColor, SceneColorValue(colour));
        edited(*tab, {}, false);
    }
}

void TSceneInspector::toggleObjectSwitch(int which) {
    TSceneTab* tab = tabOf(objectTab);
    if (tab && ToggleObjectSwitch({tab->Document, editor.History, tab->History}, objectId,
                                  static_cast<TSceneObjectSwitch>(which))) {
        edited(*tab, {}, false);
        RefreshObject();  // the rows a switch enables follow it
    }
}

void TSceneInspector::colliderFromSprite() {
    TSceneTab* tab = tabOf(objectTab);
    if (!tab) return;
    // This takes objectIds, the whole set the section was filled for, where the other commits here
    // change objectId alone. The tab's current selection is not consulted.
    TSceneSelection filled;
    filled.Ids = objectIds;
    if (ColliderFromSprite({tab->Document, editor.History, tab->History}, filled)) {
        edited(*tab, {}, false);
        RefreshObject();
    }
}
