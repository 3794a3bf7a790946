// The AI connection's status chip at the ribbon's top right corner: hidden
// while the pipe server is stopped, "AI: on" while it runs, and the client's
// name while calls come in and for a while after the last one. A click opens
// the settings, where the connection is switched.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

class TMcpChip : public QWidget {
    Q_OBJECT
public:
    explicit TMcpChip(QWidget* parent);
    QString Text() const { return text; }
    void ShowActive();
    void ShowIdle();
    void UpdateSize();
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setText(const QString& value);
    void timerTick();
    int scale(int n) const;
    QString text = "AI: on";
    QTimer timer;
};

// Creates the chip once, on the ribbon, and hooks it to the server.
void InstallMcpChip(QWidget* parent, std::function<void()> onClick);
void McpChipStateChanged();
void McpChipActivity();
// The one chip, or null.
TMcpChip* McpChip();
// How long the client's name stays after the last activity (10000 ms).
extern int McpChipActivityMs;
