// Any bytes as the arguments object of the asset-writing tools, through their
// readers: a pixel block from a palette and rows, a map's wanted settings,
// cells and rects into a pending grid whose size comes from the input, the
// whole-number lists of set_sprite, the argument-name check and a new
// resource's name. Each gives a result or a refusal with its text; nothing
// may write outside the grid, and no exception may escape.
#include "ai/uMcpResources.h"
#include "ai/uMcpTools.h"
#include "McpFuzzProject.h"

#include <QImage>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {
[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

void Refused(bool ok, const QString& message, const char* reader) {
    if (!ok && message.isEmpty()) Fail("a refusal without its text", reader);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_project::OpenWithTiles(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int width = data[0], height = data[1];
    const bool tiles = (data[2] & 1) != 0;
    const std::int64_t tileCount = data[2] >> 1;
    const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
    const McpJson arguments = McpJson::parse(text, nullptr, false);
    try {
        QString message;
        QImage block;
        const bool drawn = PixelBlockFromArgs(arguments, message, block);
        Refused(drawn, message, "PixelBlockFromArgs");
        if (drawn && (block.isNull() || block.width() > 2048 || block.height() > 2048)) Fail("a block out of bounds", text);

        TMapWanted wanted;
        Refused(ReadMapWanted(arguments, ",map,width,height,tile_width,tile_height,tileset,mode,discard,", message,
                              wanted),
                message, "ReadMapWanted");

        TPendingCells pending;
        pending.Width = width;
        pending.Height = height;
        pending.Grid.assign(static_cast<size_t>(width) * static_cast<size_t>(height), -2);
        Refused(ReadCellsAndRects(arguments, tiles, tileCount, pending, message), message, "ReadCellsAndRects");
        if (pending.Grid.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
            Fail("the grid changed its size", text);

        if (arguments.is_object())
            for (const char* key : {"frames", "pivot", "collider", "frame_width"})
                if (arguments.contains(key)) {
                    int numbers[4] = {-1, -1, -1, -1}, count = -1;
                    if (ReadWholeList(arguments[key], numbers, count) && (count < 0 || count > 4))
                        Fail("a list count out of range", text);
                }
        (void)CheckArgumentNames(arguments, ",image,palette,rows,x,y,replace,", "image, palette, rows, x, y and replace");
        const QString name = arguments.is_object() ? ArgText(arguments, "image") : QString();
        const QString base = NewResourceName(name, "Images", ".bmp");
        if (base.contains('/') || base.contains('\\') || base.contains(".."))
            Fail("a new name with a path in it", base.toStdString());
    } catch (const std::exception& e) {
        Fail("an exception escaped", e.what());
    }
    return 0;
}
