/*
 * Runs whole resource builds on small throwaway projects and compares the report lines, their
 * colours and the files under Build/Flash with what is expected. The fixture's build() empties the
 * log and colour lists before it makes a new builder, so a check after it sees the latest build
 * alone. Other tests skip the build and call the parts directly: export path resolution, the BMP
 * encoder, the colour quantizer and the shared palette. Failures come in two forms, a false result
 * with an error line or a thrown EIdeError, and the tests pin down which one applies.
 */
#include "ResourceTestSupport.h"
#include "media/bmp_reader.h"
#include "assets/uBmpWriter.h"
#include "assets/uPaletteUnifier.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <set>
#include <unistd.h>

namespace {

using namespace uResourceBuilder;

TEST_F(ResourceFixture, EmptyProjectLogsTheWholeReportAndMakesBothUnits) {
    ASSERT_TRUE(build()) << logText().toStdString();
    // Stops here on a short log, since the checks below index log[0] to log[2].
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log[0], QString(60, '='));
    // The time differs on every run, so the line is matched by its shape.
    EXPECT_TRUE(QRegularExpression(R"(^Resource Builder Report - \[\d{4}-\d\d-\d\d [0-2]\d:[0-5]\d:[0-5]\d\]$)")
                    .match(log[1])
                    .hasMatch())
        << log[1].toStdString();
    EXPECT_EQ(log[2], QString(60, '='));
    // contains() compares whole entries, so the leading spaces of a line are part of what is
    // checked.
    for (const char* line : {"[1] Preparation:", "[2] Palette Extraction and Processing:", "[3] Image Export:",
                             "[BUILDING SPRITES]", "[BUILDING TILEMAPS]", "[BUILDING MUSIC]", "  - Building scenes...",
                             "    - No scenes to generate.", "Resource Builder Completion: Success"})
        EXPECT_TRUE(log.contains(line)) << line;
    // The closing frame has 59 signs and the opening one 60. The lengths have to stay different
    // for the colour check on the 60-sign rule below to mean the opening frame.
    EXPECT_EQ(log.mid(log.size() - 3),
              QStringList({QString(59, '='), "Resource Builder Completion: Success", QString(59, '=')}));
    EXPECT_EQ(colourOf("[BUILDING SPRITES]"), clStepTitle);
    EXPECT_EQ(colourOf(QString(60, '=')), clFrameRule);
    EXPECT_TRUE(QFileInfo(path("Build/Flash")).isDir());
    EXPECT_TRUE(QFileInfo(path("Build/sd")).isDir());
}

TEST_F(ResourceFixture, AMissingMusicFileEndsTheBuildBeforeTheScenes) {
    TProjectNode* tune = addDocument(pntMusic, "Music/theme.kms", QByteArray("{}"));
    // Removes the file but leaves the node, so the project still names a path that no longer
    // exists.
    QFile::remove(tune->FullPath);
    EXPECT_FALSE(build());
    EXPECT_TRUE(log.contains("      ERROR: Music file not found: " + tune->FullPath)) << logText().toStdString();
    // The scene heading is logged after the music step, so its absence shows that the build
    // stopped at the music error instead of going on and failing at the end.
    EXPECT_FALSE(log.contains("  - Building scenes..."));
    EXPECT_EQ(log.mid(log.size() - 3),
              QStringList({QString(59, '='), "Resource Builder Completion: FAILED", QString(59, '=')}));
    EXPECT_EQ(colourOf("Resource Builder Completion: FAILED"), clError);
}

TEST_F(ResourceFixture, SceneStepReportsTheCountOrTheFailure) {
    FakeSceneCodeGen scenes;
    // The builder reaches the fake through this global pointer, and the fake lives on this test's
    // stack. TearDown sets the pointer back to null so that later tests do not use it.
    SetSceneCodeGen(&scenes);
    scenes.scenes = 3;
    ASSERT_TRUE(build());
    EXPECT_TRUE(log.contains("    - 3 scene(s) generated"));
    // A non-empty failure text makes the fake return false. The count is still 3, so the result
    // has to follow the return value and not the count.
    scenes.failure = "room 2 is broken";
    EXPECT_FALSE(build());
    EXPECT_TRUE(log.contains("Resource Builder Completion: FAILED"));
}

