/*
 * Drives the real image editor window with simulated mouse and keyboard input and checks its tabs,
 * the pictures, the files on disk and the project nodes. The fixture replaces the question, input,
 * file and new-image dialogs with handlers that log what was asked and answer from its fields, so
 * a test must set the answer before the action that asks. Tabs are reached through tab(), which
 * follows the current one, and positions through at(), which follows its zoom. The last tests
 * compare the painted canvas with the picture behind it.
 */
#include "../IdeTestSupport.h"
#include "assets/uImageEditorFiles.h"
#include "assets/widgets/uFormNewFinalImage.h"
#include "assets/widgets/uImageEditorFinal.h"
#include "assets/widgets/uImageEditorFinalCanvas.h"
#include "shell/uPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Each dialog of the editor ends in a handler here, so no test waits for a user. The fields at the
// end hold the answers and the logs.
class ImageEditorWindowTest : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        uPrompts::SetAskHandler([this](const QString& title, const QString& text) {
            questions << title + ": " + text;
            return answer;
        });
        // The suggested value is logged in brackets before it is replaced. Replies are taken from
        // the queue in order, and an empty queue stands for a cancelled dialog.
        uPrompts::SetInputHandler([this](const QString& title, const QString& prompt, QString& value) {
            questions << title + ": " + prompt + " [" + value + "]";
            if (inputs.isEmpty()) return false;
            value = inputs.takeFirst();
            return true;
        });
        // An empty path stands for a cancelled file dialog; the save handler below follows the
        // same rule.
        uPrompts::SetOpenFileHandler([this](const QString&, const QString&, const QString&, QString& p) {
            p = openAnswer;
            return !p.isEmpty();
        });
        uPrompts::SetSaveFileHandler([this](const QString&, const QString&, const QString&, const QString&, QString& p) {
            p = saveAnswer;
            return !p.isEmpty();
        });
        // Records the values the dialog would open with, then accepts with newName and 16 x 16.
        // The two colours are left as offered, so new pictures take the window's own defaults.
        uFormNewFinalImage::SetNewImageDialogHandler(
            [this](QString& name, int& w, int& h, std::uint32_t& fg, std::uint32_t& bg) {
                dialogSeen = QString("%1 %2x%3 %4 %5").arg(name).arg(w).arg(h).arg(fg, 6, 16, QChar('0')).arg(bg, 6, 16, QChar('0'));
                name = newName;
                w = h = 16;
                return true;
            });
        // The window is created after the handlers are in place. It has to be shown, because
        // isVisible() is false for a child of a hidden window.
        form = std::make_unique<TFormImageEditorFinal>();
        form->resize(900, 600);
        form->show();
    }
    // The window goes first, while the handlers and the project still exist. The handlers capture
    // this fixture and must not outlive it. The write failure is switched off here too, in case a
    // test stopped before doing it.
    void TearDown() override {
        form.reset();
        uPrompts::SetAskHandler(nullptr);
        uPrompts::SetInputHandler(nullptr);
        uPrompts::SetOpenFileHandler(nullptr);
        uPrompts::SetSaveFileHandler(nullptr);
        uFormNewFinalImage::SetNewImageDialogHandler(nullptr);
        uImageEditorFiles::SetWriteFailureForTests(false);
        ProjectFixture::TearDown();
    }
    // Writes a picture into the Images folder and adds it to the project there, so the node
    // returned has a real file behind it.
    TProjectNode* image(const QString& name, QSize size, QRgb fill) {
        QImage img(size, QImage::Format_ARGB32);
        img.fill(fill);
        img.save(path("Images/" + name));
        return manager->AddImageFile(path("Images/" + name), root("Images")->ID);
    }
    TImageEditorTabData* tab() const { return form->CurrentTab(); }
    // Gives the centre of an image pixel in canvas coordinates, away from the edges where rounding
    // could hit a neighbour. At zoom 4, x 6 becomes 24 + 2 = 26.
    QPoint at(int x, int y) const {
        const double z = tab()->Document->Zoom();
        return QPoint(int(x * z + z / 2), int(y * z + z / 2));
    }

    std::unique_ptr<TFormImageEditorFinal> form;
    // Questions is the log in the order asked; inputs is the queue of replies to come.
    QStringList questions, inputs;
    // Cancel is the default, so a question a test did not expect is not answered with a yes.
    uPrompts::TAnswer answer = uPrompts::TAnswer::Cancel;
    QString openAnswer, saveAnswer, newName, dialogSeen;
};

