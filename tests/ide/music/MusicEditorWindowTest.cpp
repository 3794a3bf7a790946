// The music editor window offscreen: real widgets, keys sent by Qt Test, the
// preview through the recording fakes, message boxes answered by the tests.
#include "../FullDisk.h"
#include "MusicPreviewFakes.h"
#include "music/widgets/uMusicEditor.h"
#include "music/widgets/uMusicGrids.h"
#include "music/widgets/uMusicInstrumentDialog.h"
#include "debugger/widgets/uPotentiometer.h"
#include "music/widgets/uMusicStatusBar.h"
#include "music/widgets/uMusicTemplateDialog.h"
#include "shell/IdeServices.h"
#include "shell/uProjectManager.h"
#include "shell/uPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QPushButton>
#include <QDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A file that cannot be opened reads as empty bytes, so a comparison with an empty result cannot
// tell a missing file from an empty one.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The return type must be void, because ASSERT_TRUE leaves the function with a plain return. A
// failure here ends only this helper; the calling test carries on.
void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Holds the window together with what it talks to: the preview fakes, a temporary folder, and
// lists of the messages and questions it raised. Members are destroyed in reverse order, so the
// form, declared last, goes before the fakes and nodes that it may still point to.
struct MusicEditorWindow : ::testing::Test {
    TFakePreview fakes;
    QTemporaryDir dir;
    std::vector<std::unique_ptr<TProjectNode>> nodes;
    QStringList messages;
    QStringList asked;
    // Read at the moment a question is asked, so a test can change it between two closes without
    // installing the handler again.
    uPrompts::TAnswer answer = uPrompts::TAnswer::Cancel;
    std::unique_ptr<TFormMusicEditor> form;

    void SetUp() override {
        // Each message is stored as caption, a bar, then text, which lets a test compare both in
        // one string. The handler captures the fixture, so it must not outlive it.
        uDialogs::SetMessageHandler([this](const QString& c, const QString& t, TMsgDlgType) { messages << c + "|" + t; });
        uPrompts::SetAskHandler([this](const QString& title, const QString& text) {
            asked << title + "|" + text;
            return answer;
        });
        form = std::make_unique<TFormMusicEditor>();
        form->resize(1373, 800);
        form->show();
    }
    void TearDown() override {
        // The form goes first, while the handlers are still in place, so anything it reports while
        // closing reaches the lists. Handlers and file writer are global and are cleared so that
        // the next test does not inherit them.
        form.reset();
        uDialogs::SetMessageHandler(nullptr);
        uPrompts::SetAskHandler(nullptr);
        TFormMusicEditor::SetMusicFileWriter(nullptr);
    }
    // With no content the node has a path but no file on disk, which is how a test gets a missing
    // song. IDs count up from 100 and so differ within a test. The nodes live on the heap, so the
    // returned pointer stays valid when the vector grows.
    TProjectNode* Node(const QString& name, const QByteArray* content = nullptr) {
        auto node = std::make_unique<TProjectNode>();
        node->ID = static_cast<std::int32_t>(nodes.size()) + 100;
        node->NodeType = pntMusic;
        node->Name = name;
        node->FileName = name;
        node->FullPath = dir.filePath("Music/" + name);
        node->FilePathRelative = "Music\\" + name;
        if (content) Write(node->FullPath, *content);
        nodes.push_back(std::move(node));
        return nodes.back().get();
    }
    // Looked up afresh on each call, so after opening a second file the same expression means the
    // new tab. Keep the pointer in a variable if the earlier tab is still needed.
    TMusicEditorTabData* Tab() { return form->ActiveTab(); }
    QString Caption() { return form->PageControl()->tabText(form->PageControl()->currentIndex()); }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(Tab()->Tracker, static_cast<Qt::Key>(key), mods);
    }
};

// Four song rows: a C-4 on the first tone channel, two empty rows and an end command. The grid
// puts two header rows above them, so song row 0 is grid row 2, and Cell(1, 2), column before row,
// is that C-4.
const QByteArray kSong = R"({"format":"tracker","tickMs":72,"rowTicks":8,"instruments":[{"id":0,"type":"tone"},{"id":1,"type":"noise"}],
    "rows":[{"ch0":{"note":60,"inst":0}},{},{},{"cmd":{"type":"end"}}]})";

TEST_F(MusicEditorWindow, OpenMissingUnreadableAndAgain) {
    TProjectNode* missing = Node("new.kms");
    form->OpenFile(missing);
    // Opening the same node twice must reuse its tab, which is why one page is expected below.
    form->OpenFile(missing);
    ASSERT_EQ(form->PageControl()->count(), 1);
    EXPECT_EQ(Caption(), "new.kms");
    EXPECT_FALSE(Tab()->Sheet.modified);
    EXPECT_EQ(Tab()->Tempo->value(), 72);
    EXPECT_EQ(Tab()->RowTicks->value(), 8);
    EXPECT_TRUE(Tab()->Loop->isChecked());
    EXPECT_EQ(Tab()->Sheet.Cell(1, 2), "C-4");
    EXPECT_TRUE(messages.isEmpty());

    const QByteArray bad = "[1]";
    form->OpenFile(Node("bad.kms", &bad));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Music file could not be opened as tracker data|music file root must be a JSON object\n"
                           "A new tracker view was created; save only if you want to replace the file.");
    EXPECT_EQ(form->PageControl()->count(), 2);
    EXPECT_EQ(Tab()->Sheet.SongRows(), 4);
    EXPECT_FALSE(Tab()->Sheet.modified);
    // A file that fails to parse gets a fresh song in its tab, but the bytes on disk stay as they
    // were until the user saves.
    EXPECT_EQ(ReadAll(nodes.back()->FullPath), bad);
}