TEST_F(ResourceFixture, ClearsExportFoldersWithoutFollowingLinks) {
    // A link inside Images to a folder outside, and Music itself a link.
    QTemporaryDir outside;
    QFile keep(outside.path() + "/keep.txt");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    write("Build/Flash/Images/old/stale.bmp");
    // The first argument is what the link points to, the second is where the link is made.
    ASSERT_TRUE(QFile::link(outside.path(), path("Build/Flash/Images/away")));
    ASSERT_TRUE(QFile::link(outside.path(), path("Build/Flash/Music")));
    write("Build/Flash/main.kxr");
    ASSERT_TRUE(build()) << logText().toStdString();
    // If the clearing had walked through either link, keep.txt would be gone: both links lead to
    // the folder that holds it.
    EXPECT_TRUE(QFileInfo::exists(outside.path() + "/keep.txt"));
    EXPECT_FALSE(exists("Build/Flash/Images/old"));
    EXPECT_FALSE(QFileInfo(path("Build/Flash/Images/away")).isSymLink());
    // Holds whether the link was just removed or a real folder now stands in its place.
    EXPECT_FALSE(QFileInfo(path("Build/Flash/Music")).isSymLink());
    EXPECT_TRUE(exists("Build/Flash/main.kxr"));  // only the export folders are cleared
    EXPECT_TRUE(log.contains("  - Deleting existing music directory: " + QFileInfo(path("Build/Flash/Music")).absoluteFilePath()))
        << logText().toStdString();
}

TEST_F(ResourceFixture, ABuildFolderThatIsALinkIsRefused) {
    QTemporaryDir outside;
    // The real folder has to go first, because a link cannot be made under a name that is taken.
    QDir(path("Build")).removeRecursively();
    ASSERT_TRUE(QFile::link(outside.path(), path("Build")));
    EXPECT_FALSE(build());
    // A false result alone could come after files were already written through the link; the empty
    // folder rules that out.
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
}

TEST_F(ResourceFixture, ExportPathsStayInsideBuildFlash) {
    ASSERT_TRUE(build());
    TResourceBuilder builder;
    ASSERT_TRUE(builder.Build());
    const QString flash = builder.FlashFolder();
    // Stored paths may use backslashes; the result has forward slashes under the flash folder.
    EXPECT_EQ(builder.ExportFile("Images\\ui\\a.bmp"), flash + "/Images/ui/a.bmp");
    // A ".." is accepted as long as the resolved path stays inside: Images\..\a.bmp ends up as
    // a.bmp directly in the flash folder.
    EXPECT_EQ(builder.ExportFile("Images\\..\\a.bmp"), flash + "/a.bmp");
    // Covers climbing out with either separator, an absolute path, and the bare parent folder.
    for (const char* bad : {"..\\..\\evil.bmp", "Images/../../evil.bmp", "/etc/evil.bmp", ".."})
        EXPECT_THROW(builder.ExportFile(bad), EIdeError) << bad;
    // A link inside the folder that leads out of it is not written through.
    QTemporaryDir outside;
    ASSERT_TRUE(QFile::link(outside.path(), flash + "/Maps"));
    EXPECT_THROW(builder.ExportFile("Maps\\sub\\level_tiles.gmap"), EIdeError);
    // Also shows that the folder "sub" was not made behind the link before the exception. This
    // check has to come before target.bmp is put into the same folder.
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
    // A link at the file itself is replaced, not written through.
    QFile target(outside.path() + "/target.bmp");
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("mine");
    target.close();
    ASSERT_TRUE(QFile::link(target.fileName(), flash + "/hero.bmp"));
    // Asking for the path already changes the disk: the call takes away the link at hero.bmp, so
    // that a later write makes a new file.
    const QString file = builder.ExportFile("hero.bmp");
    EXPECT_FALSE(QFileInfo(file).isSymLink());
    // The four bytes of "mine" are still there, so the link was removed without emptying its
    // target.
    EXPECT_EQ(QFileInfo(target.fileName()).size(), 4);
}