TEST_F(ImageEditorWindowTest, TheEmptyWindowAndNewTabs) {
    EXPECT_EQ(form->StatusBar1->text(), "No image open");
    EXPECT_TRUE(form->pnBackgroundTab->isVisible());
    EXPECT_FALSE(form->PageControl1->isVisible());
    EXPECT_EQ(form->lblEmptyHint->text(), "Open an image or create a new canvas to start working in the image editor.");
    EXPECT_TRUE(form->btnNew->isEnabled());
    EXPECT_TRUE(form->btnOpen->isEnabled());
    EXPECT_TRUE(form->btnImport->isEnabled());
    EXPECT_FALSE(form->btnSave->isEnabled());
    EXPECT_FALSE(form->toolButtons[0]->isEnabled());

    // The logged text begins with a space because the suggested name is empty.
    form->btnNewClick();
    EXPECT_EQ(dialogSeen, " 32x32 ffffff 000000");  // last size, white on black
    // A name of blanks counts as none, so the tab gets a numbered title. The dialog now offers 16
    // x 16, the size accepted the time before.
    newName = "   ";
    form->btnNewClick();
    EXPECT_EQ(dialogSeen, " 16x16 ffffff 000000");
    // Closing both tabs does not give their numbers back: the next one is Untitled 3.
    form->btnCloseTabClick();
    form->btnCloseTabClick();
    form->btnNewClick();
    EXPECT_EQ(form->TabDisplayName(tab()), "Untitled 3");
    EXPECT_EQ(tab()->Document->Image().pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_TRUE(form->StatusBar1->text().startsWith("Untitled 3   16 x 16 px   Zoom ")) << form->StatusBar1->text().toStdString();
    EXPECT_TRUE(form->StatusBar1->text().endsWith("Not saved yet"));
}

TEST_F(ImageEditorWindowTest, CanvasStrokesAndTheSelection) {
    form->btnNewClick();
    TImageEditorFinalCanvas* canvas = tab()->Canvas;
    TImageEditorFinalDocument& d = *tab()->Document;
    // Red is the low byte here, so 0x0000FF paints qRgb(255, 0, 0) and 0x00FF00 is green.
    d.SetForegroundColor(0x0000FF);
    d.SetBackgroundColor(0x00FF00);
    // One press and a fast drag: one "Pencil" step, the gap filled.
    QTest::mousePress(canvas, Qt::LeftButton, {}, at(1, 1));
    // There is one move event for the whole drag, so x 2 to 5 never get an event of their own;
    // they are painted by the line drawn between the two positions.
    QTest::mouseMove(canvas, at(6, 1));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(6, 1));
    EXPECT_EQ(d.UndoCount(), 1);
    EXPECT_EQ(d.LastUndo().Name, "Pencil");
    for (int x = 1; x <= 6; ++x) EXPECT_EQ(d.Image().pixel(x, 1), qRgb(255, 0, 0)) << x;
    EXPECT_TRUE(tab()->Document->Modified());
    // The eraser paints the background colour with either button.
    form->SelectTool(iftEraser);
    QTest::mouseClick(canvas, Qt::RightButton, {}, at(3, 3));
    EXPECT_EQ(d.Image().pixel(3, 3), qRgb(0, 255, 0));

    form->SelectTool(iftSelect);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at(2, 2));  // a click alone selects nothing
    EXPECT_FALSE(canvas->HasSelection());
    QTest::mousePress(canvas, Qt::LeftButton, {}, at(1, 1));
    QTest::mouseMove(canvas, at(2, 2));
    // Both ends of the drag belong to the selection, so (1, 1) to (2, 2) is 2 x 2 pixels.
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, at(2, 2));
    ASSERT_TRUE(canvas->HasSelection());
    EXPECT_EQ(canvas->SelectionRect(), QRect(1, 1, 2, 2));
    const QImage before = d.Image();
    // The first arrow lifts the selected pixels and moves them to (2, 1); the second moves the
    // same floating piece to (2, 2).
    QTest::keyClick(canvas, Qt::Key_Right);
    QTest::keyClick(canvas, Qt::Key_Down);
    EXPECT_TRUE(canvas->HasFloating());
    EXPECT_EQ(canvas->FloatingPosition(), QPoint(2, 2));
    form->btnUndo->click();  // the lifted pixels are dropped with the step
    EXPECT_FALSE(canvas->HasFloating());
    EXPECT_EQ(d.Image(), before);

    // Copy and paste here: alpha and position kept.
    d.EditImage().setPixel(5, 5, qRgba(1, 2, 3, 100));
    canvas->SetSelection(QRect(5, 5, 2, 1));
    ASSERT_TRUE(canvas->CopySelection());
    // The selection is gone before the paste, so the position 5, 5 must come from the copy itself.
    canvas->ClearSelection();
    ASSERT_TRUE(canvas->PasteFromClipboard());
    EXPECT_EQ(canvas->FloatingPosition(), QPoint(5, 5));
    canvas->CommitFloating();
    EXPECT_EQ(d.LastUndo().Name, "Paste");
    // Another program's picture: opaque, at 0, 0.
    canvas->ClearSelection();
    QImage outside(3, 2, QImage::Format_ARGB32);
    // An alpha of 10 from outside would leave the paste nearly invisible; it is raised to 255.
    outside.fill(qRgba(9, 9, 9, 10));
    QApplication::clipboard()->setImage(outside);
    ASSERT_TRUE(canvas->PasteFromClipboard());
    EXPECT_EQ(canvas->FloatingPosition(), QPoint(0, 0));
    canvas->CommitFloating();
    EXPECT_EQ(qAlpha(d.Image().pixel(0, 0)), 255);
    // A wide picture aligns its right edge with the image's.
    canvas->ClearSelection();
    d.NewImage(64, 64, 0xFFFFFF);
    // The picture is 100 wide on an image of 64, so its left edge lands at 64 - 100 = -36. Its
    // height of 20 fits, and y stays 0.
    QApplication::clipboard()->setImage(QImage(100, 20, QImage::Format_RGB32));
    ASSERT_TRUE(canvas->PasteFromClipboard());
    EXPECT_EQ(canvas->FloatingPosition(), QPoint(-36, 0));
}

