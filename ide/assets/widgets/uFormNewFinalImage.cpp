/*
 * Asks the user for the data of a new or resized image and about unsaved changes, writing answers
 * back through the caller's references. ShowNewImageDialog goes to an installed handler if there
 * is one and otherwise runs the modal dialog. The size prompts chain single questions, and a false
 * result means the user cancelled.
 */
#include "assets/widgets/uFormNewFinalImage.h"

#include "assets/uImageEditorFinalDocument.h"
#include "shell/IdeServices.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace uFormNewFinalImage {
namespace {
// A function-local static is created on first use, so a handler can be installed during start-up
// whatever the initialisation order.
TNewImageHandler& newImageHandler() {
    static TNewImageHandler handler;
    return handler;
}

// A colour panel: a flat button showing its colour, a click opens the colour dialog.
class TColorPanel : public QPushButton {
public:
    TColorPanel(QWidget* parent, std::uint32_t colour) : QPushButton(parent) {
        setFixedSize(219, 45);
        setColour(colour);
        connect(this, &QPushButton::clicked, this, [this] {
            // The dialog works on a QColor copy, and value changes only when a colour is accepted.
            QColor c(TColorToRgb(value));
            if (uPrompts::GetColor("Color", c)) setColour(RgbToTColor(c.rgb()));
        });
    }
    void setColour(std::uint32_t colour) {
        // The stored value and the shown background are set together here; writing value directly
        // would leave the old colour on screen.
        value = colour;
        setStyleSheet(QString("background: %1; border: 1px inset #52433D;").arg(QColor(TColorToRgb(colour)).name()));
    }
    std::uint32_t value = 0;
};

// The dialog lives on the stack and owns its child widgets, so the fields must be read before this
// returns.
bool runNewImageDialog(QString& name, int& width, int& height, std::uint32_t& foreground, std::uint32_t& background) {
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle("New Image");
    dialog.resize(538, 350);
    dialog.setStyleSheet("QDialog { background: #312926; color: #E2DAD6; font-family: 'DejaVu Sans'; }"
                         "QLabel { color: #AEA09A; } QLineEdit, QSpinBox { background: #52433D; color: #E2DAD6; }");
    auto* grid = new QGridLayout(&dialog);
    auto* edtName = new QLineEdit(name, &dialog);
    auto* spWidth = new QSpinBox(&dialog);
    auto* spHeight = new QSpinBox(&dialog);
    // Set before the values, which the spin boxes then clamp: a width of 5000 would open as 4096.
    for (QSpinBox* s : {spWidth, spHeight}) s->setRange(1, 4096);
    spWidth->setValue(width);
    spHeight->setValue(height);
    auto* fg = new TColorPanel(&dialog, foreground);
    auto* bg = new TColorPanel(&dialog, background);
    grid->addWidget(new QLabel("Name", &dialog), 0, 0);
    grid->addWidget(edtName, 0, 1);
    grid->addWidget(new QLabel("Width", &dialog), 1, 0);
    grid->addWidget(spWidth, 1, 1);
    grid->addWidget(new QLabel("Height", &dialog), 2, 0);
    grid->addWidget(spHeight, 2, 1);
    grid->addWidget(new QLabel("Foreground", &dialog), 3, 0);
    grid->addWidget(fg, 3, 1);
    grid->addWidget(new QLabel("Background", &dialog), 4, 0);
    grid->addWidget(bg, 4, 1);
    auto* cancel = new QPushButton("Cancel", &dialog);
    auto* create = new QPushButton("Create", &dialog);
    for (QPushButton* b : {cancel, create}) b->setFixedSize(131, 40);
    grid->addWidget(cancel, 5, 0);
    grid->addWidget(create, 5, 1, Qt::AlignRight);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(create, &QPushButton::clicked, &dialog, &QDialog::accept);
    edtName->setFocus();
    // Cancelling leaves all the caller's variables as they were.
    if (dialog.exec() != QDialog::Accepted) return false;
    name = edtName->text().trimmed();
    width = spWidth->value();
    height = spHeight->value();
    foreground = fg->value;
    background = bg->value;
    return true;
}
}  // namespace

// Replaces any earlier handler; an empty one brings the built-in dialog back.
void SetNewImageDialogHandler(TNewImageHandler handler) { newImageHandler() = std::move(handler); }

bool ShowNewImageDialog(QString& name, int& width, int& height, std::uint32_t& foreground, std::uint32_t& background) {
    if (newImageHandler()) {
        if (!newImageHandler()(name, width, height, foreground, background)) return false;
        // Trimmed here so that both routes give a name without outer spaces.
        name = name.trimmed();
        return true;
    }
    return runNewImageDialog(name, width, height, foreground, background);
}

// Asks again until the text is a whole number above 0 or the user cancels. Entries such as 0, -3,
// abc or a number too large for int bring the message, and the text stays for correction. value is
// written only on success.
bool AskPositiveInteger(const QString& caption, const QString& prompt, int& value) {
    QString text = QString::number(value);
    for (;;) {
        if (!uPrompts::InputQuery(caption, prompt, text)) return false;
        bool ok = false;
        const int n = text.trimmed().toInt(&ok);
        if (ok && n > 0) {
            value = n;
            return true;
        }
        uDialogs::ShowMessage("Invalid value", "Enter an integer greater than 0.", TMsgDlgType::mtError);
    }
}

// Each size is stored as soon as its prompt is accepted, so cancelling at the height leaves the
// new width behind; use the values only when this returns true.
bool AskCanvasSize(const QString& caption, int& width, int& height, std::uint32_t& colour) {
    if (!AskPositiveInteger(caption, "Width in pixels:", width)) return false;
    if (!AskPositiveInteger(caption, "Height in pixels:", height)) return false;
    QColor c(TColorToRgb(colour));
    // Cancelling the colour does not cancel the whole: the previous colour stays and the result is
    // still true.
    if (uPrompts::GetColor(caption, c)) colour = RgbToTColor(c.rgb());
    return true;
}

bool AskResizeCanvas(int& width, int& height, std::uint32_t& colour) {
    return AskCanvasSize("Resize Canvas", width, height, colour);
}

uPrompts::TAnswer AskUnsavedImage(const QString& name) {
    return uPrompts::AskYesNoCancel("Save Changes", "The image \"" + name + "\" has unsaved changes.\r\n" +
                                                        "Do you want to save them before closing?");
}
}  // namespace uFormNewFinalImage