TEST_F(ResourceFixture, ReplaceExtensionKeepsTheStoredSeparators) {
    EXPECT_EQ(ReplaceExtension("Images\\hero.png", ".bmp"), "Images\\hero.bmp");
    // The dot in the folder name lvl.v2 must not count as the start of an extension. The new
    // ending replaces ".map" as it stands, so it may begin with something other than a dot.
    EXPECT_EQ(ReplaceExtension("Maps\\lvl.v2\\level1.map", "_tiles.gmap"), "Maps\\lvl.v2\\level1_tiles.gmap");
    EXPECT_EQ(ReplaceExtension("Music\\noext", ".kmu"), "Music\\noext.kmu");
}

// ---- BMP files -------------------------------------------------------------

std::uint32_t u32(const QByteArray& b, int at) {
    // Reads four bytes, lowest first. Each goes through uint8_t because char may be signed: 0xFF
    // widened directly would become 0xFFFFFFFF and spoil the upper bytes.
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

TEST(BmpWriter, WritesOpaquePicturesAt24BitsAndOthersAt32WithMasks) {
    QImage opaque = Filled(3, 2, 0xFF102030);
    opaque.setPixel(0, 0, 0xFFFF0000);  // top-left
    const QByteArray a = uBmpWriter::EncodeBmp(opaque);
    EXPECT_EQ(a.left(2), "BM");
    // Offset 2 of a BMP holds the size of the whole file, and offset 14 the size of the info
    // header.
    EXPECT_EQ(u32(a, 2), std::uint32_t(a.size()));
    EXPECT_EQ(u32(a, 14), 40u);
    EXPECT_EQ(a[28], 24);
    // Three pixels of 3 bytes make 9, padded to the next multiple of four, 12. With 14 + 40 header
    // bytes and two rows the file has 78 bytes.
    EXPECT_EQ(a.size(), 54 + 12 * 2);  // rows padded to 12 bytes
    // Bottom-up: the top row comes last.
    EXPECT_EQ(a.mid(54 + 12, 3), QByteArray("\x00\x00\xFF", 3));

    QImage alpha = opaque;
    // A single pixel that is not opaque is enough to move the whole picture to the 32-bit form.
    alpha.setPixel(2, 1, 0x80FFFFFF);
    const QByteArray b = uBmpWriter::EncodeBmp(alpha);
    EXPECT_EQ(u32(b, 14), 108u);
    EXPECT_EQ(b[28], 32);
    // Compression 3 says that colour masks describe the pixels. The red mask is at 54, right after
    // the first 40 bytes of the info header, and the alpha mask three masks later at 66.
    EXPECT_EQ(u32(b, 30), 3u);
    EXPECT_EQ(u32(b, 54), 0x00FF0000u);
    EXPECT_EQ(u32(b, 66), 0xFF000000u);
    // Qt reads the file back independently, which proves that the alpha value 0x80 survives and is
    // not just declared in the header.
    EXPECT_EQ(QImage::fromData(b).convertToFormat(QImage::Format_ARGB32).pixel(2, 1), 0x80FFFFFFu);

    // KivoVM's own reader takes both forms.
    for (const QByteArray* file : {&a, &b}) {
        int status = -1;
        SDL_Surface* s = read_bmp_memory(reinterpret_cast<const std::uint8_t*>(file->constData()), std::size_t(file->size()),
                                         "test.bmp", &status);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(status, BMP_OK);
        EXPECT_EQ(s->w, 3);
        EXPECT_EQ(s->h, 2);
        // The first pixel in memory is the top-left one, so this also checks that the reader turns
        // the bottom-up rows round. Full red is 31 << 11 = 0xF800.
        EXPECT_EQ(static_cast<const std::uint16_t*>(s->pixels)[0], 0xF800);  // red in RGB565
        SDL_FreeSurface(s);
    }
    EXPECT_THROW(uBmpWriter::EncodeBmp(QImage()), EIdeError);
    EXPECT_THROW(uBmpWriter::EncodeBmp(Filled(70000, 1, 0xFF000000)), EIdeError);
}

// ---- colour reduction ----------------------------------------------------------

QImage Noise(int w, int h, quint32 seed, bool withAlpha = false) {
    // A fixed seed gives the same picture on every run, so a failure can be repeated.
    QRandomGenerator random(seed);
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb c = random.generate();
            // Without withAlpha the alpha byte is forced to 255. With it, alpha is random too, and
            // a few pixels may come out fully transparent with arbitrary colour bits.
            image.setPixel(x, y, withAlpha ? c : (c | 0xFF000000u));
        }
    return image;
}