TEST_F(ImageEditorWindowTest, ZoomFitAndTheWheel) {
    form->btnNewClick();
    TImageEditorTabData* t = tab();
    // Adds the width and height that frame and scroll bars take, so that the view itself measures
    // exactly 600 x 400 and the zoom values below can be worked out.
    t->ScrollBox->resize(600 + t->ScrollBox->width() - t->ScrollBox->viewport()->width(),
                         400 + t->ScrollBox->height() - t->ScrollBox->viewport()->height());
    ASSERT_EQ(t->ScrollBox->viewport()->size(), QSize(600, 400));
    t->Document->NewImage(32, 32, 0);
    // The fit leaves 20 pixels free in each direction and takes the smaller ratio. For 32 x 32
    // that is 380 / 32 = 11.875; for 2000 x 1000 it is 580 / 2000 = 0.29, below 380 / 1000 = 0.38.
    EXPECT_DOUBLE_EQ(form->FitZoom(t), 11.875);
    t->Document->NewImage(2000, 1000, 0);
    EXPECT_NEAR(form->FitZoom(t), 0.29, 1e-9);
    // Larger than the view: the pixel under the pointer stays under it.
    t->Document->NewImage(400, 400, 0);
    t->Document->SetZoom(4);
    t->ScrollBox->horizontalScrollBar()->setValue(300);
    t->ScrollBox->verticalScrollBar()->setValue(200);
    // Turns a point of the view into image coordinates with the zoom and scroll position at the
    // moment of the call, so it must be called once before and once after the wheel.
    auto pixelUnder = [t](QPoint m) {
        const double z = t->Document->Zoom();
        return QPointF((t->ScrollBox->horizontalScrollBar()->value() + m.x() - t->Canvas->x()) / z,
                       (t->ScrollBox->verticalScrollBar()->value() + m.y() - t->Canvas->y()) / z);
    };
    const QPointF before = pixelUnder(QPoint(250, 150));
    // A delta of 120 is one notch of a common mouse wheel; it takes the zoom from 4 to 5.
    form->WheelZoom(t, QPoint(250, 150), 120);
    EXPECT_DOUBLE_EQ(t->Document->Zoom(), 5);
    const QPointF after = pixelUnder(QPoint(250, 150));
    // Scroll bars hold whole numbers, so the point may shift a little; less than one image pixel
    // is accepted.
    EXPECT_NEAR(after.x(), before.x(), 1.0);
    EXPECT_NEAR(after.y(), before.y(), 1.0);
    // 32 is the upper limit of the document's zoom, so a further notch changes nothing.
    t->Document->SetZoom(32);
    form->WheelZoom(t, QPoint(100, 100), 120);
    EXPECT_DOUBLE_EQ(t->Document->Zoom(), 32);
}

