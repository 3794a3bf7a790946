/*
 * Keeps one picture, its view settings and two stacks of whole-image snapshots, and reports
 * changes through OnChange. Whole-picture edits go through apply, which takes a snapshot before
 * the edit runs; Undo and Redo put the current picture on the opposite stack and bring back the
 * last snapshot of their own. EditImage takes no snapshot, so a step for direct drawing needs
 * PushHistory before the first pixel changes. historyBytes has to follow each snapshot added or
 * removed, since trimHistory relies on it.
 */
#include "assets/uImageEditorFinalDocument.h"

#include "shell/IdeServices.h"

#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cmath>

// Red is the low byte: 0x000080FF gives red 255, green 128, blue 0.
QRgb TColorToRgb(std::uint32_t c) { return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

std::uint32_t RgbToTColor(QRgb p) { return std::uint32_t(qRed(p)) | std::uint32_t(qGreen(p)) << 8 | std::uint32_t(qBlue(p)) << 16; }

namespace {
std::int64_t bytesOf(const QImage& img) { return std::int64_t(img.sizeInBytes()); }
}  // namespace

TImageEditorFinalDocument::TImageEditorFinalDocument() : image(1, 1, QImage::Format_ARGB32) {
    image.fill(TColorToRgb(0xFFFFFF));
}

void TImageEditorFinalDocument::SetImage(const QImage& picture) {
    // Keeps the picture in ARGB32, which the row loops below rely on when they read pixels as
    // QRgb. The modified flag stays as it is and OnChange is not called.
    image = picture.convertToFormat(QImage::Format_ARGB32);
}

void TImageEditorFinalDocument::SetModified(bool flag) {
    if (modified == flag) return;
    modified = flag;
    changed();
}

void TImageEditorFinalDocument::SetZoom(double z) {
    // Limited before the comparison, so asking for 50 when the zoom is already 32 causes no
    // OnChange.
    z = std::clamp(z, 0.25, 32.0);
    if (std::abs(z - zoom) < 0.0001) return;
    zoom = z;
    changed();
}

void TImageEditorFinalDocument::SetBrushSize(std::int32_t n) {
    n = std::clamp(n, 1, 64);
    if (n == brushSize) return;
    brushSize = n;
    changed();
}

void TImageEditorFinalDocument::SetTileSize(std::int32_t n) {
    n = std::max(n, 0);
    if (n == tileSize) return;
    tileSize = n;
    changed();
}

void TImageEditorFinalDocument::SetForegroundColor(std::uint32_t c) {
    if (c == foreground) return;
    foreground = c;
    changed();
}

void TImageEditorFinalDocument::SetBackgroundColor(std::uint32_t c) {
    if (c == background) return;
    background = c;
    changed();
}

void TImageEditorFinalDocument::SetFilledShapes(bool flag) {
    if (flag == filledShapes) return;
    filledShapes = flag;
    changed();
}

void TImageEditorFinalDocument::SetShowGrid(bool flag) {
    if (flag == showGrid) return;
    showGrid = flag;
    changed();
}

void TImageEditorFinalDocument::MarkModified() {
    modified = true;
    changed();
}

void TImageEditorFinalDocument::NewImage(int width, int height, std::uint32_t colour) {
    QImage fresh(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32);
    if (fresh.isNull()) throw EIdeError("Not enough memory for the picture.");
    fresh.fill(TColorToRgb(colour));
    image = std::move(fresh);
    FileName.clear();
    modified = false;
    ClearHistory();
    changed();
}

bool TImageEditorFinalDocument::LoadFromFile(const QString& path) {
    if (!QFileInfo::exists(path)) return false;
    QImageReader reader(path);
    const QImage picture = reader.read();
    if (picture.isNull()) throw EIdeError("Could not open the image.");
    LoadFromImage(picture, path);
    return true;
}

void TImageEditorFinalDocument::LoadFromImage(const QImage& picture, const QString& path) {
    image = picture.convertToFormat(QImage::Format_ARGB32);
    FileName = path;
    modified = false;
    // Snapshots of the previous picture must go, or Undo would bring it back under the new file
    // name.
    ClearHistory();
    changed();
}

void TImageEditorFinalDocument::append(std::deque<TImageEditorFinalHistoryItem>& stack, QString name) {
    // Copying a QImage only shares its pixels; the next write to image detaches it and leaves the
    // snapshot as it was.
    stack.push_back({image, std::move(name)});
    historyBytes += bytesOf(image);
    trimHistory();
}

// Drops the oldest snapshots, undo first, until the history fits; the step
// just taken always stays.
void TImageEditorFinalDocument::trimHistory() {
    // At 4096x4096 a snapshot takes 64 MiB, so 16 fit into the 1 GiB and the 17th pushes one out.
    // A single snapshot stays even when it is larger than the limit.
    while (historyBytes > MaxHistoryBytes && undoStack.size() + redoStack.size() > 1) {
        auto& from = undoStack.size() > 1 || redoStack.empty() ? undoStack : redoStack;
        historyBytes -= bytesOf(from.front().Image);
        from.pop_front();
    }
}

void TImageEditorFinalDocument::PushHistory(const QString& actionName) {
    // Runs before the snapshot, so whatever the hook changes in the picture becomes part of the
    // step.
    if (OnBeforeHistory) OnBeforeHistory();
    // A new action ends the redo line; its bytes are subtracted before clear() loses the sizes.
    for (const auto& item : redoStack) historyBytes -= bytesOf(item.Image);
    redoStack.clear();
    append(undoStack, actionName);
    changed();
}

void TImageEditorFinalDocument::Undo() {
    if (undoStack.empty()) return;
    if (OnBeforeUndoRedo) OnBeforeUndoRedo();
    TImageEditorFinalHistoryItem last = std::move(undoStack.back());
    undoStack.pop_back();
    // The popped snapshot leaves the count before append adds the current picture; otherwise
    // trimHistory would count it too and could drop a step early.
    historyBytes -= bytesOf(last.Image);
    append(redoStack, "Redo");
    image = std::move(last.Image);
    // Set even when this step returns to the pixels last saved, since the document does not record
    // which step that was.
    modified = true;
    changed();
}

void TImageEditorFinalDocument::Redo() {
    if (redoStack.empty()) return;
    if (OnBeforeUndoRedo) OnBeforeUndoRedo();
    TImageEditorFinalHistoryItem last = std::move(redoStack.back());
    redoStack.pop_back();
    historyBytes -= bytesOf(last.Image);
    append(undoStack, "Undo");
    image = std::move(last.Image);
    modified = true;
    changed();
}

void TImageEditorFinalDocument::ClearHistory() {
    undoStack.clear();
    redoStack.clear();
    historyBytes = 0;
}

void TImageEditorFinalDocument::apply(const QString& name, const std::function<void()>& edit) {
    // The snapshot must come before the edit. PushHistory already calls OnChange with the picture
    // still unedited, so listeners hear of one edit twice.
    PushHistory(name);
    edit();
    modified = true;
    changed();
}

void TImageEditorFinalDocument::ResizeCanvas(int width, int height, std::uint32_t fillColour) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == image.width() && height == image.height()) return;
    // Allocated before apply, so that a failure here leaves no history step.
    QImage fresh(width, height, QImage::Format_ARGB32);
    if (fresh.isNull()) throw EIdeError("Not enough memory for the picture.");
    apply("Resize Canvas", [&] {
        fresh.fill(TColorToRgb(fillColour));
        // The overlap stays at the top left: 100x50 resized to 80x60 copies 80x50 pixels, and the
        // 10 new rows keep the fill colour.
        const int w = std::min(image.width(), width), h = std::min(image.height(), height);
        for (int y = 0; y < h; ++y) {
            std::copy_n(reinterpret_cast<const QRgb*>(image.constScanLine(y)), w, reinterpret_cast<QRgb*>(fresh.scanLine(y)));
        }
        image = std::move(fresh);
    });
}

