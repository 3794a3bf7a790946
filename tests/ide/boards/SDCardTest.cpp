/*
 * Checks the copying of a built program to an SD card, from the texts shown to the user down to
 * the bytes on the card. Two folders of the test project stand in for the source and the card:
 * ListProgramFiles picks the files, SpaceNeeded weighs them against what the card already holds,
 * and CopyProgramFiles writes them and reports its progress through a callback. VerifyOnCard is
 * tested on its own with damaged copies. The dialog gets its drives from a replaceable lister, so
 * its test needs no card reader.
 */
#include "../IdeTestSupport.h"
#include "BoardTestSupport.h"
#include "boards/uESP32SDCard.h"
#include "boards/widgets/uESP32SDCardDialog.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <sys/stat.h>

using namespace uESP32SDCard;

namespace {
// Neither folder exists until a test writes into it, so the card starts out empty.
class SDCardTest : public ProjectFixture {
protected:
    QString flash() const { return path("Build/Flash"); }
    QString card() const { return path("card"); }
};
}  // namespace

TEST(SDCardText, SizesCaptionsAndDialogStates) {
    // KB are rounded up, so 1025 bytes show as 2 KB and a single byte is not shown as 0. The unit
    // changes only at the exact power: one byte below 1 MB is still "1024 KB", and one byte below
    // 1 GB still "1024.0 MB". A negative size shows as 0.
    const std::pair<std::int64_t, const char*> sizes[] = {
        {0, "0 KB"},          {1, "1 KB"},          {1024, "1 KB"},      {1025, "2 KB"},
        {1048575, "1024 KB"}, {1048576, "1.0 MB"},  {1572864, "1.5 MB"}, {1073741823, "1024.0 MB"},
        {1073741824, "1.0 GB"}, {-5, "0 KB"},
    };
    for (const auto& [bytes, text] : sizes) EXPECT_EQ(FormatByteSize(bytes), QString(text)) << bytes;

    TSDCardDrive drive{"/media/kit/CARD/", "", "vfat", 1073741824, 524288, 4096, ""};
    EXPECT_EQ(DriveCaption(drive), "/media/kit/CARD/  (no name)  -  vfat, 1.0 GB, 512 KB free");
    drive.VolumeLabel = "GAMES";
    drive.AppName = "Snake";
    EXPECT_EQ(DriveCaption(drive), "/media/kit/CARD/  GAMES  -  vfat, 1.0 GB, 512 KB free  -  KIVO card: Snake");

    // Starts as true so that the check for false proves the call wrote it; it tells whether the
    // copy button may be used.
    bool copy = true;
    EXPECT_EQ(CardDialogState({}, -1, copy),
              "No card found. Put the SD card in the card reader of this computer and press Refresh.");
    EXPECT_FALSE(copy);
    // The second drive is left at its defaults, without an app name, which selects the general
    // text instead of the one that names the program on the card.
    const TSDCardDriveArray two{drive, TSDCardDrive{}};
    EXPECT_TRUE(CardDialogState(two, -1, copy).startsWith("Choose the card."));
    EXPECT_FALSE(copy);
    EXPECT_EQ(CardDialogState(two, 0, copy),
              "This card starts \"Snake\" now. The files of the program are copied over the ones with the same "
              "name; nothing else on the card is deleted.");
    EXPECT_TRUE(copy);
    EXPECT_TRUE(CardDialogState(two, 1, copy).startsWith("The files of the program are copied to the card."));
    EXPECT_TRUE(copy);
}

TEST_F(SDCardTest, TheCardGetsTheProgramWithoutBootConfigDebugInfoOrPreviews) {
    write("Build/Flash/boot.cfg", "{}");
    write("Build/Flash/app.cfg", "{\"app\":\"Main\"}");
    write("Build/Flash/Main.kxr", "12345");
    write("Build/Flash/Main.KXD", "debug");
    write("Build/Flash/_Play_Scene1.KXR", "preview");
    write("Build/Flash/play_real.kxr", "kept");
    // Only the boot.cfg at the top is left out; one in a subfolder is an ordinary file. The .kxd
    // files are dropped at any depth and in any case.
    write("Build/Flash/assets/boot.cfg", "sub");
    write("Build/Flash/assets/Tiles.png", "pixels");
    write("Build/Flash/assets/a.kxd", "d");
    QStringList list;
    std::int64_t total = -1;
    ListProgramFiles(flash(), list, total);
    // The order ignores case: "assets" comes before "Main", and "play_real.kxr" stays because it
    // lacks the leading underscore of the previews.
    EXPECT_EQ(list, QStringList({"app.cfg", "assets/boot.cfg", "assets/Tiles.png", "Main.kxr", "play_real.kxr"}));
    // The sizes in the order of the list; {"app":"Main"} has 14 bytes.
    EXPECT_EQ(total, 14 + 3 + 6 + 5 + 4);

    // Both outputs still hold the first result here, so this shows that a missing folder clears
    // them and doesn't leave old entries behind.
    ListProgramFiles(path("nowhere"), list, total);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(total, 0);
}

