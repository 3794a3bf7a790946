// The sprite document: its file's read rules and errors, the region
// operations, undo, and a save that never leaves a half-written file.
#include "SpriteTestSupport.h"

#include <QProcess>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The path has no trailing slash, so callers add "/Sprites" themselves.
QString hopper() { return QStringLiteral(KIVO_EXAMPLES "/hopper"); }

// A file that cannot be opened gives the same empty array as an empty file, so a caller has to
// check by other means that the file exists.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SpriteDocTest : public SpriteFixture {};

// Each case writes its own file and loads it into a document that already holds data. That way a
// failed load which cleared or half filled the document would show.
TEST_F(SpriteDocTest, FileReadRulesAndErrors) {
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* error;  // prefix; null: loads
        std::function<void(const TSpriteDoc&)> check;
    };
    // The bytes are written as they stand. A null error means the load must succeed, and such a
    // case needs a check function, because calling an empty std::function throws.
    const std::vector<Case> cases = {
        {"empty", "", "Sprite file not found or empty: ", {}},
        {"array", "[]", "The file does not contain a valid JSON object: ", {}},
        {"number", "3", "The file does not contain a valid JSON object: ", {}},
        {"bom", "\xEF\xBB\xBF{}", "Error parsing JSON: ", {}},
        {"broken", "{\"a\":", "Error parsing JSON: ", {}},
        {"object", "{}", nullptr,
         [](const TSpriteDoc& d) {
             EXPECT_EQ(d.State.ImageNodeID, -1);
             // A file without "fps" loads as 15, while a new TSpriteDoc starts at 8, as the
             // written text in the next test shows. The two defaults are separate.
             EXPECT_EQ(d.State.Fps, 15);
             EXPECT_EQ(d.State.GridWidth, 16);
             EXPECT_EQ(d.State.GridHeight, 16);
             EXPECT_TRUE(d.State.Loop);
             EXPECT_EQ(d.RegionCount(), 0);
         }},
        {"types", R"({"animation":{"fps":"12","loop":0,"gridWidth":7.6,"gridHeight":2.5,"pivotX":3.5}})", nullptr,
         [](const TSpriteDoc& d) {
             // A value of the wrong JSON type is not converted: the string "12" gives the default
             // 15, and the number 0 leaves Loop true.
             EXPECT_EQ(d.State.Fps, 15);
             EXPECT_TRUE(d.State.Loop);
             EXPECT_EQ(d.State.GridWidth, 8);
             EXPECT_EQ(d.State.GridHeight, 2);  // a half to the even neighbour
             // 3.5 is a tie as well, and here the even neighbour is the upper one.
             EXPECT_EQ(d.State.PivotX, 4);
         }},
        {"regions", R"({"regions":[{"x":1,"y":1,"width":0,"height":5},{"x":-4,"y":0,"width":3,"height":2},7,
                       {"x":2147483600,"y":0,"width":100,"height":1}]})",
         nullptr,
         [](const TSpriteDoc& d) {
             // Of the four entries, the one with zero width and the bare 7 are dropped. A negative
             // X is kept.
             ASSERT_EQ(d.RegionCount(), 2);
             EXPECT_EQ(d.GetRegion(0), (TSpriteRegionRec{-4, 0, 3, 2}));
             // The right edge is 2147483600 + 100 = 2147483700, which is 53 above INT32_MAX. A
             // 32-bit sum would wrap to a negative number and seem to lie inside the sheet. The
             // other region counts as outside because it starts at -4.
             EXPECT_EQ(d.GetRegion(1).X, 2147483600);
             // In 64 bits the far region lies outside a 4096-pixel sheet.
             EXPECT_EQ(d.CountRegionsOutside(4096, 4096), 2);
         }},
        {"huge", R"({"sourceWidth":99999999999,"sourceHeight":-99999999999,"imageNodeID":1e300,
                    "animation":{"fps":18446744073709551615}})",
         nullptr,
         [](const TSpriteDoc& d) {
             // Numbers out of range are clamped to the nearest 32-bit limit, not wrapped. Cut to
             // 32 bits, the fps value here would become -1.
             EXPECT_EQ(d.State.SourceWidth, INT32_MAX);
             EXPECT_EQ(d.State.SourceHeight, INT32_MIN);
             EXPECT_EQ(d.State.ImageNodeID, INT32_MAX);
             EXPECT_EQ(d.State.Fps, INT32_MAX);
         }},
        {"labels", R"({"actor":"  Hero\t","pose":"   "})", nullptr,
         [](const TSpriteDoc& d) {
             EXPECT_EQ(d.State.Actor, "Hero");
             EXPECT_EQ(d.State.Pose, "");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString p = write(QString("Sprites/") + c.name + ".spr", c.bytes);
        TSpriteDoc doc;
        doc.State.Actor = "Before";
        doc.AddRegion(1, 2, 3, 4);
        QString error;
        const bool loaded = doc.LoadFromFile(p, error);
        if (c.error) {
            EXPECT_FALSE(loaded);
            EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
            // The two fixed messages end with the path and are compared whole. A parse error is
            // only checked by its prefix.
            if (!QByteArray(c.error).startsWith("Error")) {
                EXPECT_EQ(error, QString(c.error) + p);
            }
            // A failed load changes nothing.
            EXPECT_EQ(doc.State.Actor, "Before");
            EXPECT_EQ(doc.RegionCount(), 1);
        } else {
            EXPECT_TRUE(loaded) << error.toStdString();
            EXPECT_FALSE(doc.Modified);
            c.check(doc);
        }
    }
    // A missing file gives the same message as an empty one.
    TSpriteDoc doc;
    QString error;
    EXPECT_FALSE(doc.LoadFromFile(path("Sprites/missing.spr"), error));
    EXPECT_EQ(error, "Sprite file not found or empty: " + path("Sprites/missing.spr"));
}

