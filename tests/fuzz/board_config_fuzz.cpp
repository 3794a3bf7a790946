// Any JSON as a board's configuration document (the "config" of a device
// profile) and as a hardware profile: applying never crashes, and what the
// settings then build is a fixed point (applied again, it builds the same).
#include "boards/uESP32Board.h"

#include <cstdint>
#include <cstdlib>

using Json = nlohmann::ordered_json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const Json document = Json::parse(data, data + size, nullptr, false);
    if (document.is_discarded()) return 0;
    TBoardTools first;
    try {
        first.ApplyConfigDocument(document);
    } catch (const std::exception&) {
        return 0;
    }
    const std::string built = CompactJson(first.BuildConfigDocument());
    TBoardTools second;
    second.ApplyConfigDocument(Json::parse(built));
    if (CompactJson(second.BuildConfigDocument()) != built) std::abort();

    // The same bytes as a .khp: a wrong section type raises, anything else applies.
    TBoardTools profile;
    try {
        profile.ApplyHardwareProfile(document, "fuzz");
    } catch (const std::exception&) {
    }
    const std::string khp = profile.BuildHardwareProfileDocument().dump();
    TBoardTools again;
    again.ApplyHardwareProfile(Json::parse(khp), "fuzz");
    if (again.BuildHardwareProfileDocument().dump() != khp) std::abort();
    return 0;
}