TEST_F(ImageEditorWindowTest, PaletteStripAndOutputFields) {
    TProjectNode* node = image("tiles.png", {40, 30}, qRgb(10, 20, 30));
    form->OpenImageNode(node);
    ASSERT_NE(tab(), nullptr);
    form->RefreshPaletteStrip();
    ASSERT_EQ(form->PaletteColors().size(), 1u);
    // The picture has one colour, so the strip has one square, and x 5 lies in it. The right
    // button sets the background: 10, 20, 30 is stored with red lowest, as 0x1E140A.
    form->PaletteStripClick(5, Qt::RightButton);
    EXPECT_EQ(tab()->Document->BackgroundColor(), 0x1E140Au);
    form->PaletteStripClick(16, Qt::LeftButton);  // between squares
    EXPECT_EQ(tab()->Document->ForegroundColor(), 0u);

    // The output fields follow the turned picture from 40 x 30 to 30 x 40, while a flip leaves the
    // size alone.
    form->btnRotateLeft->click();
    EXPECT_EQ(form->EdOutWidth->value(), 30);
    EXPECT_EQ(form->EdOutHeight->value(), 40);
    form->btnFlipHorizontal->click();
    EXPECT_EQ(form->EdOutWidth->value(), 30);
    // "Include in Build" and "Palette" reach the project file at once.
    form->cbSaveToData->click();
    // The third option is saved as 3, so the stored number is the position in the list plus one.
    form->paletteOptions[2]->click();
    reload();
    // The node is looked up again by name after the reload; the pointer from before is not used
    // any more.
    TProjectNode* saved = manager->FindNodeByFileName("tiles.png");
    ASSERT_NE(saved, nullptr);
    EXPECT_FALSE(saved->SaveToData);
    EXPECT_EQ(saved->PaletteOption, 3);
}

