// The room validator on rooms of 10,000 and 100,000 variables, routes and
// tagged objects: each check looks its names up, never scans the room again
// per entry, so ten times the room takes about ten times as long.
#include "scenes/check/uSceneCheck.h"
#include "scenes/model/uSceneTypes.h"

#include "../stopwatch.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {
void print(const char* name, double value, const char* unit) { std::printf("%s %.3f %s\n", name, value, unit); }

// n room variables, n / 10 routes each with a marker of another tag, and n / 10
// tagged objects.
std::unique_ptr<TSceneDocument> room(int n) {
    auto doc = std::make_unique<TSceneDocument>();
    doc->name = "Big";
    for (int i = 0; i < n; ++i) doc->AddVariable(QString("v%1").arg(i))->value = "0";
    TSceneLayer* layer = doc->AddLayer("Objects", lkEntities);
    std::int32_t id = 1;
    auto add = [&](std::int32_t kind, const QString& tag) {
        auto e = std::make_unique<TSceneElement>();
        e->id = id++;
        e->kind = kind;
        e->tag = tag;
        layer->elements.push_back(std::move(e));
        return layer->elements.back().get();
    };
    for (int i = 0; i < n / 10; ++i) {
        add(ekPath, QString("route%1").arg(i))->points = {{0, 0}, {10, 10}};
        add(ekMarker, QString("mark%1").arg(i));
        add(ekShape, QString("thing%1").arg(i));
    }
    return doc;
}

double validateMs(int n) {
    const auto doc = room(n);
    std::vector<double> rounds;
    for (int i = 0; i < 5; ++i)
        rounds.push_back(timed_ms([&] {
            TSceneProblems problems;
            TSceneValidator(doc.get(), &problems).Validate(nullptr);
        }));
    return median(rounds);
}
}  // namespace

int main() {
    const double small = validateMs(10000), large = validateMs(100000);
    print("scene.validate_10k", small, "ms");
    print("scene.validate_100k", large, "ms");
    print("scene.validate_100k/10k", large / small, "ratio");
    return 0;
}