TEST_F(SpriteDocTest, WrittenTextIsOneCompactLineInMemberOrder) {
    TSpriteDoc doc;
    doc.State.ImageNodeID = 7;
    doc.State.ImageRelativePath = "Images\\h\u00e9ro.png";
    doc.State.Actor = "  Hero ";
    doc.State.Pose = "   ";
    doc.AddRegion(0, 0, 16, 16);
    // The actor is trimmed, and the blank pose is left out instead of being written as an empty
    // string. The path's backslash is escaped, but the accented letter stays as its two UTF-8
    // bytes.
    EXPECT_EQ(doc.ToText().toStdString(),
              "{\"version\":1,\"imageNodeID\":7,\"imageRelativePath\":\"Images\\\\h\xC3\xA9ro.png\",\"sourceWidth\":0,"
              "\"sourceHeight\":0,\"actor\":\"Hero\",\"animation\":{\"fps\":8,\"alignment\":0,\"isTransparent\":false,"
              "\"backgroundColor\":0,\"gridWidth\":16,\"gridHeight\":16,\"gridPadX\":0,\"gridPadY\":0,\"loop\":true,"
              "\"yoyo\":false,\"hasPivot\":false,\"pivotX\":0,\"pivotY\":0,\"colliderType\":0,\"colliderX\":0,"
              "\"colliderY\":0,\"colliderW\":0,\"colliderH\":0,\"colliderR\":0,\"trim\":false},"
              "\"regions\":[{\"x\":0,\"y\":0,\"width\":16,\"height\":16}]}");
    // Written, read and written again: the same bytes.
    QString error;
    ASSERT_TRUE(doc.SaveToFile(path("Sprites/a.spr"), error));
    TSpriteDoc again;
    ASSERT_TRUE(again.LoadFromFile(path("Sprites/a.spr"), error));
    EXPECT_EQ(again.ToText(), read("Sprites/a.spr"));
}