TEST_F(MusicEditorWindow, ModifiedSavedAndFailedSaves) {
    TProjectNode* node = Node("song.kms", &kSong);
    form->OpenFile(node);
    Tab()->Tempo->setValue(90);
    EXPECT_EQ(Caption(), "song.kms*");
    EXPECT_EQ(form->SaveButton()->text(), "Save ●");
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Caption(), "song.kms");
    EXPECT_EQ(form->SaveButton()->text(), "Save");
    EXPECT_EQ(form->ValidationText(), "● saved");
    EXPECT_NE(ReadAll(node->FullPath).indexOf("\"tickMs\" : 90"), -1);

    // A full disk: the old bytes stay, the tab stays modified, the status and a message say why.
    const QByteArray before = ReadAll(node->FullPath);
    Tab()->Volume->setValue(12);
    {
        // Writes fail only while this object lives. The block ends before the SaveAll part, which
        // needs a working disk for the second song.
        TFullDisk full;
        Key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(messages.value(0), "Error saving music|Could not write " + node->FullPath + ": File too large");
        EXPECT_EQ(form->ValidationText(), "● not saved");
        EXPECT_EQ(Caption(), "song.kms*");
        EXPECT_EQ(ReadAll(node->FullPath), before);
        EXPECT_TRUE(Tab()->Sheet.modified);
        // Answering Yes starts a save, and that save fails too. The tab must then stay open, or
        // closing would throw away the only copy of the change.
        answer = uPrompts::TAnswer::Yes;
        form->CloseFile(node->ID, true);
        EXPECT_EQ(asked.value(0), "Save music|There are unsaved changes in \"song.kms\". Save before closing?");
        EXPECT_TRUE(form->IsFileOpen(node));
    }
    // A failed save must not leave its temporary file behind. The filter includes hidden files
    // because such a name may begin with a dot.
    EXPECT_TRUE(QDir(QFileInfo(node->FullPath).path()).entryList({"*.kivo-save"}, QDir::Files | QDir::Hidden).isEmpty());

    // SaveAll: false for the failing tab, the other saved all the same.
    TProjectNode* other = Node("other.kms", &kSong);
    form->OpenFile(other);
    Tab()->Tempo->setValue(50);
    TFormMusicEditor::SetMusicFileWriter([node](const QString& path, const QByteArray& bytes, QString& error) {
        // The comma expression sets the error text and then returns false. Only the first song is
        // refused; the path is converted first so that both sides use the same separators.
        if (path == QDir::fromNativeSeparators(node->FullPath)) return error = "denied", false;
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    });
    // One failure makes the whole result false, but it must not stop the loop: the other song
    // still has to be written and lose its modified mark.
    EXPECT_FALSE(form->SaveAllFiles());
    EXPECT_FALSE(form->IsFileModified(other->ID));
    EXPECT_TRUE(form->IsFileModified(node->ID));
}

TEST_F(MusicEditorWindow, ReadOnlyFolderKeepsTheFile) {
    // Root ignores permission bits, so the save would succeed and the test would prove nothing.
    if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    TProjectNode* node = Node("song.kms", &kSong);
    form->OpenFile(node);
    Tab()->Tempo->setValue(99);
    const QString folder = QFileInfo(node->FullPath).absolutePath();
    // Taking away write permission on the folder stops new files from being created in it, while
    // the song file itself keeps its own permissions. A save that goes through a new file beside
    // the old one therefore fails with the old bytes intact.
    ASSERT_EQ(chmod(folder.toLocal8Bit().constData(), 0500), 0);
    EXPECT_FALSE(form->SaveTab(Tab()));
    // Restored before the remaining checks so that the temporary folder can be deleted. The check
    // above is an EXPECT, which does not leave the test, so this line is reached even when it
    // fails.
    chmod(folder.toLocal8Bit().constData(), 0700);
    EXPECT_TRUE(messages.value(0).startsWith("Error saving music|"));
    EXPECT_EQ(ReadAll(node->FullPath), kSong);
    EXPECT_TRUE(Tab()->Sheet.modified);
}

TEST_F(MusicEditorWindow, CloseQuestionsRenameAndConfirm) {
    TProjectNode* node = Node("song.kms", &kSong);
    form->OpenFile(node);
    EXPECT_TRUE(form->ConfirmCloseAll());
    EXPECT_TRUE(asked.isEmpty());
    Tab()->Tempo->setValue(80);
    answer = uPrompts::TAnswer::Cancel;
    form->CloseFile(node->ID, true);
    EXPECT_TRUE(form->IsFileOpen(node));
    EXPECT_TRUE(form->IsFileModified(node->ID));

    node->Name = "renamed.kms";
    node->FullPath = dir.filePath("Music/renamed.kms");
    // The node is changed first and the editor told afterwards. The tab must take the new name yet
    // keep its unsaved tempo of 80, so a rename may not reload the file.
    form->FileRenamed(node);
    EXPECT_EQ(Caption(), "renamed.kms*");
    EXPECT_EQ(Tab()->Tempo->value(), 80);

    EXPECT_FALSE(form->ConfirmCloseAll());
    EXPECT_EQ(asked.last(), "Unsaved changes|There are unsaved changes in \"renamed.kms\".\r\n\r\nDo you want to save before closing?");
    answer = uPrompts::TAnswer::No;
    // Answering No lets the close go ahead but does not itself close the tab, which is why
    // CloseFile follows and asks again.
    EXPECT_TRUE(form->ConfirmCloseAll());
    form->CloseFile(node->ID, true);
    EXPECT_FALSE(form->IsFileOpen(node));
    // The renamed path never had a file, so its absence shows that No did not save.
    EXPECT_FALSE(QFile::exists(node->FullPath));

    TProjectNode* saved = Node("yes.kms", &kSong);
    form->OpenFile(saved);
    Tab()->Tempo->setValue(81);
    answer = uPrompts::TAnswer::Yes;
    form->CloseFile(saved->ID, true);
    EXPECT_FALSE(form->IsFileOpen(saved));
    EXPECT_NE(ReadAll(saved->FullPath).indexOf("\"tickMs\" : 81"), -1);
}

