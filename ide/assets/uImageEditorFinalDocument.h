// One picture open in the image editor: its pixels, the settings the canvas
// reads, the modified flag and a history of whole-image snapshots. The
// document writes no file; the editor window does.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>

// One history step: the whole picture before an action.
struct TImageEditorFinalHistoryItem {
    QImage Image;
    QString Name;
};

class TImageEditorFinalDocument {
public:
    // The history keeps every step, but never more than this many bytes of
    // snapshots for one picture: the oldest steps go first.
    static constexpr std::int64_t MaxHistoryBytes = 1LL << 30;

    TImageEditorFinalDocument();

    const QImage& Image() const { return image; }
    // Direct pixel access for the tools; they call MarkModified after.
    QImage& EditImage() { return image; }
    // Replaces the picture without a history step (the canvas's stamping).
    void SetImage(const QImage& picture);

    QString FileName;
    bool Modified() const { return modified; }
    double Zoom() const { return zoom; }
    std::uint32_t ForegroundColor() const { return foreground; }
    std::uint32_t BackgroundColor() const { return background; }
    std::int32_t BrushSize() const { return brushSize; }
    bool FilledShapes() const { return filledShapes; }
    bool ShowGrid() const { return showGrid; }
    std::int32_t TileSize() const { return tileSize; }

    void SetModified(bool flag);
    void SetZoom(double z);
    void SetBrushSize(std::int32_t n);
    void SetTileSize(std::int32_t n);
    void SetForegroundColor(std::uint32_t c);
    void SetBackgroundColor(std::uint32_t c);
    void SetFilledShapes(bool flag);
    void SetShowGrid(bool flag);

    void MarkModified();
    void NewImage(int width, int height, std::uint32_t colour);
    // False when the file does not exist; raises EIdeError when it does not
    // decode ("Could not open the image."), leaving the document as it was.
    bool LoadFromFile(const QString& path);
    // Takes a decoded picture as a fresh document from path.
    void LoadFromImage(const QImage& picture, const QString& path);

    void PushHistory(const QString& actionName);
    bool CanUndo() const { return !undoStack.empty(); }
    bool CanRedo() const { return !redoStack.empty(); }
    void Undo();
    void Redo();
    void ClearHistory();
    int UndoCount() const { return int(undoStack.size()); }
    int RedoCount() const { return int(redoStack.size()); }
    const TImageEditorFinalHistoryItem& LastUndo() const { return undoStack.back(); }
    std::int64_t HistoryBytes() const { return historyBytes; }

    void ResizeCanvas(int width, int height, std::uint32_t fillColour);
    void RotateLeft();
    void RotateRight();
    void FlipHorizontal();
    void FlipVertical();
    void Grayscale();
    void Invert();

    std::function<void()> OnChange, OnBeforeHistory, OnBeforeUndoRedo;

private:
    void changed() const {
        if (OnChange) OnChange();
    }
    void apply(const QString& name, const std::function<void()>& edit);
    void append(std::deque<TImageEditorFinalHistoryItem>& stack, QString name);
    void trimHistory();

    QImage image;
    bool modified = false;
    double zoom = 1.0;
    std::uint32_t foreground = 0x000000, background = 0xFFFFFF;
    std::int32_t brushSize = 1, tileSize = 0;
    bool filledShapes = false, showGrid = true;
    std::deque<TImageEditorFinalHistoryItem> undoStack, redoStack;
    std::int64_t historyBytes = 0;
};

// 0x00BBGGRR as an opaque pixel, and back (alpha dropped).
QRgb TColorToRgb(std::uint32_t colour);
std::uint32_t RgbToTColor(QRgb pixel);
