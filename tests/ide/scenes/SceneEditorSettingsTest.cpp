// scene_editor.xml: the ranges each value is accepted in, the scene key, and
// a missing or malformed file reading as the defaults.
#include "scenes/editor/uSceneEditorSettings.h"

#include "SceneTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// GoogleTest builds a new fixture, and with it a new temporary folder, for each test, so no
// settings file exists when a test starts.
class SceneEditorSettings : public ::testing::Test {
protected:
    // The cfg folder is not there at first, so a Save that succeeds has had to create it.
    QString file() const { return dir.filePath("cfg/scene_editor.xml"); }
    // A store holding the given values, written and read back.
    TSceneEditorSettings roundTrip(std::initializer_list<std::pair<QString, QString>> values) const {
        TSceneEditorSettings out(file());
        for (const auto& [k, v] : values) out.Config.SetValue(k, v);
        // A fatal ASSERT returns without a value and so does not compile in a function that
        // returns a store; EXPECT does.
        EXPECT_TRUE(out.Save());
        // A second store does the reading, so the values come out of the file and not out of the
        // first store's memory.
        TSceneEditorSettings in(file());
        in.Load();
        return in;
    }
    QTemporaryDir dir;
};

void setLayers(TSceneDocument& doc, int n) {
    doc.layers.clear();
    for (int i = 0; i < n; ++i) doc.AddLayer(QString("L%1").arg(i), lkEntities);
}
}  // namespace

TEST_F(SceneEditorSettings, SceneKeyIsFnv1aOfThePathWithAsciiLowered) {
    EXPECT_EQ(uSceneEditorSettings::SceneHash("/Home/Me/Level.scn"), "6F507213");
    // The folded text covers the folders, the name and the extension, so two paths that differ
    // only in ASCII case share one entry, even where the file system keeps them apart.
    EXPECT_EQ(uSceneEditorSettings::SceneHash("/home/me/LEVEL.SCN"), "6F507213");
    // Only ASCII letters are lowered.
    EXPECT_EQ(uSceneEditorSettings::SceneHash("\u00c9/A"), "B2DA5D71");
    // Keys become element names, and an XML name cannot start with a digit as a hash can; the
    // letter in front of it takes care of that.
    EXPECT_EQ(uSceneEditorSettings::SceneSettingsKey("/Home/Me/Level.scn"), "/Scenes/s6F507213");
    EXPECT_TRUE(uSceneEditorSettings::SettingsFileName().endsWith("/scene_editor.xml"));
}

TEST_F(SceneEditorSettings, ViewStateOfASceneInItsRanges) {
    // Values outside the range are ignored, not clamped: 12000 would be a zoom of 12 and 50 one of
    // 0.05, and both leave the 1.5 set beforehand. 100 and 8000 are accepted as 0.1 and 8. With
    // three layers the indexes 0 to 2 are valid, so 3 and -1 leave layer 1.
    struct Row {
        int zoom1000, layer;
        double zoom;
        int expectedLayer;
    } rows[] = {
        {12000, 3, 1.5, 1}, {50, -1, 1.5, 1}, {100, 0, 0.1, 0}, {8000, 2, 8, 2},
    };
    for (const Row& row : rows) {
        TSceneEditorSettings s = roundTrip({{"Scenes/s6F507213/Zoom1000", QString::number(row.zoom1000)},
                                            {"Scenes/s6F507213/Layer", QString::number(row.layer)}});
        TSceneDocument doc;
        // The layers must be there before ReadViewState, which judges the stored index by how many
        // the document has.
        setLayers(doc, 3);
        doc.editorZoom = 1.5;
        doc.editorLayer = 1;
        s.ReadViewState("/HOME/me/level.SCN", doc);
        EXPECT_EQ(doc.editorZoom, row.zoom) << row.zoom1000;
        EXPECT_EQ(doc.editorLayer, row.expectedLayer) << row.layer;
    }
    TSceneEditorSettings s(file());
    TSceneDocument doc;
        setLayers(doc, 2);
    // 1.0625 has an exact binary form, so the product is exactly 1062.5 and the tie is real.
    // Rounding halves up would store 1063.
    doc.editorZoom = 1.0625;  // 1062.5: halves to even
    doc.editorLayer = 1;
    s.WriteViewState("/a/B.scn", doc);
    // SceneSettingsKey starts with a slash and the keys given to Config here do not, so the first
    // character is dropped.
    const QString key = uSceneEditorSettings::SceneSettingsKey("/a/B.scn").mid(1);
    EXPECT_EQ(s.Config.Value(key + "/Zoom1000", ""), "1062");
    EXPECT_EQ(s.Config.Value(key + "/Layer", ""), "1");
    EXPECT_EQ(s.Config.Value(key + "/File", ""), "/a/B.scn");
}

