// Arbitrary bytes as a .spr file. The document loads them or answers with one
// of its error texts, and a loaded document is a fixed point of writing and
// reading: its text read back writes the same text.
#include "assets/uSpriteDoc.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TSpriteDoc doc;
    QString error;
    if (!doc.LoadFromBytes(bytes, "in.spr", error)) {
        if (!error.startsWith("Empty sprite file: ") && !error.startsWith("Error parsing JSON: ") &&
            !error.startsWith("The file does not contain a valid JSON object: "))
            std::abort();
        return 0;
    }
    const QByteArray first = doc.ToText();
    TSpriteDoc again;
    if (!again.LoadFromBytes(first, "in.spr", error) || again.ToText() != first) std::abort();
    return 0;
}
