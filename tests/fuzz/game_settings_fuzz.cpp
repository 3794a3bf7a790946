// Arbitrary bytes as Scenes/Game.json. The written form must read back as the
// same text, and the shared runtime made from the settings holds no line
// break of its own inside a line: every CR is followed by LF and every LF
// follows a CR, whatever names and values the file held.
#include "scenes/codegen/uSceneCodeGen.h"
#include "shell/IdeServices.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    uOutputWin::SetLogSink([](const QString&, TColor) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    TSceneGame game;
    try {
        const TSceneJson root = uSceneTypes::ParseJSON(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
        if (!root.is_object()) return 0;
        game.ReadJSON(root);
    } catch (const EIdeError&) {
        return 0;
    }
    game.NormalizeHealth();
    const std::string first = uSceneTypes::FormatJSON(game.WriteJSON());
    TSceneGame again;
    again.ReadJSON(uSceneTypes::ParseJSON(QByteArray::fromStdString(first)));
    again.NormalizeHealth();
    if (uSceneTypes::FormatJSON(again.WriteJSON()) != first) std::abort();
    const QString text = uSceneCodeGen::SharedRuntimeText({}, &game);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) std::abort();
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) std::abort();
    }
    return 0;
}