TEST_F(ImageEditorWindowTest, SavingIntoTheProject) {
    newName = "hero";
    form->btnNewClick();
    // CON is a device name on Windows and cannot be used for a file there. It is refused although
    // this system might allow it.
    inputs << "CON";
    EXPECT_FALSE(form->SaveTab(tab(), false));
    EXPECT_EQ(messages.value(0), "Image Editor: Invalid image name.");
    // The extension typed is replaced: images are added to the project as BMP, so hero.png becomes
    // hero.bmp.
    inputs << "hero.png";
    ASSERT_TRUE(form->SaveTab(tab(), false));
    // This is the second question, since the refused name was the first. The name of the tab is
    // the suggestion.
    EXPECT_EQ(questions.value(1), "Import to Project: Name of the image in Images: [hero]");
    EXPECT_EQ(messages.value(1), "Image Editor: hero.bmp added to Images.");
    EXPECT_TRUE(exists("Images/hero.bmp"));
    EXPECT_TRUE(form->StatusBar1->text().endsWith("Project"));
    TProjectNode* node = manager->FindNodeByFileName("hero.bmp");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->FilePathRelative, "Images\\hero.bmp");
    // The same name again is a clash.
    newName.clear();
    form->btnNewClick();
    inputs << "hero";
    EXPECT_FALSE(form->SaveTab(tab(), false));
    EXPECT_EQ(messages.last(), "Image Editor: A file named \"hero.bmp\" already exists in the \"Images\" folder.");
    form->btnCloseTabClick();

    // Output size 64 x 64 on a 16 x 16 picture: written smooth, undone in one step.
    form->OpenImageNode(node);
    TImageEditorTabData* t = tab();
    // Makes the right half white against the black left half. At four times the size the edge
    // falls at x 32, so x 31 is grey if the scaling is smooth and would be plain black if it only
    // repeated pixels.
    for (int y = 0; y < 16; ++y)
        for (int x = 8; x < 16; ++x) t->Document->EditImage().setPixel(x, y, qRgb(255, 255, 255));
    form->EdOutWidth->setValue(64);
    form->EdOutHeight->setValue(64);
    // Changing the output size counts as a modification, even before a pixel changes.
    EXPECT_TRUE(t->Document->Modified());
    ASSERT_TRUE(form->SaveTab(t, false));
    const QImage written(path("Images/hero.bmp"));
    EXPECT_EQ(written.size(), QSize(64, 64));
    const int edge = qRed(written.pixel(31, 5));
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255);
    // Saving scales the open picture as well, not just the file, and this adds an undo step that
    // brings back 16 x 16.
    EXPECT_EQ(t->Document->Image().size(), QSize(64, 64));
    form->btnUndo->click();
    EXPECT_EQ(t->Document->Image().size(), QSize(16, 16));

    // Crop 8 x 8 at 4, 4 whatever the output size; crop mode stays on.
    form->SetCropMode(t, true);
    form->EdLeft->setValue(4);
    form->EdTop->setValue(4);
    form->EdWidth->setValue(8);
    form->EdHeight->setValue(8);
    ASSERT_TRUE(form->SaveTab(t, false));
    EXPECT_EQ(QImage(path("Images/hero.bmp")).size(), QSize(8, 8));
    EXPECT_TRUE(t->CropMode);
    EXPECT_EQ(form->EdWidth->value(), 8);

    // A save that fails half way keeps the old file and the modified flag.
    const QByteArray before = read("Images/hero.bmp");
    // Sets the flag by hand, so that the check at the end shows the failed save did not clear it.
    t->Document->MarkModified();
    uImageEditorFiles::SetWriteFailureForTests(true);
    EXPECT_FALSE(form->SaveTab(t, false));
    uImageEditorFiles::SetWriteFailureForTests(false);
    EXPECT_EQ(read("Images/hero.bmp"), before);
    EXPECT_TRUE(t->Document->Modified());
}