TEST_F(MusicEditorWindow, ValidateWritesToThePrivateFolder) {
    const QString planted = QDir::tempPath() + "/song.kmu";
    QFile::remove(planted);
    const QString target = dir.filePath("victim");
    Write(target, "keep");
    // Puts a link in the shared temporary folder under the name the compiled song will have. If
    // validation wrote there, it would go through the link and overwrite "keep" in the target.
    ASSERT_TRUE(QFile::link(target, planted));
    form->OpenFile(Node("song.kms", &kSong));
    Key(Qt::Key_F9);
    const QString out = TFormMusicEditor::PreviewFolder() + "/song.kmu";
    ASSERT_TRUE(QFile::exists(out));
    EXPECT_EQ(form->ValidationText(), QString("valid - %1 bytes").arg(QFileInfo(out).size()));
    struct stat st {};
    ASSERT_EQ(stat(TFormMusicEditor::PreviewFolder().toLocal8Bit().constData(), &st), 0);
    // The mask keeps only the permission bits, which must give access to the owner and to nobody
    // else.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(ReadAll(target), "keep");
    QFile::remove(planted);

    // H is not a note letter, so this cell counts as the one error. The sheet accepts the text as
    // typed, and validation is what reports it.
    Tab()->Sheet.SetCell(1, 3, "H-4");
    Key(Qt::Key_F9);
    EXPECT_EQ(messages.value(0), "Music validation failed|1 cell error(s). See red underlined cells.");
}

TEST_F(MusicEditorWindow, TransportAndEditKeys) {
    TProjectNode* node = Node("song.kms", &kSong);
    form->OpenFile(node);
    // The hint says what Play does: the whole song, not a test beep.
    EXPECT_EQ(form->PlayButton()->toolTip(), "Play preview (F5)");
    Tab()->Tracker->setFocus();
    Key(Qt::Key_F5);
    EXPECT_EQ(form->ValidationText(), "► playing @ 22kHz");
    EXPECT_TRUE(form->PlayButton()->isChecked());
    // Alt with a digit mutes a channel. Keys count from 1 and channels from 0, so Alt+2 is channel
    // 1. It is pressed during playback, so the running player must hear of it as well as the
    // sheet.
    Key(Qt::Key_2, Qt::AltModifier);
    EXPECT_TRUE(Tab()->Sheet.mute[1]);
    EXPECT_TRUE(fakes.log.calls.contains("mute 1"));
    Key(Qt::Key_F6);
    EXPECT_EQ(form->ValidationText(), "▌▌ paused @ 22kHz");
    // The second F6 resumes, so F8 below stops a song that is playing and not one that is paused.
    Key(Qt::Key_F6);
    Key(Qt::Key_F8);
    EXPECT_EQ(form->ValidationText(), "■ stopped");
    EXPECT_FALSE(form->PlayButton()->isChecked());

    Tab()->Sheet.startRow = 2;
    Tab()->Sheet.SetCursor(1, 3);
    // The selection is a single cell. The start row is set to 2 while the cursor is on song row 1,
    // so "seek 2" can only have come from the start row.
    Tab()->Sheet.selection = {1, 3, 1, 3};
    // Cleared so that the first entry read below belongs to this key press and not to the earlier
    // playback.
    fakes.log.calls.clear();
    Key(Qt::Key_F5, Qt::ControlModifier);  // one row: from the start row
    EXPECT_EQ(fakes.log.calls.value(0), "seek 2");
    form->CloseFile(node->ID, false);  // the playing tab stops first
    EXPECT_TRUE(fakes.log.calls.contains("stop now"));
    EXPECT_FALSE(form->Preview().HasPlayer());

    form->OpenFile(Node("edit.kms", &kSong));
    Tab()->Tracker->setFocus();
    Tab()->Sheet.SetCursor(1, 2);
    // The song has 4 rows: Insert makes 5, Ctrl+D copies one for 6, and Shift+Delete takes one
    // away for 5. The C-4 is still in grid row 2 afterwards, which gives the transpose keys below
    // a known start.
    Key(Qt::Key_Insert);
    EXPECT_EQ(Tab()->Sheet.SongRows(), 5);
    Key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(Tab()->Sheet.SongRows(), 6);
    Key(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(Tab()->Sheet.SongRows(), 5);
    Tab()->Sheet.SetCursor(1, 2);
    // Shift+Up raises the note by a semitone and Shift+PageUp by an octave, so C-4 becomes C#4 and
    // then C#5. Each key is its own undo step: one Ctrl+Z goes back to C#4 only.
    Key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(Tab()->Sheet.Cell(1, 2), "C#4");
    Key(Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_EQ(Tab()->Sheet.Cell(1, 2), "C#5");
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Tab()->Sheet.Cell(1, 2), "C#4");
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Tab()->Sheet.Cell(1, 2), "C#5");
    EXPECT_EQ(Caption(), "edit.kms*");
}