void TImageEditorFinalDocument::RotateLeft() {
    apply("Rotate Left", [this] { image = image.transformed(QTransform().rotate(-90)).convertToFormat(QImage::Format_ARGB32); });
}

void TImageEditorFinalDocument::RotateRight() {
    apply("Rotate Right", [this] { image = image.transformed(QTransform().rotate(90)).convertToFormat(QImage::Format_ARGB32); });
}

void TImageEditorFinalDocument::FlipHorizontal() {
    apply("Flip Horizontal", [this] { image.mirror(true, false); });
}

void TImageEditorFinalDocument::FlipVertical() {
    apply("Flip Vertical", [this] { image.mirror(false, true); });
}

void TImageEditorFinalDocument::Grayscale() {
    apply("Grayscale", [this] {
        for (int y = 0; y < image.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // qGray weighs the channels as (11r + 16g + 5b) / 32, so pure red becomes 87.
                const int g = qGray(row[x]);
                row[x] = qRgba(g, g, g, qAlpha(row[x]));
            }
        }
    });
}

void TImageEditorFinalDocument::Invert() {
    apply("Invert", [this] {
        for (int y = 0; y < image.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            // The mask leaves alpha alone: 0x80102030 becomes 0x80EFDFCF.
            for (int x = 0; x < image.width(); ++x) row[x] ^= 0x00FFFFFFu;
        }
    });
}