TEST_F(ImageEditorWindowTest, SaveAsOpenTwiceAndImports) {
    TProjectNode* node = image("tiles.png", {8, 8}, qRgb(1, 2, 3));
    form->OpenImageNode(node);
    // Opening a node that is already open goes to its tab instead of making a second one, which
    // could overwrite the first one's changes.
    form->OpenImageNode(node);
    EXPECT_EQ(form->TabCount(), 1);
    // Differs from the node's path in case and takes a detour through "..", so a plain comparison
    // of the two texts would miss the match.
    openAnswer = path("IMAGES/../Images/TILES.PNG");
    form->btnOpenClick();
    EXPECT_EQ(form->TabCount(), 1);  // the same file, without regard to case

    TImageEditorTabData* t = tab();
    t->Document->MarkModified();
    answer = uPrompts::TAnswer::Yes;  // an external copy, still linked
    saveAnswer = path("copy.png");
    ASSERT_TRUE(form->SaveTab(t, true));
    EXPECT_TRUE(exists("copy.png"));
    EXPECT_EQ(messages.last(), "Image Editor: Copy saved successfully. This tab is still linked to the project resource.");
    // Writing a copy does not save the project's own file, so the link stays and the tab still
    // counts as modified.
    EXPECT_EQ(t->NodeID, node->ID);
    EXPECT_TRUE(t->Document->Modified());
    saveAnswer = node->FullPath;  // No with the node's own file: still linked
    answer = uPrompts::TAnswer::No;
    ASSERT_TRUE(form->SaveTab(t, true));
    EXPECT_EQ(t->NodeID, node->ID);
    // No with a path outside the node ends the link: the tab now belongs to the new file and its
    // node id is -1.
    saveAnswer = path("detached.png");
    ASSERT_TRUE(form->SaveTab(t, true));
    EXPECT_EQ(t->NodeID, -1);
    EXPECT_TRUE(form->StatusBar1->text().endsWith("Not in the project"));

    // Imports: a file on disk blocks the name; a name with a separator is refused.
    write("Images/photo.bmp", "keep");
    // The import would turn photo.jpg into photo.bmp, a file that is on disk without being in the
    // project. It must be refused and not overwritten.
    QImage(4, 4, QImage::Format_RGB32).save(path("photo.jpg"));
    openAnswer = path("photo.jpg");
    form->ImportImage(root("Images"));
    EXPECT_EQ(messages.last(), "Image Editor: The file \"photo.bmp\" already exists in the destination folder.");
    EXPECT_EQ(read("Images/photo.bmp"), "keep");
    // A backslash is an ordinary character in a file name on Linux, but node paths use it as their
    // separator, as in "Images\hero.bmp" above.
    QImage(4, 4, QImage::Format_RGB32).save(path("a\\b.png"), "PNG");
    openAnswer = path("a\\b.png");
    form->ImportImage(root("Images"));
    EXPECT_EQ(messages.last(), "Image Editor: Invalid image name.");
    QImage alpha(4, 4, QImage::Format_ARGB32);
    // Clear but not black: the conversion to BMP has to keep both the alpha of 0 and the colour
    // beneath it.
    alpha.fill(qRgba(5, 6, 7, 0));
    alpha.save(path("ghost.png"));
    openAnswer = path("ghost.png");
    form->ImportImage(root("Images"));
    ASSERT_TRUE(exists("Images/ghost.bmp"));
    EXPECT_EQ(QImage(path("Images/ghost.bmp")).pixel(0, 0), qRgba(5, 6, 7, 0));
    EXPECT_EQ(form->TabDisplayName(tab()), "ghost.bmp");
    // A picture already in the folder with no node (put back from the
    // Trash) is added as it is, nothing copied; a second import finds it.
    QImage back(4, 4, QImage::Format_RGB32);
    back.fill(qRgb(1, 2, 3));
    back.save(path("Images/back.bmp"), "BMP");
    // Compared after the import to show that the file was neither written again nor converted.
    const QByteArray backBytes = read("Images/back.bmp");
    openAnswer = path("Images/back.bmp");
    form->ImportImage(root("Images"));
    TProjectNode* putBack = manager->FindNodeByRelativePath("Images/back.bmp");
    ASSERT_NE(putBack, nullptr) << messages.join("\n").toStdString();
    EXPECT_EQ(read("Images/back.bmp"), backBytes);
    EXPECT_EQ(QDir(path("Images")).entryList({"back*"}, QDir::Files), QStringList({"back.bmp"}));
    EXPECT_EQ(form->TabDisplayName(tab()), "back.bmp");
    form->ImportImage(root("Images"));
    EXPECT_EQ(messages.last(), "Image Editor: A file named \"back.bmp\" already exists in the \"Images\" folder.");
    write("broken.png", "not a picture");
    openAnswer = path("broken.png");
    // A file that cannot be read must not leave an empty tab behind.
    const int tabsBefore = form->TabCount();
    form->btnOpenClick();
    EXPECT_EQ(messages.last(), "Image Editor: Could not open the image.");
    EXPECT_EQ(form->TabCount(), tabsBefore);
}