TEST_F(MusicEditorWindow, NoteKeysAndStepRecording) {
    form->OpenFile(Node("song.kms", &kSong));
    Tab()->Tracker->setFocus();
    Tab()->Sheet.SetCursor(2, 2);  // an Inst cell: note keys only play
    // Octaves above 7 are held at 7. Note keys span two octaves upwards from it, so the limit
    // keeps the highest ones within the note range.
    form->SetInputOctave(9);
    EXPECT_EQ(form->InputOctave(), 7);
    fakes.log.calls.clear();
    QTest::keyPress(Tab()->Tracker, Qt::Key_U);
    // QTest key presses are not marked as repeats, so the event is built by hand with its last
    // argument true, as when a key is held down. Repeats must not start the note again, hence a
    // single play below.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_U, Qt::NoModifier, "u", true);
    QApplication::sendEvent(Tab()->Tracker, &repeat);
    QApplication::sendEvent(Tab()->Tracker, &repeat);
    QTest::keyRelease(Tab()->Tracker, Qt::Key_U);
    EXPECT_EQ(fakes.log.calls.count("output play"), 1);
    // Octave 7 starts at C-7, which is 8 * 12 = 96. U is the B of the upper key row, 23 semitones
    // higher, which gives 119.
    EXPECT_EQ(fakes.log.lastSong->rows[0].cells[0].note, 119);

    // Step recording with a tone instrument on the noise column.
    form->SetInputOctave(3);
    form->KeyboardWriteButtonClick();
    Tab()->KeyboardInstrument->setCurrentIndex(0);  // instrument 0, a tone
    // Four columns for each of the four tone channels fill 1 to 16, so 17 is the noise channel's
    // note column and 18 its instrument.
    Tab()->Sheet.SetCursor(17, 3);
    QTest::keyClick(Tab()->Tracker, Qt::Key_Z);
    EXPECT_EQ(Tab()->Sheet.Cell(17, 3), "N01");
    // A tone instrument cannot play on the noise channel, so the note is written and the
    // instrument cell stays empty. One undo must take the note out again.
    EXPECT_EQ(Tab()->Sheet.Cell(18, 3), "..");
    EXPECT_EQ(form->StatusText(), "Note recorded without instrument — pick a noise instrument for this channel");
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Tab()->Sheet.Cell(17, 3), "---");
}

// What a user's hands meet on the grid: REC shows itself on, the status line
// follows each action, a digit in a number column is typed, a note key on a
// note cell plays, and the row lit as playing is the one recorded into.
TEST_F(MusicEditorWindow, TheGridAsAUserMeetsIt) {
    form->OpenFile(Node("song.kms", &kSong));
    QToolButton* rec = nullptr;
    // The button is found by its label, so renaming it in the window breaks this search; the
    // assertion below catches that before the pointer is used.
    for (QToolButton* b : form->findChildren<QToolButton*>())
        if (b->text() == "REC") rec = b;
    ASSERT_NE(rec, nullptr);
    Tab()->Tracker->setFocus();

    // Cleared, then a click elsewhere: the message goes with the action.
    Tab()->Sheet.SetCursor(1, 2);
    Key(Qt::Key_Delete);
    EXPECT_EQ(form->StatusText(), "Cleared 1 cell(s)");
    QTest::mouseClick(Tab()->Tracker->viewport(), Qt::LeftButton, {},
                      Tab()->Tracker->visualRect(Tab()->TrackerModel->index(3, 5)).center());
    EXPECT_TRUE(form->StatusText().startsWith("Row 001")) << form->StatusText().toStdString();

    // 3 in a Dur cell is the digit 3, typed into the cell, no note played.
    fakes.log.calls.clear();
    // The sheet takes column before row, while the model index on the next line takes row before
    // column. Both name the same Dur cell, column 4 of grid row 3.
    Tab()->Sheet.SetCursor(4, 3);
    form->ActiveTab()->Tracker->setCurrentIndex(Tab()->TrackerModel->index(3, 4));
    Key(Qt::Key_3);
    auto* cellEditor = Tab()->Tracker->findChild<QLineEdit*>();
    ASSERT_NE(cellEditor, nullptr);
    EXPECT_EQ(cellEditor->text(), "3");
    QTest::keyClick(cellEditor, Qt::Key_Return);  // the delegate commits on the next turn of the loop
    // The commit comes from the event loop after Return, so the test waits for the cell to change,
    // for at most two seconds. The comparison that follows is by number, so padding in the cell
    // does not matter.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Tab()->Sheet.Cell(4, 3) != ".."; }, 2000));
    EXPECT_EQ(Tab()->Sheet.Cell(4, 3).toInt(), 3);
    EXPECT_EQ(fakes.log.calls.count("output play"), 0);

    // n on a note cell plays its note and opens no editor.
    form->ActiveTab()->Tracker->setCurrentIndex(Tab()->TrackerModel->index(4, 1));
    const QString before = Tab()->Sheet.Cell(1, 4);
    QTest::keyPress(Tab()->Tracker, Qt::Key_N);
    QTest::keyRelease(Tab()->Tracker, Qt::Key_N);
    EXPECT_EQ(fakes.log.calls.count("output play"), 1);
    EXPECT_EQ(Tab()->Tracker->findChild<QLineEdit*>(), nullptr) << "an editor opened";
    EXPECT_EQ(Tab()->Sheet.Cell(1, 4), before);

    // REC on: pressed colour; a recorded note lights its own row as playing
    // and the status line shows the cursor's line, not the last message.
    const QString off = rec->styleSheet();
    rec->click();
    EXPECT_TRUE(rec->styleSheet().contains("#b4544e", Qt::CaseInsensitive)) << rec->styleSheet().toStdString();
    Tab()->KeyboardInstrument->setCurrentIndex(0);
    form->ActiveTab()->Tracker->setCurrentIndex(Tab()->TrackerModel->index(4, 1));
    // Emptied first so that the C-3 found below must have come from the recorded key.
    Key(Qt::Key_Delete);
    QTest::keyPress(Tab()->Tracker, Qt::Key_Z);
    QTest::keyRelease(Tab()->Tracker, Qt::Key_Z);
    EXPECT_EQ(Tab()->Sheet.Cell(1, 4), "C-3");
    // The preview counts song rows, so grid row 4 is reported as 2.
    EXPECT_EQ(form->Preview().PlayingRow(), 2);
    EXPECT_EQ(form->Preview().Previewed(), &Tab()->Sheet);
    EXPECT_TRUE(form->StatusText().startsWith("Row 003")) << form->StatusText().toStdString();
    // A timer tick with no song running must not clear the lit row or move it on.
    form->Preview().TimerTick();
    EXPECT_EQ(form->Preview().PlayingRow(), 2);
    rec->click();
    EXPECT_EQ(rec->styleSheet(), off);
}

