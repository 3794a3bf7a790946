// The assets strip along the bottom of the Scene Editor: the project's
// sprites, images, tile maps and music as tiles, with a kind filter and a
// name search. A press picks the asset the Place tool puts down, a drag
// drops it onto the canvas, a double click assigns or places it.
#pragma once

#include "scenes/editor/uScenePalette.h"

#include <QWidget>
#include <functional>

class TFormSceneEditor;
class QComboBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QScrollArea;
class QToolButton;

class TScenePaletteBox;

class TScenePaletteStrip : public QWidget {
public:
    TScenePaletteStrip(TFormSceneEditor& form, QWidget* holder);
    void Rebuild();
    void Layout();
    void Fold();
    // The strip's head, which a folded strip keeps.
    static constexpr int HeadHeight = 26;
    bool IsFolded() const;
    // The height the strip has when unfolded: the one the user chose, which
    // a low window squeezes but does not forget.
    int UnfoldedHeight() const;
    // The settings' height, kept as the unfolded one, and folding.
    void Restore(int unfoldedHeight, bool folded);
    // The drag bar's height, within the settings' range.
    void SetUnfoldedHeight(int height);
    // Below its chosen height while the room would keep less than CanvasRoom
    // pixels, down to Least.
    static constexpr int Full = 150, Least = 96, CanvasRoom = 300;
    void GiveWay();
    // The double-click action of one entry.
    void Activate(int index);
    const std::vector<TScenePaletteEntry>& Entries() const { return entries; }
    const uScenePalette::TPaletteLayout& Grid() const { return grid; }

    QToolButton* btAssetsFold = nullptr;
    QComboBox* cbPaletteFilter = nullptr;
    QLineEdit* edPaletteSearch = nullptr;
    QLabel* lblPaletteCount = nullptr;
    QScrollArea* sbPalette = nullptr;
    TScenePaletteBox* pbPalette = nullptr;
    // Runs the drag of a tile; tests put their own in place of the platform's.
    std::function<void(QMimeData*)> StartDrag;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TScenePaletteBox;
    TFormSceneEditor& form;
    QWidget* holder;
    QWidget* bar = nullptr;  // spAssets, above the strip
    std::vector<TScenePaletteEntry> entries;
    uScenePalette::TPaletteLayout grid;
    mutable int wanted = Full;
    int squeezed = -1;  // the height GiveWay last set
};

class TScenePaletteBox : public QWidget {
public:
    TScenePaletteBox(TScenePaletteStrip& strip, QWidget* parent);
    int HoverIndex() const { return hover; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TScenePaletteStrip& strip;
    int hover = -1, pressIndex = -1;
    QPoint pressPoint;
};
