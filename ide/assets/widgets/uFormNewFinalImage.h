// The image editor's dialogs: the "New Image" dialog, the positive-number
// and canvas-size prompts, and the question before a modified picture closes.
#pragma once

#include "shell/uPrompts.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace uFormNewFinalImage {
// The five values of the New Image dialog; true when Create closed it.
using TNewImageHandler =
    std::function<bool(QString& name, int& width, int& height, std::uint32_t& foreground, std::uint32_t& background)>;
bool ShowNewImageDialog(QString& name, int& width, int& height, std::uint32_t& foreground, std::uint32_t& background);
// Tests answer in place of the modal dialog; null restores it.
void SetNewImageDialogHandler(TNewImageHandler handler);

bool AskPositiveInteger(const QString& caption, const QString& prompt, int& value);
bool AskCanvasSize(const QString& caption, int& width, int& height, std::uint32_t& colour);
bool AskResizeCanvas(int& width, int& height, std::uint32_t& colour);
uPrompts::TAnswer AskUnsavedImage(const QString& name);
}  // namespace uFormNewFinalImage
