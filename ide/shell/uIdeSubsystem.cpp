/*
 * Keeps the registered descriptors in one vector and answers the shell's look-ups by scanning it
 * in registration order, so the earliest match wins. The look-ups return pointers into that vector
 * or its descriptors: registering, unregistering or clearing can leave them dangling, so look up
 * again after such a change. The dock handler is held apart and survives ClearIdeSubsystems.
 * Neither store is locked.
 */
#include "shell/uIdeSubsystem.h"

#include <QFileInfo>
#include <algorithm>

namespace {
// Built at the first call, so a static initialiser in another source file can register before
// main.
std::vector<TIdeSubsystem>& registry() {
    static std::vector<TIdeSubsystem> subsystems;
    return subsystems;
}
std::function<bool(const QString&)>& dockShower() {
    static std::function<bool(const QString&)> shower;
    return shower;
}
}  // namespace

// An empty handler tests false, which answers "not shown" where calling it would throw
// std::bad_function_call.
bool ShowIdeDock(const QString& name) { return dockShower() && dockShower()(name); }
void SetDockShower(std::function<bool(const QString& name)> shower) { dockShower() = std::move(shower); }

void RegisterIdeSubsystem(TIdeSubsystem subsystem) {
    auto& all = registry();
    for (TIdeSubsystem& s : all) {
        if (s.Name == subsystem.Name) {
            // Replaced in place, so the subsystem keeps its rank in look-ups and in the listeners'
            // order.
            s = std::move(subsystem);
            return;
        }
    }
    all.push_back(std::move(subsystem));
}

void UnregisterIdeSubsystem(const QString& name) {
    auto& all = registry();
    all.erase(std::remove_if(all.begin(), all.end(), [&](const TIdeSubsystem& s) { return s.Name == name; }), all.end());
}

void ClearIdeSubsystems() { registry().clear(); }

const std::vector<TIdeSubsystem>& IdeSubsystems() { return registry(); }

const TDocumentKind* FindDocumentKind(std::int32_t nodeType) {
    for (const TIdeSubsystem& s : registry()) {
        for (const TDocumentKind& d : s.Documents) {
            if (std::find(d.NodeTypes.begin(), d.NodeTypes.end(), nodeType) != d.NodeTypes.end()) return &d;
        }
    }
    return nullptr;
}

const TDocumentKind* FindDocumentKindForFile(const QString& path) {
    // Only the part after the last dot counts: "a.tar.GZ" gives "gz". The list is compared
    // case-sensitively, hence its lower-case rule.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext.isEmpty()) return nullptr;
    for (const TIdeSubsystem& s : registry()) {
        for (const TDocumentKind& d : s.Documents) {
            if (d.Extensions.contains(ext)) return &d;
        }
    }
    return nullptr;
}

const TCommand* FindCommand(const QString& id) {
    for (const TIdeSubsystem& s : registry()) {
        for (const TCommand& c : s.Commands) {
            if (c.Id == id) return &c;
        }
    }
    return nullptr;
}

const TDockEntry* FindDock(const QString& name) {
    for (const TIdeSubsystem& s : registry()) {
        for (const TDockEntry& d : s.Docks) {
            if (d.Name == name) return &d;
        }
    }
    return nullptr;
}

std::vector<const TBuildStep*> OrderedBuildSteps() {
    std::vector<const TBuildStep*> steps;
    for (const TIdeSubsystem& s : registry()) {
        for (const TBuildStep& b : s.BuildSteps) steps.push_back(&b);
    }
    // Stable, so equal orders keep registration order: 20, 10, 10 run as second, third, first.
    std::stable_sort(steps.begin(), steps.end(),
                     [](const TBuildStep* a, const TBuildStep* b) { return a->Order < b->Order; });
    return steps;
}

std::vector<const TSettingsPage*> RegisteredSettingsPages() {
    std::vector<const TSettingsPage*> pages;
    for (const TIdeSubsystem& s : registry()) {
        for (const TSettingsPage& p : s.SettingsPages) pages.push_back(&p);
    }
    return pages;
}

std::vector<const TOutputToolEntry*> RegisteredOutputTools() {
    std::vector<const TOutputToolEntry*> tools;
    for (const TIdeSubsystem& s : registry()) {
        for (const TOutputToolEntry& t : s.OutputTools) tools.push_back(&t);
    }
    return tools;
}

std::vector<IProjectListener*> ProjectListeners() {
    std::vector<IProjectListener*> listeners;
    for (const TIdeSubsystem& s : registry()) {
        // Borrowed pointer: the descriptor's shared_ptr keeps ownership.
        if (s.Listener) listeners.push_back(s.Listener.get());
    }
    return listeners;
}

void NotifyProjectListeners(const std::function<void(IProjectListener&)>& tell) {
    // Walks a snapshot, so tell may register subsystems; a listener freed during the round would
    // still be called.
    for (IProjectListener* l : ProjectListeners()) tell(*l);
}

bool ProjectListenersMayClose() {
    for (IProjectListener* l : ProjectListeners()) {
        // Listeners after the refusing one are not asked.
        if (!l->ProjectMayClose()) return false;
    }
    return true;
}