// The knobs of the instrument dialog show their values as they turn.
TEST_F(MusicEditorWindow, InstrumentKnobsShowTheirValues) {
    InstrumentJson::TInstrumentRecord record;
    record.volume = 185;
    record.duty = 50;
    TInstrumentEditorForm dialog(form.get(), record, "Lead", nullptr, nullptr);
    EXPECT_EQ(dialog.volumeLabel->text(), "Volume 185");
    EXPECT_EQ(dialog.dutyLabel->text(), "Duty 50%");
    // Only the knobs are turned here; the labels have to follow through the dialog's own
    // connections.
    dialog.volumeKnob->SetPosition(12);
    dialog.dutyKnob->SetPosition(25);
    EXPECT_EQ(dialog.volumeLabel->text(), "Volume 12");
    EXPECT_EQ(dialog.dutyLabel->text(), "Duty 25%");
}

TEST_F(MusicEditorWindow, InstrumentsPanel) {
    form->OpenFile(Node("song.kms", &kSong));
    TMusicEditorTabData* tab = Tab();
    // Turns instrument 0 into a noise instrument directly in the sheet, behind the model's back.
    // Sync then brings the model up to date before an editor is opened on it.
    tab->Sheet.SetInstrumentCell(2, 1, "noise");
    tab->InstrumentModel->Sync();
    tab->Instruments->setCurrentIndex(tab->InstrumentModel->index(1, 3));
    tab->Instruments->edit(tab->InstrumentModel->index(1, 3));
    auto* combo = tab->Instruments->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    // Column 3 offers waves for a tone and noise modes for noise. The order matters, because a
    // mode is stored as its index: "short" is 2 and "dark" is 3.
    EXPECT_EQ(items, (QStringList{"white", "periodic", "short", "dark"}));
}

TEST(MusicStatusBar, PaintingRules) {
    QFont mono("DejaVu Sans Mono");
    mono.setPixelSize(12);
    const QFontMetrics fm(mono);
    const QString five = "abcde";
    // Text exactly as wide as the space must come back whole, without an ellipsis.
    EXPECT_EQ(uMusicStatusBar::ShortenText(fm, five, fm.horizontalAdvance(five)), five);
    EXPECT_EQ(uMusicStatusBar::ShortenText(fm, five, 5), "abcd…");
    EXPECT_EQ(uMusicStatusBar::MeterColour(217), QColor(0xE8, 0x5F, 0x5F));
    // Tests the edges of the bands: 153 is the lowest yellow, 152 is still green, and 217 is
    // already red.
    EXPECT_EQ(uMusicStatusBar::MeterColour(153), QColor(0xFF, 0xE0, 0x66));
    EXPECT_EQ(uMusicStatusBar::MeterColour(152), QColor(0x66, 0xFF, 0x66));

    QImage image(800, 36, QImage::Format_RGB32);
    QPainter p(&image);
    const int levels[5] = {1, 0, 0, 0, 255};
    uMusicStatusBar::Paint(p, 800, 36, "Ready", "● ok", 0x5FB872, levels);
    // Painting has to be finished before the image is read back.
    p.end();
    // Meter 0 starts at max(12, 800 - 394); its bar is 1 pixel high.
    const int left = 406, x = left + 3;
    int lit = 0;
    // Counts green pixels down one column inside the first meter. Level 1 out of 255 is far less
    // than one pixel of height, yet it must still show as one.
    for (int y = 0; y < 36; ++y)
        if (image.pixelColor(x, y) == QColor(0x66, 0xFF, 0x66)) ++lit;
    EXPECT_EQ(lit, 1);
}

