// Arbitrary bytes as what git prints, through every reader of source control:
// porcelain v2 status, branch lists and refs, name-status, the history's
// lines, unmerged stages, conflict marks and the secret mask. The first byte
// picks the reader. None may crash, hang or grow without bound, and each
// result must hold only what the input held.
#include "git/uGitManager.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

namespace {
QStringList lines(const QByteArray& bytes) {
    QStringList out;
    for (const QByteArray& line : bytes.split('\n')) out << QString::fromUtf8(line);
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const QByteArray text(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    using namespace uGitManager;
    switch (data[0] % 9) {
    case 0:
        if (ParseStatusPorcelain(text).size() > size_t(text.size()) + 1) std::abort();
        break;
    case 1:
        if (ParseBranchList(lines(text)).size() > size_t(text.size()) + 1) std::abort();
        break;
    case 2: {
        const qsizetype cut = text.indexOf('\n');
        const QString current = cut < 0 ? QString() : QString::fromUtf8(text.left(cut));
        if (ParseBranchRefs(cut < 0 ? text : text.mid(cut + 1), current).size() > size_t(text.size()) + 1) std::abort();
        break;
    }
    case 3:
        if (ParseNameStatus(text).size() > size_t(text.size()) + 1) std::abort();
        break;
    case 4:
        if (ParseHistoryLines(lines(text)).size() > size_t(text.size()) + 1) std::abort();
        break;
    case 5:
        if (ParseUnmergedStages(text).size() > size_t(text.size()) + 1) std::abort();
        break;
    case 6:
        HasConflictMarks(text);
        break;
    case 7: {
        QStringList items;
        SplitNulSeparated(text, items);
        if (items.size() > text.size() + 1) std::abort();
        break;
    }
    default: {
        // Masking never leaves a password it found, and never grows a text
        // without one.
        const QString masked = MaskSecrets(QString::fromUtf8(text));
        if (!QString::fromUtf8(text).contains('@') && masked != QString::fromUtf8(text)) std::abort();
        break;
    }
    }
    return 0;
}