TEST_F(SceneEditorSettings, PanelsAndDialogPlaces) {
    // The first two rows lie one below and one above the limits, the last two on them: 120 to 700
    // for the left panel, 240 to 900 for the right one, 60 to 600 for the assets. A refused size
    // leaves the preset 300, 400 or 200.
    struct Row {
        int left, right, assets;
        int expectedLeft, expectedRight, expectedAssets;
    } rows[] = {
        {119, 239, 59, 300, 400, 200},
        {701, 901, 601, 300, 400, 200},
        {120, 240, 60, 120, 240, 60},
        {700, 900, 600, 700, 900, 600},
    };
    for (const Row& row : rows) {
        TSceneEditorSettings s = roundTrip({{"UI/LeftWidth", QString::number(row.left)},
                                            {"UI/RightWidth", QString::number(row.right)},
                                            {"UI/AssetsHeight", QString::number(row.assets)},
                                            {"UI/View/t3", "True"},
                                            {"UI/View/t4", "nonsense"},
                                            {"UI/AssetsFolded", "True"}});
        TSceneUISettings ui;
        ui.LeftWidth = 300;
        ui.RightWidth = 400;
        ui.AssetsHeight = 200;
        // Set to true beforehand, since false could not be told from a flag that the unreadable
        // text had cleared.
        ui.View[4] = true;
        s.ReadUI(ui, 30);
        EXPECT_EQ(ui.LeftWidth, row.expectedLeft);
        EXPECT_EQ(ui.RightWidth, row.expectedRight);
        EXPECT_EQ(ui.AssetsHeight, row.expectedAssets);
        EXPECT_TRUE(ui.View[3]);
        EXPECT_TRUE(ui.View[4]) << "a value that is no switch keeps the current flag";
        EXPECT_FALSE(ui.View[0]);
        EXPECT_TRUE(ui.AssetsFolded);
    }

    const QRect desktop(0, 0, 1920, 1080);
    // A place needs a width of 200 and a height of 150, a top edge that is not above the desktop,
    // and 80 columns on it: x 1840 leaves 1920 - 1840 = 80, and x -320 leaves -320 + 400 = 80,
    // while 1841 and -321 leave 79. A top edge at 1041, with 39 rows left, is refused too.
    struct Place {
        QRect bounds;
        bool used;
    } places[] = {
        {{100, 100, 400, 300}, true},
        {{100, 100, 199, 300}, false},
        {{100, 100, 400, 149}, false},
        {{1840, 100, 400, 300}, true},
        {{1841, 100, 400, 300}, false},
        {{-320, 100, 400, 300}, true},
        {{-321, 100, 400, 300}, false},
        {{100, -1, 400, 300}, false},
        {{100, 1041, 400, 300}, false},
        {{2500, 100, 400, 300}, false},  // a monitor that is gone
    };
    for (const Place& p : places) {
        TSceneEditorSettings s(file());
        s.WriteWindowBounds("Problems", p.bounds);
        QRect got;
        EXPECT_EQ(s.ReadWindowBounds("Problems", desktop, got), p.used) << p.bounds.x() << "," << p.bounds.y();
        if (p.used) {
            EXPECT_EQ(got, p.bounds);
        }
    }
}