TEST_F(SDCardTest, SpaceIsCountedInClustersAndReplacedFilesGiveTheirsBack) {
    write("Build/Flash/a.kxr", QByteArray(5000, 'a'));  // 2 clusters
    write("Build/Flash/b.bin", QByteArray(1, 'b'));     // 1 cluster
    write("Build/Flash/empty.txt", QByteArray());
    const QStringList list{"a.kxr", "b.bin", "empty.txt"};
    // 5000 bytes take 2 clusters of 4096, 1 byte takes a whole one and the empty file none: 3 in
    // all.
    EXPECT_EQ(SpaceNeeded(flash(), card(), list, 4096), 3 * 4096);
    EXPECT_EQ(SpaceNeeded(flash(), card(), list, 0), 3 * 4096);  // no cluster size: 4096
    write("card/a.kxr", QByteArray(4096, 'o'));
    // The old a.kxr gives back its 1 cluster, so 2 of the 3 are still needed.
    EXPECT_EQ(SpaceNeeded(flash(), card(), list, 4096), 2 * 4096);
    write("card/b.bin", QByteArray(40000, 'o'));
    // The old b.bin fills 10 clusters, more than the whole program needs: 3 - 1 - 10 would be -8.
    EXPECT_EQ(SpaceNeeded(flash(), card(), list, 4096), 0);  // never below 0
    EXPECT_EQ(RoundUpToCluster(4096, 4096), 4096);
    EXPECT_EQ(RoundUpToCluster(4097, 4096), 8192);
    EXPECT_EQ(RoundUpToCluster(0, 4096), 0);
}

TEST_F(SDCardTest, CardAppNameIsReadLeniently) {
    // The name is trimmed. Valid JSON of the wrong shape, an array or a number as the name, gives
    // the same empty result as broken JSON, because a card can carry an app.cfg from anywhere.
    const std::pair<QByteArray, const char*> cases[] = {
        {"{\"app\":\"  Snake \"}", "Snake"}, {"{\"other\":1}", ""}, {"[\"app\"]", ""},
        {"{not json", ""},                   {"{\"app\":7}", ""},
    };
    for (const auto& [text, app] : cases) EXPECT_EQ(ReadCardAppName(write("card/app.cfg", text)), QString(app)) << text.constData();
    EXPECT_EQ(ReadCardAppName(path("card/missing.cfg")), "");
}

TEST_F(SDCardTest, ReadBackComparesSizeAndBytes) {
    const QByteArray written = RandomBytes(3 * 1048576 + 17);  // more than one read-back piece
    QString reason;
    EXPECT_TRUE(VerifyOnCard(write("card/f.bin", written), written, written.size(), reason)) << reason.toStdString();

    // A longer file is reported only as "more than" the expected size, while a shorter one is
    // reported with its exact size.
    const QString longer = write("card/long.bin", written + "x");
    EXPECT_FALSE(VerifyOnCard(longer, written, written.size(), reason));
    EXPECT_EQ(reason, QString("it is more than %1 bytes on the card").arg(written.size()));

    const QString shorter = write("card/short.bin", written.left(10));
    EXPECT_FALSE(VerifyOnCard(shorter, written, written.size(), reason));
    EXPECT_EQ(reason, QString("it is 10 bytes on the card and %1 in the project").arg(written.size()));

    QByteArray changed = written;
    // Flipping one bit changes the byte whatever random value it had. It lies past 2 MB, so a
    // comparison that stopped after the start of the file would miss it.
    changed[2 * 1048576 + 5] = char(changed[2 * 1048576 + 5] ^ 1);
    EXPECT_FALSE(VerifyOnCard(write("card/changed.bin", changed), written, written.size(), reason));
    EXPECT_EQ(reason, "what the card gives back is not what was written");

    EXPECT_FALSE(VerifyOnCard(path("card/none.bin"), written, written.size(), reason));
    EXPECT_TRUE(reason.startsWith("it could not be read back (")) << reason.toStdString();
    // The system's error text stands inside the brackets, and its own full stop must be taken off
    // first.
    EXPECT_FALSE(reason.endsWith(".)"));
}