std::set<QRgb> ColoursOf(const QImage& image) {
    std::set<QRgb> s;
    // One common format makes equal colours compare equal whatever format the picture came in.
    // Transparent pixels with different colour bits still count as different entries.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) s.insert(argb.pixel(x, y));
    return s;
}

TEST(ColorQuantizer, PicksAtMost256SourceColoursAndMapsToTheNearest) {
    const QImage source = Noise(64, 64, 7, true);
    const std::set<QRgb> sourceColours = ColoursOf(source);
    const TColorQuantizer q = TColorQuantizer::FromImage(source);
    ASSERT_EQ(q.Palette().size(), 256u);
    // Palette entries are taken from the picture and not averaged. A fully transparent entry is
    // exempt, since its colour bits need not match a source pixel.
    for (QRgb c : q.Palette()) EXPECT_TRUE(sourceColours.count(c) || qAlpha(c) == 0) << std::hex << c;
    // The pruned search finds what a plain scan finds.
    QRandomGenerator random(11);
    for (int i = 0; i < 2000; ++i) {
        // Odd rounds probe with opaque colours, even rounds with random alpha.
        const QRgb c = random.generate() | (i % 2 ? 0xFF000000u : 0u);
        // A fully transparent colour is measured as 0, because its hidden red, green and blue must
        // not influence the choice.
        const QRgb probe = qAlpha(c) == 0 ? 0u : c;
        std::int64_t best = -1;
        for (QRgb p : q.Palette()) {
            const std::int64_t dr = qRed(p) - qRed(probe), dg = qGreen(p) - qGreen(probe), db = qBlue(p) - qBlue(probe),
                               da = qAlpha(p) - qAlpha(probe);
            const std::int64_t d = dr * dr + dg * dg + db * db + da * da;
            if (best < 0 || d < best) best = d;
        }
        const QRgb got = q.Nearest(c);
        const std::int64_t dr = qRed(got) - qRed(probe), dg = qGreen(got) - qGreen(probe), db = qBlue(got) - qBlue(probe),
                           da = qAlpha(got) - qAlpha(probe);
        // Compares distances and not colours: two palette entries can be equally near, and either
        // one is a right answer.
        ASSERT_EQ(dr * dr + dg * dg + db * db + da * da, best) << std::hex << c;
    }
    QImage mapped = source;
    q.MapInPlace(mapped);
    const std::set<QRgb> used = ColoursOf(mapped);
    EXPECT_LE(used.size(), 256u);
    // The count alone would also pass for colours outside the palette, so membership is checked
    // for each.
    for (QRgb c : used) EXPECT_NE(std::find(q.Palette().begin(), q.Palette().end(), c), q.Palette().end());

    // A picture of few colours keeps them all, exactly.
    QImage few = Filled(4, 4, 0xFF112233);
    few.setPixel(1, 1, 0xFF445566);
    QImage copy = few;
    TColorQuantizer::FromImage(few).MapInPlace(copy);
    EXPECT_EQ(copy, few.convertToFormat(QImage::Format_ARGB32));
}

// ---- the image step --------------------------------------------------------------

