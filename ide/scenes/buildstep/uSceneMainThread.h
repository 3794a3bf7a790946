// The scene build runs on the resource build's worker; whatever changes the
// project tree or reaches a window runs on the main thread instead, and the
// worker waits for it.
#pragma once

#include <functional>

namespace uSceneCodeGen {
// Runs work on the main thread (at once when already there, or without an
// application) and waits; what it throws is thrown again here. When the
// build is stopped meanwhile (the main thread may be waiting for this very
// worker) the wait ends with EIdeError and the work is not run.
void OnMainThread(const std::function<void()>& work);
}  // namespace uSceneCodeGen
