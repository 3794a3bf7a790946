// Text helpers of the git change gutter, also used by the change viewer.
#pragma once

#include <QByteArray>
#include <QStringList>

namespace uGitGutter {
// The lines of a file's bytes (UTF-8): a byte-order mark is skipped; CR, LF
// and CR LF each end a line; a final break adds no empty line.
void SplitTextIntoLines(const QByteArray& text, QStringList& lines);
// A NUL byte among the first 8000 bytes.
bool LooksBinary(const QByteArray& text);
}  // namespace uGitGutter
