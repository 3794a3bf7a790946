// The resource build: before the main program is compiled, the project's
// images, sprites, tile maps, music and scenes become what KivoVM loads from
// its flash: unit, under <project>/Build/Flash, each step reported in the log.
//
// Every file the build writes or deletes lies inside Build/Flash: a node path
// that climbs out with "..", a link inside the folder that leads out of it,
// or a Build/Flash that is itself a link gives an error, never a write there;
// clearing a folder removes links without following them.
#pragma once

#include "shell/IdeServices.h"
#include "shell/JsonMembers.h"
#include "shell/JsonReader.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class TProjectNode;
class TColorQuantizer;
class TSharedPalette;

// What the build asks of the scene model (its code generation); installed by
// the scene subsystem. Without one the scene step writes nothing and says so.
// Its calls come from the build's worker thread, while the project is held
// still.
class ISceneCodeGen {
public:
    virtual ~ISceneCodeGen() = default;
    // Generates the rooms' program text and data, logging its own lines;
    // false with an error text when it fails.
    virtual bool BuildScenes(std::int32_t& sceneCount, QString& error) = 0;
    // Empties both lists, then fills them with the ids (decimal text) of tile
    // maps the scenes use but whose tiles (first) or cells (second) table no
    // room loads.
    virtual void SceneTilemapExports(QStringList& noTilesTable, QStringList& noCellsTable) = 0;
};

class TResourceBuilder;

namespace uResourceBuilder {
void SetSceneCodeGen(ISceneCodeGen* codeGen);
ISceneCodeGen* SceneCodeGen();
// The music step, which the music subsystem installs; without one the build
// passes over the project's music.
using TResourceStep = std::function<bool(TResourceBuilder& builder)>;
void SetMusicStep(TResourceStep step);
// Stop pressed (or the IDE closing) while a build runs: the build ends at its
// next item with the CANCELLED footer, and Build returns false. A build that
// starts clears the request.
void RequestCancel();
// Whether the build running on this thread was asked to end (false outside a
// build); a step that waits on the main thread gives up when it is.
bool BuildCancelled();

// Log colours ($BBGGRR).
constexpr TColor clFrameRule = 0xFF0000;
constexpr TColor clReportTitle = 0x80FFFF;
constexpr TColor clStepTitle = 0xD7914B;
constexpr TColor clStepHeading = 0xF0CAA6;
constexpr TColor clClearing = 0x64FFFF;
constexpr TColor clItem = 0xB0C850;
constexpr TColor clResult = 0x14B1FF;
constexpr TColor clWarning = 0x22AFFF;
constexpr TColor clPassedOver = 0x808080;
constexpr TColor clError = 0x0000FF;
constexpr TColor clImageNote = 0x00FFFF;
constexpr TColor clKeepPalette = 0x90EE90;
constexpr TColor clOwnPalette = 0x80FFFF;

// A tile map is exported only within these: sides of 1..65535 cells (the
// table's 16-bit fields), tiles of 1..255 pixels, and at most MaxMapCells
// cells, which a GridMap loads within the VM's smallest heap.
constexpr std::int64_t MaxMapSide = 65535;
constexpr std::int32_t MaxTileSide = 255;
constexpr std::int64_t MaxMapCells = 16 * 1024 * 1024;

// One region of a sprite document: a rectangle of the source image.
struct TFrameRegion {
    std::int32_t X = 0, Y = 0, Width = 0, Height = 0;
};
// The regions cut to the source image: a region reaching outside keeps only
// its part inside (a region wholly outside becomes empty).
std::vector<TFrameRegion> ClipRegions(const std::vector<TFrameRegion>& regions, int imageWidth, int imageHeight);
// Where a region of w x h sits in a frame of maxW x maxH (alignment 1 top,
// 2 bottom, else centred; horizontally always centred).
void PlaceRegion(int w, int h, int maxW, int maxH, int alignment, int& px, int& py);
// The smallest rectangle of frame coordinates holding every content pixel
// (alpha not 0 and RGB not the background's); (0, 0, maxW, maxH) when none.
void ComputeTrimBounds(const QImage& source, const std::vector<TFrameRegion>& regions, int maxW, int maxH,
                       int alignment, QRgb background, int& x0, int& y0, int& x1, int& y1);
// Over the values that are not 65535: the largest and how many exceed 254;
// true when none does.
bool CheckTileIndices(const std::vector<std::uint16_t>& values, std::size_t count, int& largest, int& tooLarge);
// The 12-byte GMAP header.
QByteArray GmapHeader(std::int32_t width, std::int32_t height, std::int32_t tileWidth, std::int32_t tileHeight);
// The relative path with its extension (after the last dot of its last
// segment) replaced by suffix; separators kept as stored.
QString ReplaceExtension(const QString& relative, const QString& suffix);
}  // namespace uResourceBuilder

