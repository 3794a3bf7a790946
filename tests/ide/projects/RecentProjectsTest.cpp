/*
 * Checks how the list of recent projects is stored, read back and worded. The calls share one
 * state, the file at RecentsFilePath(): adding and removing rewrite it, and LoadRecentProjects
 * parses it afresh. Tests therefore either go through these calls or write the XML by hand, to
 * bring in damage and duplicates that adding would not leave behind. FormatTimeAgo stands apart
 * and is tested with a fixed "now".
 */
#include "../IdeTestSupport.h"
#include "shell/uSettingsManagerIDE.h"

#include <QDir>

using namespace uSettingsManagerIDE;

namespace {
// Replaces the whole file, making its folder first, as no earlier save may have done so.
void WriteRecents(const QByteArray& xml) {
    QDir().mkpath(QFileInfo(RecentsFilePath()).path());
    QFile file(RecentsFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xml);
}
}  // namespace

using RecentProjects = ProjectFixture;

TEST_F(RecentProjects, AddingPutsFirstKeepsOnePerFolderAndFifteenAtMost) {
    for (int i = 0; i < 16; ++i) AddRecentProject(QString("P%1").arg(i), QString("/p/%1").arg(i));
    TRecentProjectList list = LoadRecentProjects();
    ASSERT_EQ(list.size(), 15u);
    EXPECT_EQ(list.front().Name, "P15");
    EXPECT_EQ(list.back().Name, "P1");  // the oldest, P0, dropped

    // Case and a trailing slash do not make another folder. "Game" enters and pushes out P1, then
    // "Renamed" takes its place with its own spelling of the path, so the count stays at 15.
    AddRecentProject("Game", "/P/Game/");
    AddRecentProject("Renamed", "/p/game");
    list = LoadRecentProjects();
    ASSERT_EQ(list.size(), 15u);
    EXPECT_EQ(list[0].Name, "Renamed");
    EXPECT_EQ(list[0].Path, "/p/game");
    EXPECT_EQ(list[1].Name, "P15");
    // Times are stored in whole seconds and the test itself takes a moment, hence the margin.
    EXPECT_LE(qAbs(list[0].Timestamp.secsTo(QDateTime::currentDateTime())), 5);

    // Written whole through a rename: nothing else is left beside the file.
    const QStringList files =
        QDir(QFileInfo(RecentsFilePath()).path()).entryList({"recents*", ".recents*"}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(files, QStringList{"recents.cfg"});
    QFile file(RecentsFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("<?xml")) << text.toStdString();
    EXPECT_TRUE(text.contains("<Settings>")) << text.toStdString();
    EXPECT_TRUE(text.contains("<Timestamp>" + list[0].Timestamp.toString("yyyy-MM-dd'T'HH:mm:ss").toUtf8() + "</Timestamp>"));
}

TEST_F(RecentProjects, ReadingPassesOverStrangersAndStopsQuietlyAtDamage) {
    // Unknown elements are skipped, and the lower-case "project" counts as one. C is cut off
    // before its end tag and is dropped, while A and B, read before the damage, are kept.
    WriteRecents(
        "<?xml version=\"1.0\"?><Settings><Other/><RecentProjects>"
        "<Project><Name>A</Name><Path>/a</Path><Timestamp>2025-03-07T09:05:00</Timestamp><Extra>x</Extra></Project>"
        "<Note/>"
        "<Project><Name>B</Name><Path>/b</Path><Timestamp>yesterday</Timestamp></Project>"
        "<project><Name>lower</Name></project>"
        "<Project><Name>C</Name><Path>/c");
    const TRecentProjectList list = LoadRecentProjects();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Timestamp, QDateTime(QDate(2025, 3, 7), QTime(9, 5)));
    EXPECT_EQ(list[1].Name, "B");
    EXPECT_EQ(list[1].Path, "/b");
    // A time that cannot be read does not cost the entry, it just leaves the time invalid.
    EXPECT_FALSE(list[1].Timestamp.isValid());

    WriteRecents("not xml at all");
    EXPECT_TRUE(LoadRecentProjects().empty());
    QFile::remove(RecentsFilePath());
    EXPECT_TRUE(LoadRecentProjects().empty());
    // The next save rewrites a damaged file.
    WriteRecents("<Settings><RecentProjects><Proj");
    // The damaged file reads as an empty list, so the new entry ends up alone.
    AddRecentProject("New", "/new");
    EXPECT_EQ(LoadRecentProjects().size(), 1u);
}

TEST_F(RecentProjects, RemovingTakesTheLaterOfTwinsOnly) {
    WriteRecents(
        "<Settings><RecentProjects>"
        "<Project><Name>First</Name><Path>/x</Path></Project>"
        "<Project><Name>Mid</Name><Path>/m</Path></Project>"
        "<Project><Name>Second</Name><Path>/X</Path></Project>"
        "</RecentProjects></Settings>");
    // "/x/" matches both "/x" and "/X", and one call takes away just the later one.
    RemoveRecentProject("/x/");
    const TRecentProjectList list = LoadRecentProjects();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Name, "First");
    EXPECT_EQ(list[1].Name, "Mid");
    RemoveRecentProject("/none");
    EXPECT_EQ(LoadRecentProjects().size(), 2u);
}

TEST_F(RecentProjects, AgesAreWordedByTheLargestWholeUnit) {
    const QDateTime now(QDate(2025, 3, 7), QTime(12, 0));
    // Units are cut, not rounded: 150 seconds are two and a half minutes and read "2 minutes ago".
    // A time ahead of now, the -7200 row, is worded by its distance alone.
    const struct {
        qint64 secondsAgo;
        const char* text;
    } cases[] = {{0, "just now"},          {5, "just now"},         {6, "6 seconds ago"},  {59, "59 seconds ago"},
                 {60, "1 minute ago"},     {150, "2 minutes ago"},  {90 * 60, "1 hour ago"}, {5 * 3600, "5 hours ago"},
                 {86400, "1 day ago"},     {48 * 3600, "2 days ago"}, {-7200, "2 hours ago"}};
    for (const auto& c : cases) EXPECT_EQ(FormatTimeAgo(now.addSecs(-c.secondsAgo), now), c.text) << c.secondsAgo;
}
