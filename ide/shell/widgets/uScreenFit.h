// Every window of the IDE within its screen's available area, frame
// included: the main window whatever its docks ask for, and each dialog and
// window capped there, its contents scrolling when they need more.
#pragma once

class QDockWidget;
class QMargins;
class QRect;
class QScrollArea;
class QWidget;

// Installs the application-wide keeper (once; further calls do nothing).
void KeepWindowsOnScreen();
// The available area of the screen the window is on (the primary screen's
// when it is on none).
QRect ScreenArea(const QWidget* window);
// The window manager's frame around a top-level window: its own once shown,
// before that the main window's (the frames of one desktop are alike).
QMargins WindowFrame(const QWidget* window);
// Shrinks and moves a top-level window (not maximised or full screen) so that
// its frame lies inside its screen's available area; true when it changed.
bool FitWindowToScreen(QWidget* window);
// Puts the window's contents (its layout and the widgets in it) into a scroll
// area that fills it, so that it can be smaller than they are; the scroll
// area is named after the window ("...Scroll"). Does nothing a second time.
QScrollArea* ScrollContents(QWidget* window);
// Puts a window into the dock through a scroll area, so that a dock that
// cannot fit gives way to the screen and scrolls instead of making the main
// window grow. The window hears its parent change with the dock already
// around it (HoldingDock finds it then).
QScrollArea* ScrollingDockContents(QWidget* contents, QDockWidget* dock);
// The dock a window lies in (through the scroll area that holds it), or null.
QDockWidget* HoldingDock(const QWidget* window);