TEST_F(ImageEditorWindowTest, CropModeAndTheFieldsKeys) {
    form->btnNewClick();
    TImageEditorTabData* t = tab();
    // An empty crop rectangle selects the whole picture; a width of 0 gives one pixel.
    t->CropRect = QRectF(3, 3, 0, 0);
    form->SetCropMode(t, true);
    EXPECT_EQ(t->CropRect, QRectF(0, 0, 16, 16));
    // The field is corrected to at least one pixel, so the crop rectangle can never become empty
    // through it.
    form->EdWidth->setValue(0);
    EXPECT_EQ(t->CropRect.width(), 1);
    form->SetCropMode(t, false);

    // Delete and the arrows in the Left field edit the field, not the selection.
    form->SelectTool(iftSelect);
    t->Canvas->SetSelection(QRect(2, 2, 4, 4));
    // A disabled widget cannot take the focus, so the field is enabled explicitly, crop mode being
    // off.
    form->EdLeft->setEnabled(true);
    form->EdLeft->setFocus();
    // Focus takes effect in the active window, so the form is made active before the keys are
    // sent.
    QApplication::setActiveWindow(form.get());
    QTest::keyClick(form->EdLeft, Qt::Key_Right);
    QTest::keyClick(form->EdLeft, Qt::Key_Delete);
    EXPECT_FALSE(t->Canvas->HasFloating());
    // Lifting the selection would have added an undo step; none means the keys stayed in the
    // field.
    EXPECT_EQ(t->Document->UndoCount(), 0);
    // Elsewhere the arrow lifts the selection and moves it.
    form->btnNew->setFocus();
    // The window handles the arrow although a button has the focus: the selection at 2, 2 is
    // lifted and moves one pixel right.
    QTest::keyClick(form->btnNew, Qt::Key_Right);
    EXPECT_TRUE(t->Canvas->HasFloating());
    EXPECT_EQ(t->Canvas->FloatingPosition(), QPoint(3, 2));
}

TEST_F(ImageEditorWindowTest, ClosingAsksForModifiedTabs) {
    form->btnNewClick();
    tab()->Document->MarkModified();
    answer = uPrompts::TAnswer::Cancel;
    // Cancel has to stop the closing as a whole and keep the tab with its changes.
    EXPECT_FALSE(form->close());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith("Unsaved changes: "));
    EXPECT_EQ(form->TabCount(), 1);
    answer = uPrompts::TAnswer::No;
    // No means going on without saving, so the query succeeds; the tabs are then closed by
    // CloseAll.
    EXPECT_TRUE(form->QuerySaveAll());
    form->CloseAll();
    EXPECT_EQ(form->TabCount(), 0);
    EXPECT_TRUE(form->QuerySaveAll());
}

TEST(ImagePromptsTest, PositiveIntegers) {
    // The first three replies are each refused with a message and the question is asked again. The
    // blanks around 12 are ignored.
    QStringList answers{"0", "-5", "abc", " 12 "}, errors;
    uPrompts::SetInputHandler([&](const QString&, const QString&, QString& value) {
        value = answers.takeFirst();
        return true;
    });
    uDialogs::SetMessageHandler([&](const QString& caption, const QString& text, TMsgDlgType) {
        errors << caption + ": " + text;
    });
    int value = 32;
    EXPECT_TRUE(uFormNewFinalImage::AskPositiveInteger("Resize Canvas", "Width in pixels:", value));
    EXPECT_EQ(value, 12);
    EXPECT_EQ(errors, QStringList(3, "Invalid value: Enter an integer greater than 0."));
    // The handlers refer to local variables of this test, so they must be removed before it ends.
    // With no input handler the function returns false.
    uPrompts::SetInputHandler(nullptr);
    uDialogs::SetMessageHandler(nullptr);
    EXPECT_FALSE(uFormNewFinalImage::AskPositiveInteger("Resize Canvas", "Width in pixels:", value));
}

}  // namespace

