// Small routines that many IDE windows share. Those that need widgets
// (AskSaveChanges, AppendColoredText, KeepFormOnScreen) are in widgets/;
// what they compute is here, so that it is testable without a display.
#pragma once

#include "shell/IdeServices.h"
#include "shell/uAtomicWrite.h"

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>

// One frame rectangle of a sprite sheet.
class TSpriteRegion {
public:
    TSpriteRegion(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) : X(x), Y(y), W(w), H(h) {}
    virtual ~TSpriteRegion() = default;
    std::int32_t X, Y, W, H;
};

// $BBGGRR <-> 0xRRGGBB: the lowest and third bytes swap, the top byte is dropped.
std::uint32_t RGBValueToTColor(std::uint32_t rgb);
std::uint32_t TColorToRGBValue(std::uint32_t colour);

// A name the IDE accepts for a file or folder of the project.
bool IsValidFileName(const QString& name);
// True when part occurs in text, ASCII letters compared without case (both
// upper-cased; every other character as it stands); an empty part occurs.
bool ContainsIgnoringAsciiCase(const QString& text, const QString& part);
// Appends the extension unless the name contains it anywhere (case-sensitive).
void EnsureExtension(QString& name, const QString& extension);

// Copies source into destination (objects too, when given) unless both are
// equal already; true when it copied.
bool AssignItemsIfChanged(QStringList& destination, const QStringList& source,
                          QVariantList* destinationObjects = nullptr, const QVariantList* sourceObjects = nullptr);

// The system's temporary folder with a trailing "/". Files of the IDE go into
// a private QTemporaryDir below it, never under a fixed name.
QString GetTempFolder();

// Copies the file, replacing an existing destination only once the copy is
// complete; true on success.
bool CopyFileOverwrite(const QString& source, const QString& destination);

// The question AskSaveChanges shows, for a kind noun ("files", "sprites"...)
// and the names of the unsaved documents.
QString AskSaveChangesText(const QString& kindNoun, const QStringList& names);

// The serial component's baud-rate enumeration, by position.
enum class TBaudRate : int {
    br110, br300, br600, br1200, br2400, br4800, br9600, br14400, br19200,
    br38400, br56000, br57600, br115200, br128000, br230400, br256000, br460800, br921600
};
// Raises EIdeError "Unsupported baud rate" for any other text.
TBaudRate BaudTextToRate(const QString& text);
// Bits per second of a rate, for the serial port.
std::int32_t BaudRateValue(TBaudRate rate);

// Where a floating window goes so that it lies fully inside the work area:
// bounds are the window's client rectangle, frame its outer (framed) size.
// Returns the bounds unchanged when they fit.
QRect FitBoundsToWorkArea(const QRect& bounds, const QSize& frame, const QRect& workArea);