class TResourceBuilder {
public:
    TResourceBuilder();
    ~TResourceBuilder();

    // Every step in order, stopping at the first that fails; true when all
    // succeeded. A picture that cannot be read or a file that cannot be
    // written ends the report as FAILED and raises EIdeError. It may run on a
    // worker thread (its log lines are posted to the window): whoever could
    // change the project meanwhile must hold off until it has ended. Every
    // file is written whole under a temporary name and then renamed.
    bool Build();
    // Asks this build to end at its next item (from any thread).
    void Cancel();
    // Leaves the build when it was cancelled (a step calls it between items).
    void CheckCancel() const;
    bool IsCancelled() const { return cancelled; }
    // The common start of the sprite, tile-map and music steps.
    void StartStep(const QString& title, const QStringList& folders, const QString& word, bool errorOnFail);

    bool ExportImagesStep();
    bool BuildSpritesStep();
    bool BuildTilemapsStep();
    bool BuildMusicStep();
    bool BuildScenesStep();

    // Image step pieces.
    TSharedPalette CollectUnifiedPalette();
    void CollectPaletteNode(TProjectNode* node, TSharedPalette& palette);
    void AddImageToPalette(const QString& imagePath, TSharedPalette& palette);
    void ReducePalette(TSharedPalette& palette);
    void ExportImage(TProjectNode* node, const TColorQuantizer& unified);

    bool ExportSpriteTree(TProjectNode* node);
    bool ExportSprite(TProjectNode* node);
    bool ExportTilemapTree(TProjectNode* node, const QStringList& noTiles, const QStringList& noCells);
    bool ExportTilemap(TProjectNode* node, bool skipTiles, bool skipCells);

    // <project>/Build/Flash, native separators.
    QString FlashFolder() const;
    // The native path below Build/Flash of a stored relative path (either
    // separator), with its folder made; raises EIdeError when it would lie
    // outside Build/Flash. A link at the path itself is removed first, so the
    // write replaces it instead of following it.
    QString ExportFile(const QString& relative) const;

private:
    bool buildSteps();
    // Clears the folder below Build/Flash (its contents, the folder kept);
    // false when something could not be removed.
    bool clearFolder(const QString& name) const;
    void clearExportFolder(const QString& folder, const QString& word, bool errorOnFail);
    bool checkFlashFolder(QString& problem) const;
    // What reading a sprite or tile-map document gave.
    enum class DocumentRead { Read, Skipped, Failed };
    // Reads the node's JSON document into doc, logging why it was not:
    // missing (missingText, then the path), empty (emptyText: skipped),
    // not an object (notObjectText). Unreadable files and JSON syntax
    // errors raise EIdeError.
    DocumentRead readDocument(TProjectNode* node, const QString& missingText, const QString& emptyText,
                              const QString& notObjectText, const JsonReader::TKind& kind, JsonMembers::Json& doc);
public:
    // The node's file as it is on disk now, inside the project (a file put in
    // place of a link since the project was read is found); empty when there
    // is none there or a symbolic link leads out of the project folder.
    static QString NodeFile(const TProjectNode* node);
    // The error line of a node whose file NodeFile does not give: outside the
    // project by name when a link leads out, else missingText and the path.
    static QString MissingFileText(const TProjectNode* node, const QString& missingText);
private:
    QString projectFolder;
    QString flashFolder;
    std::atomic<bool> cancelled{false};
};
