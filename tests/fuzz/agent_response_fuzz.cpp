// Any output of the I2C driver agent: the progress lines, the response line
// and its parsing never crash, and a line found once whole stays found.
#include "boards/uI2CAgent.h"
#include "shell/IdeServices.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const QString output = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QString buffer = output;
    int seen = 0;
    uI2CAgent::DispatchProgressLines(buffer, [&seen](const QString&) { ++seen; });
    if (buffer.contains('\n')) std::abort();
    const QString early = uI2CAgent::FindJsonLine(output, false), late = uI2CAgent::FindJsonLine(output, true);
    if (!early.isEmpty() && early != late) std::abort();
    TKivoI2CAgentResponse response;
    try {
        uI2CAgent::ParseAgentResponse(late, response);
    } catch (const EIdeError&) {
    }
    return 0;
}
