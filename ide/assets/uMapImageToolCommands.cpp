/*
 * Runs two command-line jobs on the editors' own code: loading a tile map and saving it again, and
 * listing the tiles found in an image. The entry point picks the job by the first argument, which
 * stays in the list, so the operands start at index 1. Both jobs return 2 for wrong usage, 1 for a
 * file that fails and 0 for success.
 */
#include "assets/uMapImageToolCommands.h"

#include "assets/uImageEditorFiles.h"
#include "assets/uTileExtraction.h"
#include "assets/uTileMapDoc.h"
#include "shell/IdeServices.h"

namespace {
int resave(const QStringList& args, QTextStream& err) {
    if (args.size() != 3) {
        err << "usage: kivo-assets resave IN.map OUT.map\n";
        return 2;
    }
    TTileMapDoc doc;
    bool read = false;
    QString reason;
    // LoadMapFile can succeed with read still false, so both are tested; the fixed text stands in
    // when that happens without a reason.
    if (!doc.LoadMapFile(args[1], read, reason) || !read) {
        err << "Could not read " << args[1] << ": " << (read || !reason.isEmpty() ? reason : "the file is missing or empty")
            << "\n";
        return 1;
    }
    try {
        doc.SaveMapFile(args[2]);
    } catch (const EIdeError& e) {
        err << e.Message << "\n";
        return 1;
    }
    return 0;
}

int findTiles(const QStringList& args, QTextStream& out, QTextStream& err) {
    bool okW = false, okH = false, okBg = true;
    // value() gives an empty string past the end of the list, so missing numbers fail the
    // conversion instead of the access.
    const int w = args.value(2).toInt(&okW), h = args.value(3).toInt(&okH);
    std::uint32_t background = 0;
    if (args.size() == 6 && args[4] == "--background") {
        const std::uint32_t rgb = args[5].toUInt(&okBg, 16);
        okBg = okBg && args[5].size() == 6;
        // Swaps red and blue, so that red ends in the low byte: FF8000 becomes 0x0080FF.
        background = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
    } else if (args.size() != 4) {
        okBg = false;
    }
    if (!okW || !okH || !okBg) {
        err << "usage: kivo-assets find-tiles IMAGE W H [--background RRGGBB]\n";
        return 2;
    }
    QString reason;
    const QImage image = uImageEditorFiles::DecodeFile(args[1], reason);
    if (image.isNull()) {
        err << "Could not read " << args[1] << ": " << reason << "\n";
        return 1;
    }
    for (const QRect& r : FindTiles(image, background, w, h)) {
        out << r.x() << ' ' << r.y() << ' ' << r.width() << ' ' << r.height() << '\n';
    }
    return 0;
}
}  // namespace

int RunMapImageToolCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.value(0) == "resave") return resave(args, err);
    if (args.value(0) == "find-tiles") return findTiles(args, out, err);
    return -1;
}
