// Arbitrary bytes as a scene file. The reader repairs what it can without a
// crash, and the snapshot it then gives is a fixed point of reading and
// writing: the scene editor compares snapshots as plain texts.
#include "scenes/model/uSceneTypes.h"
#include "shell/IdeServices.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    TSceneDocument doc;
    try {
        const TSceneJson root = uSceneTypes::ParseJSON(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
        if (!root.is_object()) return 0;
        doc.ReadJSON(root);
    } catch (const EIdeError&) {
        return 0;
    }
    const QString first = doc.AsText();
    TSceneDocument again;
    again.LoadFromText(first);
    if (again.AsText() != first) std::abort();
    return 0;
}