TEST(MusicTemplateDialog, ListDescriptionAndAnswers) {
    TMusicTemplateDialog dialog;
    ASSERT_EQ(dialog.list->count(), 4);
    EXPECT_EQ(dialog.list->item(2)->text(), "Chiptune lead");
    // No row has been chosen yet, so this text shows that the dialog opens with its first template
    // selected.
    EXPECT_EQ(dialog.description->text(), "A blank song with default instruments and one END row.");
    dialog.list->setCurrentRow(3);
    EXPECT_EQ(dialog.description->text(), "Fast minor ostinato with noise drums.");
    EXPECT_EQ(dialog.SelectedIndex(), 3);

    auto run = [](std::function<void(TMusicTemplateDialog&)> act, int& index) {
        bool result = false;
        // The picker blocks in its own event loop, so the action is queued before the call and
        // runs once the dialog is up. Capturing act by reference works because the timer fires
        // while run is still waiting.
        QTimer::singleShot(0, [&] {
            if (auto* d = dynamic_cast<TMusicTemplateDialog*>(QApplication::activeModalWidget())) act(*d);
        });
        result = uMusicTemplates::PickMusicTemplate(nullptr, index);
        return result;
    };
    int index = -1;
    EXPECT_TRUE(run([](TMusicTemplateDialog& d) { d.list->setCurrentRow(2), d.accept(); }, index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(run([](TMusicTemplateDialog& d) { d.list->setCurrentRow(2), d.reject(); }, index));
    // Rejecting sets the index back to 0 even though row 2 was selected, so callers must look at
    // the returned flag and not at the index alone.
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(run([](TMusicTemplateDialog& d) { d.close(); }, index));  // the close box
}
}  // namespace

#include "music/uMusicSubsystem.h"
#include "music/widgets/MusicEditorSubsystem.h"
#include "shell/uIdeSubsystem.h"

namespace {
// The document kind and listener the IDE reaches the editor through.
TEST_F(MusicEditorWindow, DocumentKindAndListener) {
    form.reset();  // the registration makes its own window
    RegisterMusicEditorSubsystem();
    const TDocumentKind* kind = FindDocumentKind(pntMusic);
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->Id, "music");
    // The folder and the upper-case extension must not prevent the match.
    EXPECT_EQ(FindDocumentKindForFile("a/b/song.KMS"), kind);
    TProjectNode* a = Node("a.kms", &kSong);
    TProjectNode* b = Node("b.kms", &kSong);
    kind->Editor->Open(a);
    kind->Editor->Open(b);
    ASSERT_TRUE(FormMusicEditor);
    EXPECT_TRUE(kind->Editor->IsOpen(a));
    // The file opened last is the active one, so only b changes.
    FormMusicEditor->ActiveTab()->Tempo->setValue(60);  // b
    EXPECT_TRUE(kind->Editor->IsModified(b));
    EXPECT_FALSE(kind->Editor->IsModified(a));
    // With a writer that always refuses, SaveAll has to report failure and leave b modified, so
    // that the second attempt with the default writer still has something to save.
    TFormMusicEditor::SetMusicFileWriter([](const QString&, const QByteArray&, QString& e) { return e = "no", false; });
    EXPECT_FALSE(kind->Editor->SaveAll());
    TFormMusicEditor::SetMusicFileWriter(nullptr);
    EXPECT_TRUE(kind->Editor->SaveAll());
    EXPECT_FALSE(kind->Editor->IsModified(b));

    // A silent reload takes the file as it is on disk, without a question.
    Write(b->FullPath, R"({"format":"tracker","tickMs":33,"rows":[]})");
    // Makes the tab differ from the file once more. The silent reload must drop this 61 and show
    // the 33 just written to disk.
    FormMusicEditor->ActiveTab()->Tempo->setValue(61);
    kind->Editor->Reload(b, true);
    EXPECT_TRUE(asked.isEmpty());
    ASSERT_TRUE(kind->Editor->IsOpen(b));
    EXPECT_EQ(FormMusicEditor->ActiveTab()->Sheet.Tempo(), 33);

    const TIdeSubsystem* music = nullptr;
    for (const TIdeSubsystem& s : IdeSubsystems())
        if (s.Name == "music") music = &s;
    ASSERT_TRUE(music && music->Listener);
    music->Listener->NodeRemoved(a);
    EXPECT_FALSE(kind->Editor->IsOpen(a));
    // Allowed without a question, because the reload left b unmodified and a has been closed.
    EXPECT_TRUE(music->Listener->ProjectMayClose());
    music->Listener->ProjectClosed();
    EXPECT_FALSE(kind->Editor->IsOpen(b));
    // This window was made through the registration and not by the fixture, whose own form is
    // already empty, so it is deleted by hand.
    delete FormMusicEditor.data();
    RegisterMusicSubsystem();
}
}  // namespace

namespace {
TEST_F(MusicEditorWindow, MouseOnTheGrid) {
    form->OpenFile(Node("song.kms", &kSong));
    QTableView* grid = Tab()->Tracker;
    QTableView* header = Tab()->TrackerHeader;
    // Scrolls the grid so that its own top row leaves the view. The header is a separate table and
    // must still show its cells, which the clicks below rely on.
    grid->verticalScrollBar()->setValue(1);  // the header rows stay in view
    QApplication::processEvents();
    const QRect dur = header->visualRect(Tab()->TrackerModel->index(0, 8));  // Tone 1's Dur header
    ASSERT_TRUE(header->viewport()->rect().contains(dur));
    // The two buttons share one header cell, and the flag picks which: false is mute, true is
    // solo. Column 8 ends the second group of four columns, hence channel 1.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, TTrackerGridDelegate::ChannelButton(dur, false).center());
    EXPECT_TRUE(Tab()->Sheet.mute[1]);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, TTrackerGridDelegate::ChannelButton(dur, true).center());
    EXPECT_TRUE(Tab()->Sheet.solo[1]);