// A FIFO, a link to /dev/zero, a sparse file of 1 GiB and a text nested
// 100,000 deep read as the defaults, at once; 512 levels are still read.
TEST_F(SceneEditorSettings, NoFileThatIsNotASettingsFileIsRead) {
    QDir().mkpath(QFileInfo(file()).path());
    const QByteArray path = QFile::encodeName(file());
    // The count includes CONFIG and b, hence the 2 taken off: nested(3) gives CONFIG, one a, and b
    // with the value 7.
    auto nested = [](int levels) {
        return "<CONFIG>" + QByteArray("<a>").repeated(levels - 2) + "<b Value=\"7\"/>" +
               QByteArray("</a>").repeated(levels - 2) + "</CONFIG>";
    };
    // An ASSERT that fails in one of these lambdas leaves only the lambda, not the test.
    const std::function<void()> makers[] = {
        [&] { ASSERT_EQ(mkfifo(path.constData(), 0600), 0); },
        [&] { ASSERT_EQ(symlink("/dev/zero", path.constData()), 0); },
        [&] {
            QFile f(file());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(qint64(1) << 30));
        },
        [&] { WriteTextFile(file(), nested(100000)); },
    };
    for (const auto& make : makers) {
        // On a link this removes the link itself, never /dev/zero behind it.
        QFile::remove(file());
        make();
        QElapsedTimer clock;
        // The clock starts after the file is made, so only the reading is timed. Opening the FIFO
        // for a plain read would wait for a writer that never comes, and /dev/zero has no end.
        clock.start();
        TSceneEditorSettings s(file());
        s.Load();
        EXPECT_TRUE(s.Config.Items.empty());
        EXPECT_LT(clock.elapsed(), 5000);
    }
    QFile::remove(file());
    WriteTextFile(file(), nested(TXmlConfig::MaxDepth));
    TSceneEditorSettings deepest(file());
    deepest.Load();
    // Elements without a Value make no item, so only the innermost one counts. The check is fatal
    // because the next line indexes the list.
    ASSERT_EQ(deepest.Config.Items.size(), 1u);
    EXPECT_EQ(deepest.Config.Items[0].second, "7");
}

TEST_F(SceneEditorSettings, MissingOrMalformedFileReadsAsDefaultsAndIsReplacedWhole) {
    TSceneEditorSettings s(file());
    EXPECT_FALSE(s.Exists());
    s.Load();
    EXPECT_TRUE(s.Config.Items.empty());

    // The first text is cut short after a width of 200, which would be accepted if the part before
    // the error were kept. The second needs its length of 10 spelled out, as a zero byte would end
    // it at once. The third is well-formed but has another root element.
    for (const QByteArray& bad : {QByteArray("<CONFIG><UI><LeftWidth Value=\"200\"/>"), QByteArray("\x00\xff garbage", 10),
                                  QByteArray("<OTHER><UI Value=\"1\"/></OTHER>")}) {
        WriteTextFile(file(), bad);
        TSceneEditorSettings broken(file());
        broken.Load();
        EXPECT_TRUE(broken.Config.Items.empty());
        TSceneUISettings ui;
        ui.LeftWidth = 300;
        broken.ReadUI(ui, 30);
        EXPECT_EQ(ui.LeftWidth, 300);
        broken.WriteWindowBounds("Code", QRect(1, 2, 300, 200));
        ASSERT_TRUE(broken.Save());
        TSceneEditorSettings again(file());
        again.Load();
        EXPECT_EQ(again.Config.Items, broken.Config.Items);
    }

    // Writing keeps what was read: the scene keys survive a write of the UI.
    TSceneEditorSettings first(file());
    TSceneDocument doc;
        setLayers(doc, 1);
    first.WriteViewState("/x.scn", doc);
    ASSERT_TRUE(first.Save());
    TSceneEditorSettings second(file());
    // Save writes what this store holds, so without the Load the entries of /x.scn would be gone
    // from the file.
    second.Load();
    TSceneUISettings ui;
    second.WriteUI(ui, true, 90, 30);
    ASSERT_TRUE(second.Save());
    TSceneEditorSettings third(file());
    third.Load();
    EXPECT_EQ(third.Config.Value(uSceneEditorSettings::SceneSettingsKey("/x.scn").mid(1) + "/File", ""), "/x.scn");
    EXPECT_EQ(third.Config.Value("UI/AssetsHeight", ""), "90");
    EXPECT_EQ(third.Config.Value("UI/AssetsFolded", ""), "False");

    // A folder that cannot be made: the write fails quietly.
    WriteTextFile(dir.filePath("plain"), "x");
    // Here plain is a regular file, so no folder can be made at that path. Save reports this by
    // returning false.
    TSceneEditorSettings nowhere(dir.filePath("plain/scene_editor.xml"));
    EXPECT_FALSE(nowhere.Save());
}
