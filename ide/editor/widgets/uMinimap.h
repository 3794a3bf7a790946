// The whole source in miniature beside a tab's editor: each byte a block in
// the colour of the style the editor gave it (so a line inside a block
// comment is drawn as comment), a frame around the editor's visible lines,
// the caret line, and bars for error and breakpoint lines. Click jumps,
// dragging and the wheel scroll the editor.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <vector>

class TCodeEdit;

class TCodeMinimap : public QWidget {
    Q_OBJECT
public:
    explicit TCodeMinimap(QWidget* parent = nullptr);
    ~TCodeMinimap() override;

    void SetEditor(TCodeEdit* editor);
    void Detach();
    void RebuildNow();
    void SetErrorLines(const std::vector<int>& lines);
    void SetBreakpointLines(const std::vector<int>& lines);
    const std::vector<int>& ErrorLines() const { return errorLines; }
    const std::vector<int>& BreakpointLines() const { return breakpointLines; }

    TCodeEdit* Editor() const { return editor; }
    const QImage& Bitmap() const { return bitmap; }
    bool NeedRebuild = true;
    int PixelsPerLine = 2;
    int PixelsPerChar = 1;
    int MaxColumns = 80;
    int FirstLine = 1;
    QRgb BackgroundColor = 0x191919;
    QRgb ViewportFrameColor = 0xFFFFFF;
    QRgb ViewportAccentColor = 0x70D848;
    QRgb ErrorMarkColor = 0xFF5050;
    QRgb BreakpointMarkColor = 0xFFFF00;
    // Re-rendered bitmaps so far (tests see that a hidden minimap renders none).
    int RebuildCount = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void editorChanged();
    void editorStatusChanged();
    void followTopLine();
    void rebuild();
    void drawLine(QImage& target, int line, int y, double fade);
    int largestTop() const;
    int rows() const { return height() / std::max(PixelsPerLine, 1); }

    TCodeEdit* editor = nullptr;
    QImage bitmap;
    QTimer refreshTimer;
    bool dragging = false;
    int dragStartY = 0, dragStartTopLine = 1;
    int lastTop = -1;
    long lastCaret = -1;
    std::vector<int> errorLines, breakpointLines;
    QMetaObject::Connection changeConn, statusConn;
};
