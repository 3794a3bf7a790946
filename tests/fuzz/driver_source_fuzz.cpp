// Any text as an I2C driver source: parsing never crashes; and any driver's
// fields, as the new-driver template writes them, read back as a valid
// driver with the same name and address.
#include "boards/DriverTemplate.h"
#include "boards/uDriverMetadataParser.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uSceneModelService.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {
// The names below are identifiers by construction: the scene model's checks
// would pass them, and their quoting needs no escapes.
class TIdentifierNames : public ISceneModelService {
public:
    bool CheckIdentifier(const QString&, const QString&, QString&) override { return true; }
    QString QuotedText(const QString& text) override { return "\"" + text + "\""; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static const bool provided = (ProvideService<ISceneModelService>(std::make_shared<TIdentifierNames>()), true);
    (void)provided;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TDriverParser parser;
    (void)parser.ParseContent(text);

    // The input split into the one-line fields; the name is an identifier.
    const QStringList parts = text.split('|');
    auto part = [&parts](int i) { return i < parts.size() ? parts[i] : QString(); };
    QString name = "Drv";
    for (const QChar c : part(0))
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') name += c;
    TDriverInfo info{name, part(1), part(2), int(size % 9) - 1, part(3), "0x" + QString::number(size % 128, 16),
                     int(size % 128), part(4), (size & 1) != 0, (size & 2) != 0, (size & 4) != 0, (size & 8) != 0};
    const TDriverMetadata back = parser.ParseContent(DriverTemplate::BuildDriverTemplate(info, "2026-01-01"));
    if (!back.IsValid || back.Name != name || back.I2CAddrDec != info.I2CAddrDec) std::abort();
    return 0;
}
