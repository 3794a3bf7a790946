// layout.xml: the docking layout of the IDE's windows (the main window's dock
// state and geometry) in the per-user configuration folder. Written only by
// "Save Layout"; a missing file is first copied from the program folder.
#pragma once

#include <QByteArray>
#include <QString>

struct TDockLayout {
    QByteArray State;     // the dock site's own state
    QByteArray Geometry;  // the main window's placement
};

namespace uDockLayout {
// The per-user layout.xml.
QString LayoutFile();
// Raises EIdeError with the reason; the old file stays until the new one is whole.
void WriteLayoutFile(const QString& file, const TDockLayout& layout);
// A missing file reads as an empty layout; a damaged one raises EIdeError.
TDockLayout ReadLayoutFile(const QString& file);
// Copies programFolder's layout.xml to file when file is missing; true when
// file exists afterwards.
bool EnsureLayoutFile(const QString& file, const QString& programFolder);
}  // namespace uDockLayout