    // Back to the top so that the cells clicked next lie inside the viewport.
    grid->scrollToTop();
    const QPoint row2 = grid->visualRect(Tab()->TrackerModel->index(4, 0)).center();
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, row2);
    EXPECT_EQ(Tab()->Sheet.startRow, 2);
    EXPECT_EQ(form->ValidationText(), "► start row 2");
    const QPoint row0 = grid->visualRect(Tab()->TrackerModel->index(2, 0)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row0);
    // Shift extends the selection from the previous click. Columns run out to 21, the whole width
    // of the song, while the selection itself counts grid rows, so song rows 0 to 2 are 2 to 4.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, row2);
    EXPECT_EQ(form->StatusText(), "Selected row 000 to 002");
    EXPECT_EQ(Tab()->Sheet.selection.top, 2);
    EXPECT_EQ(Tab()->Sheet.selection.bottom, 4);
    EXPECT_EQ(Tab()->Sheet.selection.right, 21);
}
}  // namespace

#include "music/widgets/uMidiImportDialog.h"
#include "music/widgets/uMusicEditorSeams.h"

namespace {
TEST_F(MusicEditorWindow, InstrumentEditThroughTheDialog) {
    form->OpenFile(Node("song.kms", &kSong));
    QToolButton* edit = nullptr;
    QToolButton* midi = nullptr;
    for (QToolButton* b : form->findChildren<QToolButton*>()) {
        if (b->text() == "Edit") edit = b;
        if (b->text() == "MIDI") midi = b;
    }
    ASSERT_TRUE(edit && midi);
    ASSERT_TRUE(midi->isEnabled());

    // The hook stands in for running the dialog modally, and its return value decides whether the
    // edit is accepted. Escape must leave the result as not accepted.
    InstrumentEditorHook() = [](TInstrumentEditorForm& f) {
        f.show();
        QTest::keyClick(&f, Qt::Key_Escape);
        return f.result() == QDialog::Accepted;
    };
    edit->click();  // cancelled: nothing changes
    EXPECT_FALSE(Tab()->Sheet.modified);
    InstrumentEditorHook() = [](TInstrumentEditorForm& f) {
        EXPECT_EQ(f.Name(), "Instrument 0");
        f.volumeKnob->SetPosition(99);
        f.record.volume = 99;
        f.nameBox->setText("Hat");
        return true;
    };
    edit->click();
    // The hook is global, so it is cleared here before another test can open an instrument dialog.
    InstrumentEditorHook() = nullptr;
    EXPECT_EQ(Tab()->Sheet.InstrumentCell(1, 1), "Hat");
    EXPECT_EQ(Tab()->Sheet.InstrumentCell(4, 1), "99");
    EXPECT_EQ(form->StatusText(), "Edited instrument 0");
    EXPECT_EQ(Caption(), "song.kms*");
    // Name and volume were changed by one dialog, and a single undo brings the old name back.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Tab()->Sheet.InstrumentCell(1, 1), "Instrument 0");
}
}  // namespace

#include "MidiTestFiles.h"

#include <QTemporaryDir>

namespace {
TEST_F(MusicEditorWindow, ImportMidiReplacesTheSongAsOneUndoStep) {
    // No song is open yet, so the button has to explain itself and stop before it asks for a file.
    form->btnImportMidiClick();
    EXPECT_EQ(messages.value(0), "Import MIDI|Open or create a music file before importing MIDI.");
    messages.clear();

    form->OpenFile(Node("song.kms", &kSong));
    const QString before = QString::fromUtf8(Tab()->Sheet.TrackerToJson());
    // This local folder hides the fixture's member of the same name. Nodes are still placed in the
    // fixture's folder.
    QTemporaryDir dir;
    const QString path = dir.filePath("tune.mid");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One note in raw MIDI: note on for 60 at velocity 100, then note off. The bytes 0x83 0x60 are
    // a variable-length delay, 3 * 128 + 96 = 480 ticks, which is one quarter note at the 480
    // ticks per quarter expected below.
    f.write(midi_files::Q(midi_files::File({{0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0}})));
    f.close();

    // Both seams are global and return references, so the old functions are kept and put back
    // after the last import.
    auto oldPick = uMusicEditorSeams::PickMidiFile();
    auto oldDialog = uMusicEditorSeams::ShowMidiImportOptions();
    QString title, picked = dir.filePath("missing.mid");
    // Captures by reference, so changing picked later redirects the next import without a new
    // function.
    uMusicEditorSeams::PickMidiFile() = [&](QWidget*, const QString& t) {
        title = t;
        return picked;
    };
    bool accept = false;
    TMidiImportOptions seen;
    uMusicEditorSeams::ShowMidiImportOptions() = [&](QWidget*, const QString&, const QString& song,
                                                     const uMusicEditorSeams::TMidiFileSummary& file, TMidiImportOptions& o) {
        EXPECT_EQ(song, "song");
        EXPECT_EQ(file.notes, 1);
        EXPECT_EQ(file.ppq, 480);
        seen = o;
        return accept;
    };
    form->btnImportMidiClick();
    EXPECT_EQ(title, "Import MIDI into song.kms");
    EXPECT_EQ(messages.value(0), "MIDI analysis failed|MIDI file not found: " + picked);

    picked = path;
    messages.clear();
    form->btnImportMidiClick();  // options cancelled: nothing changes
    EXPECT_TRUE(messages.isEmpty());
    // The options offered to the user start from the open song's volume and loop setting, not from
    // fixed defaults.
    EXPECT_EQ(seen.MasterVolume, Tab()->Volume->value());
    EXPECT_EQ(seen.Loop, Tab()->Loop->isChecked());
    EXPECT_EQ(QString::fromUtf8(Tab()->Sheet.TrackerToJson()), before);

    accept = true;
    form->btnImportMidiClick();
    uMusicEditorSeams::PickMidiFile() = oldPick;
    uMusicEditorSeams::ShowMidiImportOptions() = oldDialog;
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("MIDI import complete|Imported \"song\"\r\n")) << messages[0].toStdString();
    EXPECT_EQ(form->ValidationText(), "MIDI imported");
    EXPECT_EQ(Tab()->Sheet.Cell(1, TrackerCells::kHeaderRows), TrackerCells::NoteToText(60));
    EXPECT_EQ(Caption(), "song.kms*");
    // The whole import has to be one undo step: a single Ctrl+Z must give back the same song text
    // as before.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(QString::fromUtf8(Tab()->Sheet.TrackerToJson()), before);
}