TEST_F(ResourceFixture, ImageStepAppliesEachPaletteOption) {
    // 1600 random pixels give far more than 256 colours, so options 2 and 3 really have to reduce
    // something.
    const QImage noisyA = Noise(40, 40, 1), noisyB = Noise(40, 40, 2);
    QImage shared = Filled(8, 8, 0xFF00FF00);
    shared.setPixel(0, 0, 0xFF0000FF);
    addImage("Images/keep.png", noisyA, 1);
    addImage("Images/own.png", noisyA, 2);
    addImage("Images/uni1.png", noisyB, 3);
    addImage("Images/ui/uni2.png", shared, 3);
    addImage("Images/hidden.png", Filled(2, 2, 0xFFABCDEF), 3, false);
    addImage("Images/ghost.png", [] {
        QImage i = Filled(4, 4, 0xFF336699);
        i.setPixel(0, 0, 0x00000000);
        return i;
    }(), 1);
    ASSERT_TRUE(build()) << logText().toStdString();

    // Option 1: unchanged; option 2: 256 colours of its own.
    EXPECT_EQ(readImage("Build/Flash/Images/keep.bmp"), noisyA);
    EXPECT_LE(ColoursOf(readImage("Build/Flash/Images/own.bmp")).size(), 256u);
    // Without this the limit above would prove nothing, as a source with few colours would pass it
    // unreduced.
    EXPECT_GT(ColoursOf(noisyA).size(), 256u);
    // Option 3: both pictures use only colours of one shared palette of at most 256.
    std::set<QRgb> unified = ColoursOf(readImage("Build/Flash/Images/uni1.bmp"));
    const std::set<QRgb> second = ColoursOf(readImage("Build/Flash/Images/ui/uni2.bmp"));
    // The limit is tested on the union. Two separate palettes of 256 could pass picture by
    // picture, yet together exceed it.
    unified.insert(second.begin(), second.end());
    EXPECT_LE(unified.size(), 256u);
    // Not saved, but its colours still joined the palette; no file.
    EXPECT_FALSE(exists("Build/Flash/Images/hidden.bmp"));
    EXPECT_TRUE(log.contains("    - Skipping image (SaveToData is false): hidden.png"));
    EXPECT_TRUE(log.contains("    - Extracting color palette for unification from: hidden.png"));
    // Transparency gives the 32-bit form, opaque pictures 24 bits.
    EXPECT_EQ(read("Build/Flash/Images/ghost.bmp")[28], 32);
    // Byte 28 of the file is the bits per pixel.
    EXPECT_EQ(read("Build/Flash/Images/keep.bmp")[28], 24);
    EXPECT_TRUE(log.contains("    - Exported image to /flash/Images/ui/uni2.bmp"));
    EXPECT_TRUE(log.contains("    - Keeping original palette for: keep.png"));
    EXPECT_EQ(colourOf("    - Keeping original palette for: keep.png"), clKeepPalette);
    EXPECT_EQ(colourOf("    - Extracting unique 256-color palette from: own.png"), clOwnPalette);
    EXPECT_EQ(colourOf("    - Extracting color palette for unification from: uni1.png"), clImageNote);
    EXPECT_EQ(colourOf("    - Exported image to /flash/Images/keep.bmp"), clResult);
    EXPECT_TRUE(log.contains("    - Extracting unique 256-color palette from: own.png"));
    EXPECT_TRUE(log.contains("    - Unified color palette to 256 colors successfully."));
}

TEST_F(ResourceFixture, SharedPaletteHoldsEachColourOnce) {
    TResourceBuilder builder;
    TSharedPalette palette;
    QImage a = Filled(4, 4, 0xFF000000), b = Filled(4, 4, 0xFFFFFFFF);
    a.setPixel(0, 0, 0xFFFFFFFF);
    b.setPixel(0, 0, 0xFF000000);
    b.setPixel(1, 0, 0xFFFF0000);
    ASSERT_TRUE(a.save(path("a.png")) && b.save(path("b.png")));
    // The builder works here from a file path and the palette passed in; no build has to run
    // first.
    builder.AddImageToPalette(path("a.png"), palette);
    builder.AddImageToPalette(path("b.png"), palette);
    // Colours stand in the order they are first met, row by row. The first picture gives white,
    // then black; the second adds just red, as its black and white are already known.
    EXPECT_EQ(palette.Colours(), (std::vector<QRgb>{0xFFFFFFFF, 0xFF000000, 0xFFFF0000}));
    // Three colours are under the limit, so reducing must leave the palette alone.
    builder.ReducePalette(palette);
    EXPECT_EQ(palette.Count(), 3);
}

