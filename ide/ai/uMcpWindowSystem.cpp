/*
 * Holds the one shared window system; replacing it drops this reference, so callers should fetch
 * the pointer afresh.
 */
#include "ai/uMcpWindowSystem.h"

const char* const kMcpNeedsX11 = "Screenshots need KIVO IDE to run on an X11 display.";

namespace {
std::shared_ptr<IMcpWindowSystem> windowSystem;
}

void McpSetWindowSystem(std::shared_ptr<IMcpWindowSystem> system) { windowSystem = std::move(system); }
IMcpWindowSystem* McpWindowSystem() { return windowSystem.get(); }