TEST_F(SpriteDocTest, HopperSpritesResaveByteForByte) {
    const QStringList files = QDir(hopper() + "/Sprites").entryList({"*.spr"}, QDir::Files);
    // Without this count, an empty or missing folder would run the loop zero times and the test
    // would pass.
    ASSERT_EQ(files.size(), 4);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray original = readAll(hopper() + "/Sprites/" + name);
        TSpriteDoc doc;
        QString error;
        ASSERT_TRUE(doc.LoadFromFile(hopper() + "/Sprites/" + name, error)) << error.toStdString();
        EXPECT_EQ(doc.ToText(), original);
        QProcess tool;
        // The tool writes to the test's own folder, so the example files stay as they are.
        tool.start(KIVO_ASSETS_BINARY, {"resave", hopper() + "/Sprites/" + name, path(name)});
        ASSERT_TRUE(tool.waitForFinished(30000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        EXPECT_EQ(read(name), original);
    }
    // A failed read: 1, the reason on stderr, OUT untouched.
    write("out.spr", "old");
    QProcess tool;
    tool.start(KIVO_ASSETS_BINARY, {"resave", write("bad.spr", "[]"), path("out.spr")});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_EQ(tool.readAllStandardError().trimmed(),
              ("The file does not contain a valid JSON object: " + path("bad.spr")).toUtf8());
    EXPECT_EQ(read("out.spr"), "old");
}

TEST_F(SpriteDocTest, FailedSaveKeepsTheOldBytes) {
    TSpriteDoc doc;
    // Each region takes at least 36 bytes of text, so 2000 of them need over 72000 bytes, far
    // beyond the 4096-byte limit set below.
    for (int i = 0; i < 2000; ++i) doc.AddRegion(i, i, 16, 16);
    const QString target = write("Sprites/keep.spr", "{\"old\":true}");
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    // The mode is read back because Qt also reports flags for the current user, so it can differ
    // from the flags just set.
    const QFileDevice::Permissions mode = QFile::permissions(target);
    QString error;

    // A write that fails half way: the file-size limit stops it after 4 KB.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. When it is ignored, the write fails with an error that
    // the save can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered. An unprivileged process could not raise a lowered hard limit
    // again.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked after the limit and handler are restored, so that the test's
    // own output is not cut off by the limit.
    const bool saved1 = doc.SaveToFile(target, error);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved1);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(read("Sprites/keep.spr"), "{\"old\":true}");
    // Hidden files are listed too, so a leftover temporary file would show up here.
    EXPECT_EQ(QDir(path("Sprites")).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.spr"});

    // A good save keeps the file's mode.
    ASSERT_TRUE(doc.SaveToFile(target, error)) << error.toStdString();
    EXPECT_EQ(QFile::permissions(target), mode);

    // Root ignores folder permissions, so the save would succeed there.
    if (geteuid() != 0) {
        // A read-only folder: the reason, and the old bytes.
        const QByteArray before = read("Sprites/keep.spr");
        QFile::setPermissions(path("Sprites"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        EXPECT_FALSE(doc.SaveToFile(target, error));
        EXPECT_FALSE(error.isEmpty());
        QFile::setPermissions(path("Sprites"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(read("Sprites/keep.spr"), before);
    }
}

TEST_F(SpriteDocTest, RegionOperations) {
    TSpriteDoc d;
    // Each region's X serves as its tag, so the list of X values shows the order after an
    // operation.
    auto xs = [&d] {
        std::vector<int> v;
        for (const auto& r : d.State.Regions) v.push_back(r.X);
        return v;
    };
    for (int i = 0; i < 4; ++i) d.AddRegion(i, 0, 1, 1);
    // The indexes refer to the list before the call. The repeated 2 counts once and 9 is ignored.
    // Deleting 0 first and then index 2 of the shortened list would leave 1 and 2 instead.
    EXPECT_EQ(d.DeleteRegions({2, 0, 2, 9}), 2);
    EXPECT_EQ(xs(), (std::vector<int>{1, 3}));

    d.ClearRegions();
    for (int i = 0; i < 4; ++i) d.AddRegion(i, 0, 1, 1);  // A B C D
    // The target is the region's final index, so moving 0 to 3 puts it last.
    EXPECT_TRUE(d.MoveRegion(0, 3));
    EXPECT_EQ(xs(), (std::vector<int>{1, 2, 3, 0}));
    d.ClearRegions();
    for (int i = 0; i < 4; ++i) d.AddRegion(i, 0, 1, 1);
    EXPECT_TRUE(d.MoveRegion(3, 0));
    EXPECT_EQ(xs(), (std::vector<int>{3, 0, 1, 2}));
    EXPECT_FALSE(d.MoveRegion(1, 1));
    EXPECT_FALSE(d.MoveRegion(0, 4));

    d.ClearRegions();
    for (int i = 0; i < 3; ++i) d.AddRegion(i, 0, 1, 1);
    // An index past the end is clamped to the end, while an empty region is refused with -1.
    EXPECT_EQ(d.InsertRegion(10, 9, 0, 1, 1), 3);
    EXPECT_EQ(d.InsertRegion(0, 9, 0, 0, 1), -1);
    EXPECT_EQ(d.DuplicateRegion(1), 2);
    EXPECT_EQ(xs(), (std::vector<int>{0, 1, 1, 2, 9}));
    EXPECT_EQ(d.DuplicateRegion(5), -1);
    EXPECT_EQ(d.GetRegion(-1), TSpriteRegionRec{});
    // The first region is already in the list, the second 7,7 repeats one from the same call and
    // the last has no width, so one is added.
    EXPECT_EQ(d.AddRegions({{0, 0, 1, 1}, {7, 7, 2, 2}, {7, 7, 2, 2}, {8, 8, 0, 2}}), 1);
    d.ReverseRegions();
    EXPECT_EQ(d.GetRegion(0).X, 7);

    // Offsets inside the padded frame by alignment.
    d.ClearRegions();
    d.AddRegion(0, 0, 32, 32);
    d.AddRegion(0, 0, 16, 24);
    // The padded frame is 32x32, which leaves the 16x24 region 16 free columns and 8 free rows.
    // Half the columns go left; 8, 0 or 4 rows go above.
    const std::pair<int, std::pair<int, int>> aligned[] = {{2, {8, 8}}, {1, {8, 0}}, {0, {8, 4}}};
    for (const auto& [alignment, offset] : aligned) {
        d.State.Alignment = alignment;
        std::int32_t dx = -1, dy = -1;
        EXPECT_TRUE(d.GetFrameOffset(1, dx, dy));
        EXPECT_EQ(std::make_pair(dx, dy), offset) << alignment;
    }
    std::int32_t t, x, y, w, h, r;
    d.ClearRegions();
    d.AddRegion(0, 0, 32, 10);
    d.AddRegion(0, 0, 8, 40);
    EXPECT_TRUE(d.GetCollider(t, x, y, w, h, r));
    // With no collider set, the result is the whole padded frame: the widest width, 32, by the
    // tallest height, 40.
    EXPECT_EQ(std::vector<int>({t, x, y, w, h, r}), std::vector<int>({1, 0, 0, 32, 40, 0}));
    // A sheet width of 0 means no region is counted as outside.
    EXPECT_EQ(d.CountRegionsOutside(0, 100), 0);
    EXPECT_EQ(d.EstimateTrimSavings(4), std::int64_t(32 * 40 * 2 - 320 - 320) * 4);
    // Frames near the 32-bit limit do not overflow the estimate.
    d.ClearRegions();
    d.AddRegion(0, 0, 100000, 100000);
    d.AddRegion(0, 0, 1, 1);
    EXPECT_EQ(d.EstimateTrimSavings(4), (std::int64_t(100000) * 100000 * 2 - 10000000000LL - 1) * 4);
    // With no pivot set, the result is the centre of the padded frame.
    EXPECT_TRUE(d.GetPivot(x, y));
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(50000, 50000));
}

TEST_F(SpriteDocTest, UndoMergesOneKeyAndKeepsSixtyFourSteps) {
    TSpriteDoc d;
    // BeginChange comes before the edit, since it stores the state to go back to. A second call
    // with the same key adds no step, so one Undo returns to 0, not 1.
    d.BeginChange("pivot");
    d.State.PivotX = 1;
    d.BeginChange("pivot");
    d.State.PivotX = 2;
    EXPECT_TRUE(d.Undo());
    EXPECT_EQ(d.State.PivotX, 0);
    EXPECT_FALSE(d.CanUndo());
    EXPECT_TRUE(d.Modified);

    d.ClearHistory();
    // An empty key does not merge, so two calls make two steps.
    d.BeginChange("");
    d.State.Fps = 1;
    d.BeginChange("");
    d.State.Fps = 2;
    EXPECT_EQ(d.UndoStack.size(), 2u);

    // Undo, then an edit: nothing to redo.
    EXPECT_TRUE(d.Undo());
    EXPECT_TRUE(d.CanRedo());
    // The call itself drops the redo steps, before any value changes.
    d.BeginChange("fps");
    EXPECT_FALSE(d.CanRedo());

    TSpriteDoc e;
    // Step i stores the Fps from before its edit. The 65th pushes out the oldest, which held the
    // initial 8, so undoing stops at 1.
    for (int i = 1; i <= 65; ++i) {
        e.BeginChange("");
        e.State.Fps = i;
    }
    EXPECT_EQ(e.UndoStack.size(), 64u);
    while (e.Undo()) {
    }
    EXPECT_EQ(e.State.Fps, 1);  // the state before the first step is gone
    // Redo comes back to the last state; the stacks are deep copies.
    e.State.Regions.push_back({1, 1, 1, 1});
    // Redo replaces the whole state, so the region added directly above is gone at the end.
    while (e.Redo()) {
    }
    EXPECT_EQ(e.State.Fps, 65);
    EXPECT_EQ(e.RegionCount(), 0);
    e.DiscardLastUndo();
    EXPECT_EQ(e.UndoStack.size(), 63u);
}

}  // namespace
