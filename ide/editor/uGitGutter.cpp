/*
 * Cuts raw file bytes into decoded lines and tests them for NUL, keeping no state.
 */
#include "editor/uGitGutter.h"

namespace uGitGutter {

void SplitTextIntoLines(const QByteArray& text, QStringList& lines) {
    lines.clear();
    qsizetype i = text.size() > 2 && text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const qsizetype n = text.size();
    while (i < n) {
        qsizetype j = i;
        while (j < n && text[j] != '\r' && text[j] != '\n') ++j;
        lines << QString::fromUtf8(text.constData() + i, j - i);
        if (j < n && text[j] == '\r' && j + 1 < n && text[j + 1] == '\n') ++j;
        // For "a\r\nb", j stops at 1, moves to 2, and the next line starts at 3.
        i = j + 1;
    }
}

bool LooksBinary(const QByteArray& text) { return text.left(8000).contains('\0'); }

}  // namespace uGitGutter