TEST_F(SDCardTest, CopyGoesOnPastAFailedFileAndRetriesOnlyWrites) {
    write("Build/Flash/app.cfg", "{\"app\":\"Main\"}");
    write("Build/Flash/Main.kxr", QByteArray(2048, 'k'));
    write("Build/Flash/blocked/x.png", "x");
    write("Build/Flash/dir.bin", "d");
    write("Build/Flash/sub/deep/tile.png", "tile");
    // Two different obstacles: a file in the place of a folder, which stops the creation of the
    // folder, and a folder in the place of a file, which stops the write itself.
    write("card/blocked", "a file where the folder would go");
    QDir().mkpath(card() + "/dir.bin");  // a folder where the file would go
    write("card/keep.txt", "theirs");
    write("card/Main.kxr", "old program");

    QStringList list;
    std::int64_t total = 0;
    ListProgramFiles(flash(), list, total);
    TSDCardCopyResult result;
    QStringList lines;
    QList<int> levels;
    CopyProgramFiles(result, flash(), card(), list, [&](const QString& t, int level) {
        lines << t;
        levels << level;
    });
    EXPECT_EQ(result.FileCount, 5);
    // app.cfg, Main.kxr and tile.png arrive; only their bytes are counted, 14 + 2048 + 4 = 2066.
    EXPECT_EQ(result.Copied, 3);
    EXPECT_EQ(result.Failed, 2);
    EXPECT_EQ(result.Bytes, 14 + 2048 + 4);
    EXPECT_EQ(read("card/Main.kxr"), QByteArray(2048, 'k'));
    EXPECT_EQ(read("card/sub/deep/tile.png"), "tile");
    EXPECT_EQ(read("card/keep.txt"), "theirs");  // nothing else on the card is touched

    // Five files give six lines, because dir.bin reports its retry and then its failure. ASSERT_
    // protects the indexing that follows.
    ASSERT_EQ(lines.size(), 6) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "  app.cfg  (1 KB)");
    EXPECT_EQ(lines[1], "  blocked/x.png: NOT COPIED: its folder could not be made on the card.");
    EXPECT_EQ(levels[1], kProgressFailed);  // no second try for a folder
    EXPECT_TRUE(lines[2].startsWith("  dir.bin: it could not be written (")) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].endsWith("). Copying it again..."));
    EXPECT_EQ(levels[2], kProgressRetry);
    EXPECT_TRUE(lines[3].startsWith("  dir.bin: NOT COPIED: it could not be written ("));
    EXPECT_EQ(levels[3], kProgressFailed);
    EXPECT_EQ(lines[4], "  Main.kxr  (2 KB)");
    EXPECT_EQ(lines[5], "  sub/deep/tile.png  (1 KB)");
    EXPECT_EQ(levels[5], kProgressCopied);
}

TEST_F(SDCardTest, AVolumeIsProbedOnlyWhenReadable) {
    TSDCardDrive drive;
    // The test folder is normally on a fixed disk, so false is passed here to accept it; the list
    // below is probed with true.
    ASSERT_TRUE(ProbeDrive(folder.path(), false, drive));
    EXPECT_TRUE(drive.Root.endsWith('/'));
    EXPECT_GT(drive.TotalBytes, 0);
    EXPECT_GE(drive.FreeBytes, 0);
    EXPECT_GT(drive.ClusterBytes, 0);
    EXPECT_FALSE(ProbeDrive(path("no/such/volume"), false, drive));
    // Whatever this machine has mounted, the list holds removable volumes only.
    for (const TSDCardDrive& d : ListCardDrives()) EXPECT_TRUE(ProbeDrive(d.Root, true, drive)) << d.Root.toStdString();
}

TEST(SDCardDialogTest, CopyIsOfferedOnlyWithACardChosen) {
    const TSDCardDrive a{"/media/a/", "GAMES", "vfat", 1 << 30, 1 << 20, 4096, "Snake"};
    const TSDCardDrive b{"/media/b/", "", "exfat", 1 << 30, 1 << 20, 4096, ""};
    TSDCardDriveArray listed;
    // The lister reads the local variable by reference, so a later change to "listed" is what the
    // next Refresh finds.
    SetDriveLister([&] { return listed; });
    TSDCardDialog dialog(nullptr, "Main", 3, 5000);
    // 5000 bytes round up to 5 KB.
    EXPECT_EQ(dialog.lblTitle->text(), "Copy \"Main\" to an SD card  (3 files, 5 KB)");
    EXPECT_EQ(dialog.size(), QSize(620, 330));
    EXPECT_TRUE(dialog.btCopy->isDefault());

    dialog.SetDrives({});
    EXPECT_FALSE(dialog.btCopy->isEnabled());
    EXPECT_EQ(dialog.lblState->text(),
              "No card found. Put the SD card in the card reader of this computer and press Refresh.");

    listed = {a};
    dialog.btRefresh->click();  // the only card is chosen at once
    TSDCardDrive chosen;
    ASSERT_TRUE(dialog.SelectedDrive(chosen));
    EXPECT_EQ(chosen.Root, "/media/a/");
    EXPECT_TRUE(dialog.btCopy->isEnabled());
    EXPECT_TRUE(dialog.lblState->text().startsWith("This card starts \"Snake\" now."));
    EXPECT_EQ(dialog.lbDrives->item(0)->text(), DriveCaption(a));

    // With two cards the earlier choice is dropped, though the same card is still listed: the user
    // has to pick the target again before anything is copied.
    dialog.SetDrives({a, b});
    EXPECT_FALSE(dialog.SelectedDrive(chosen));
    EXPECT_FALSE(dialog.btCopy->isEnabled());
    dialog.lbDrives->setCurrentRow(1);
    EXPECT_TRUE(dialog.btCopy->isEnabled());
    EXPECT_TRUE(dialog.lblState->text().startsWith("The files of the program are copied to the card."));
    // A double click accepts the dialog with the current row, and the choice must still be
    // readable after that.
    dialog.ListDblClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(dialog.SelectedDrive(chosen));
    EXPECT_EQ(chosen.Root, "/media/b/");
    // Must be undone before the test ends, since the lister refers to a local variable and would
    // outlive it.
    SetDriveLister(nullptr);
}