TEST_F(ResourceFixture, AnImageThatCannotBeReadEndsTheBuildWithItsName) {
    TProjectNode* node = addImage("Images/broken.png", Filled(2, 2, 0xFF000000));
    // The node has to be made from a real picture first; the file is spoilt afterwards.
    write("Images/broken.png", "not a picture");
    try {
        build();
        FAIL() << "no error";
    } catch (const EIdeError& e) {
        EXPECT_TRUE(e.Message.contains(node->FullPath)) << e.Message.toStdString();
    }
    // The report still ends, as a failure.
    ASSERT_GE(log.size(), 3);
    // The closing lines must be logged on the way out of the exception as well, or the report
    // would break off in the middle.
    EXPECT_EQ(log.mid(log.size() - 3), (QStringList{QString(59, '='), "Resource Builder Completion: FAILED",
                                                    QString(59, '=')}));
}

TEST_F(ResourceFixture, AnImageLinkedFromOutsideIsNamed) {
    addImage("Images/away.png", Filled(2, 2, 0xFF000000));
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    ASSERT_TRUE(QFile::rename(path("Images/away.png"), outside.path() + "/away.png"));
    // The node keeps its path inside the project, but that path is now a link to the moved file.
    ASSERT_TRUE(QFile::link(outside.path() + "/away.png", path("Images/away.png")));
    try {
        build();
        FAIL() << "no error";
    } catch (const EIdeError& e) {
        // The message has to give the project's own path, which the user can find, and not merely
        // the place the link leads to.
        EXPECT_TRUE(e.Message.contains("Images/away.png")) << e.Message.toStdString();
    }
}

}  // namespace

namespace {

// Makes the file undeletable (immutable for root, who ignores permissions; a
// read-only folder for others); false when this machine cannot.
bool lockFile(const QString& file, bool lock) {
    // A non-zero exit code, or a chattr that cannot be started, gives false, and the caller then
    // skips the test.
    if (::geteuid() == 0) return QProcess::execute("chattr", {lock ? "+i" : "-i", file}) == 0;
    // Deleting a file needs write permission on its folder, not on the file. The execute bit stays
    // so that the folder can still be entered.
    const QString folder = QFileInfo(file).path();
    return QFile::setPermissions(folder, lock ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                              : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(ResourceFixture, AFolderThatCannotBeClearedWarnsForMusicButStopsTheImages) {
    const QString music = write("Build/Flash/Music/sub/locked.kmu");
    if (!lockFile(music, true)) GTEST_SKIP() << "cannot make a file undeletable here";
    // The result is kept and the lock taken off before anything is checked, so that the file can
    // be removed again whatever the checks say.
    const bool built = build();
    lockFile(music, false);
    EXPECT_TRUE(built);
    EXPECT_TRUE(log.contains("  - WARNING: Could not delete the music directory.")) << logText().toStdString();
    EXPECT_TRUE(log.contains("Resource Builder Completion: Success"));

    const QString image = write("Build/Flash/Images/sub/locked.bmp");
    ASSERT_TRUE(lockFile(image, true));
    // Same order as above: build, unlock, then check. build() has emptied the log, so the music
    // warning of the first run is gone.
    const bool again = build();
    lockFile(image, false);
    EXPECT_FALSE(again);
    EXPECT_TRUE(log.contains("    - ERROR: Could not delete the directory. Check file permissions."));
    // Leftover music is tolerated with a warning, but an image folder that cannot be cleared ends
    // the build before the sprite step.
    EXPECT_FALSE(log.contains("[BUILDING SPRITES]"));
}

}  // namespace