TEST_F(MusicEditorWindow, MidiImportDialogReturnsItsControls) {
    uMusicEditorSeams::TMidiFileSummary file;
    file.channels[0].noteCount = 3;
    file.channels[0].lowestNote = 48;
    file.channels[0].highestNote = 67;
    TMidiImportOptions o = DefaultMidiImportOptions();
    // Queued before the call because the dialog blocks until it is answered; the timer then runs
    // inside its event loop.
    QTimer::singleShot(0, [] {
        QDialog* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        const auto combos = d->findChildren<QComboBox*>();
        // Two general boxes come first, then one for each of the 16 MIDI channels. Channels are
        // indexed from 0, so box 2 + 9 belongs to channel 10.
        ASSERT_EQ(combos.size(), 18);
        combos[0]->setCurrentIndex(2);          // 1/32
        combos[2 + 9]->setCurrentIndex(1);      // MIDI channel 10 ignored
        auto* grid = d->findChild<QTableWidget*>();
        EXPECT_EQ(grid->item(0, 2)->text(), TrackerCells::NoteToText(48) + "-" + TrackerCells::NoteToText(67));
        // A channel without notes shows a dash instead of a range.
        EXPECT_EQ(grid->item(1, 2)->text(), "-");
        EXPECT_EQ(grid->item(9, 4)->text(), "Noise Drums");
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == "Import") b->click();
    });
    ASSERT_TRUE(ShowMidiImportDialog(form.get(), "x.mid", "x", file, o));
    // The options are checked after the call, since accepting the dialog is what must copy its
    // controls into them. The volume was not touched and keeps its default.
    EXPECT_EQ(o.Quantization, 2);
    EXPECT_EQ(o.ChannelTargets[9], 1);
    EXPECT_EQ(o.MasterVolume, 185);
}

// Preview plays the conversion on one player and Import stops it first; a
// file that fails to convert says so in a box.
TEST_F(MusicEditorWindow, MidiImportDialogPreviewAndStop) {
    form->OpenFile(Node("song.kms", &kSong));
    QTemporaryDir mid;
    const QString path = mid.filePath("tune.mid");
    Write(path, midi_files::Q(midi_files::File({{0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0}})));
    uMusicEditorSeams::TMidiFileSummary file;
    TMidiImportOptions o = DefaultMidiImportOptions();
    auto click = [](QDialog& d, const char* name) { d.findChild<QPushButton*>(name)->click(); };
    // The hook replaces the modal run, so the buttons can be pressed directly and no timer is
    // needed.
    ShowMidiImportDialogHook() = [&](QDialog& d) {
        d.findChildren<QComboBox*>()[0]->setCurrentIndex(2);
        click(d, "MidiPreview");
        click(d, "MidiPreview");
        EXPECT_EQ(fakes.log.calls.count("output play"), 2);
        EXPECT_EQ(fakes.log.calls.count("player gone"), 1);  // the first preview's player replaced
        EXPECT_TRUE(form->Preview().HasPlayer());
        // The preview plays a converted song that belongs to no tab, so no sheet is named as its
        // source.
        EXPECT_EQ(form->Preview().Previewed(), nullptr);
        EXPECT_EQ(o.Quantization, 2);  // Preview copied the controls into the options
        EXPECT_FALSE(fakes.log.lastSong->rows.empty());
        return true;
    };
    ASSERT_TRUE(ShowMidiImportDialog(form.get(), path, "tune", file, o));
    EXPECT_FALSE(form->Preview().HasPlayer());  // stopped before the import goes on
    EXPECT_EQ(o.Quantization, 2);

    ShowMidiImportDialogHook() = [&](QDialog& d) {
        click(d, "MidiPreview");
        click(d, "MidiStopPreview");
        return false;
    };
    // The missing file shows up when Preview tries to convert it. That must give one message and
    // no player, and pressing Stop afterwards must do no harm or add a second message.
    EXPECT_FALSE(ShowMidiImportDialog(form.get(), mid.filePath("missing.mid"), "x", file, o));
    ShowMidiImportDialogHook() = nullptr;
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "MIDI preview failed|MIDI file not found: " + mid.filePath("missing.mid"));
    EXPECT_FALSE(form->Preview().HasPlayer());
}
}  // namespace