namespace {
// Pure black is transparent in the game (the loader's colour key): the canvas
// shows it over its checkerboard, as a transparent pixel, and says so.
TEST_F(ImageEditorWindowTest, PureBlackIsShownAsTheGameDrawsIt) {
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(qRgb(0, 0, 0));
    picture.setPixel(1, 1, qRgb(200, 10, 10));
    picture.setPixel(2, 2, qRgb(1, 0, 0));  // not pure black: drawn as it is
    picture.save(path("Images/keyed.png"));
    form->OpenImageNode(manager->AddImageFile(path("Images/keyed.png"), root("Images")->ID));
    const QImage shown = tab()->Canvas->grab().toImage();
    // Samples the painted canvas at the centre of an image pixel and drops the alpha, so the
    // result compares with a plain RGB number.
    auto shownAt = [&](int x, int y) { return QColor(shown.pixel(at(x, y))).rgb() & 0xFFFFFF; };
    EXPECT_EQ(shownAt(1, 1), 0xC80A0Au);
    EXPECT_EQ(shownAt(2, 2), 0x010000u);
    // Either square colour is right, because which one lies under this point depends on the zoom.
    const QRgb black = shownAt(5, 5);
    EXPECT_TRUE(black == 0x3A3A3A || black == 0x505050) << std::hex << black << ": black shows the checkerboard";
    // The transparency exists in the display alone. Were it written into the picture, saving would
    // change the file.
    EXPECT_EQ(tab()->Document->Image().pixel(5, 5), qRgb(0, 0, 0)) << "the picture itself keeps its black";
    auto* note = form->findChild<QLabel*>("lblBlackIsTransparent");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().contains("#000000"));
}

// Every pixel of the canvas at zoom 3: an opaque pixel as it is, pure black
// and clear pixels over 8-pixel squares counted from the control's corner;
// a part painted alone (an odd offset, as a scroll exposes it) shows the same.
TEST_F(ImageEditorWindowTest, TheCanvasShowsEachPixelOverItsCheckerboard) {
    // At zoom 3 this is 69 x 51 on the canvas. The sides are not multiples of 8, so the squares
    // are cut at the edges. The coloured pixels have a blue of 200 and can never be taken for pure
    // black.
    QImage picture(23, 17, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, (x + 2 * y) % 5 == 0 ? qRgb(0, 0, 0)
                                   : (x * y) % 7 == 3   ? qRgba(0, 0, 0, 0)
                                                        : qRgb(10 * x, 12 * y, 200));
    picture.save(path("Images/squares.png"));
    form->OpenImageNode(manager->AddImageFile(path("Images/squares.png"), root("Images")->ID));
    tab()->Document->SetZoom(3);
    tab()->Canvas->FullRefresh();
    const QImage whole = tab()->Canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Guards the loops below, which read every position up to 69 x 51.
    ASSERT_GE(whole.width(), 69);
    ASSERT_GE(whole.height(), 51);
    int checked = 0;
    for (int cy = 0; cy < 51; ++cy)
        for (int cx = 0; cx < 69; ++cx) {
            const QRgb source = picture.pixel(cx / 3, cy / 3);
            const bool clear = qAlpha(source) == 0 || (source & 0xFFFFFF) == 0;
            // The squares are counted in canvas pixels, not image pixels: in the top row, x 0 to 7
            // is the dark square and x 8 starts the lighter one, in the middle of an image pixel.
            const QRgb wanted = clear ? ((cx / 8 + cy / 8) % 2 == 0 ? 0x3A3A3A : 0x505050) : source & 0xFFFFFF;
            ASSERT_EQ(whole.pixel(cx, cy) & 0xFFFFFF, wanted) << cx << "," << cy;
            ++checked;
        }
    EXPECT_EQ(checked, 69 * 51);
    // The corner 13, 5 is a multiple of neither 8 nor 3. Squares or pixels counted from the
    // exposed part instead of the canvas corner would be shifted and the comparison would fail.
    const QRect part(13, 5, 41, 37);
    const QImage alone = tab()->Canvas->grab(part).toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(alone, whole.copy(part));
}
}  // namespace
