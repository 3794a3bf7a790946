// The scene catalogue: its first build in a fresh process, the lookups the
// generators make once per field of every placed object, and the name
// checks. Medians of the repeated measures; the build happens once.
#include "scenes/catalogue/uSceneComponents.h"

#include "../stopwatch.h"

#include <cstdio>

namespace {
constexpr int kRounds = 7;
constexpr int kCalls = 100000;

void print(const char* name, double ms) { std::printf("%s %.3f ms\n", name, ms); }
}  // namespace

int main() {
    using namespace uSceneComponents;
    // Gathers the results of all calls, so the optimiser cannot drop them as unused.
    size_t sink = 0;
    // Must stay the first use of the catalogue in this process: any earlier lookup could build it
    // outside the timing.
    print("scene.catalogue_build", timed_ms([&] {
              sink += BehaviourDefs().size() + RuleEventDefs().size() + PreludePieces().size();
          }));

    TSceneValues values;
    for (int i = 0; i < 10; ++i) values.Add(QString("key%1").arg(i), QString::number(i));
    TSceneRuleDef every;
    // Found once, outside the timing, and then passed to every field lookup.
    FindRuleEvent("every", every);
    // Each of these three arrays has four entries to match the mask i & 3; a different length
    // needs a different index.
    const QString ids[] = {"linear", "spawner", "health", "PATROL"};
    const QString captions[] = {"Follow / flee", "Spawner", "Top-down control", "nothing"};
    const QString keys[] = {"key7", "seconds", "KEY0", "missing"};
    std::vector<double> lookup, names;
    for (int r = 0; r < kRounds; ++r) {
        lookup.push_back(timed_ms([&] {
            TSceneComponentDef def;
            for (int i = 0; i < kCalls; ++i) {
                sink += FindBehaviourDef(ids[i & 3], def);
                sink += FindBehaviourDefByText(captions[i & 3], def);
                sink += size_t(RuleFieldValue(every, values, keys[i & 3]).size());
            }
        }));
    }
    const QString words[] = {"score", "while", "Lives2", "ink", "max hp", "_x", "vlenght", "enemyCount"};
    for (int r = 0; r < kRounds; ++r) {
        names.push_back(timed_ms([&] {
            QString message;
            for (int i = 0; i < kCalls; ++i) {
                sink += IsReservedWord(words[i & 7]);
                // Shifted by three so both checks see different words in a pass: with i = 0 the
                // first takes "score" and this one "ink". Each word still comes up 12,500 times
                // per round.
                sink += CheckVariableName(words[(i + 3) & 7], message);
            }
        }));
    }
    print("scene.catalogue_lookup", median(lookup));
    print("scene.name_checks", median(names));
    // Fails the run if no call returned anything.
    return sink == 0 ? 1 : 0;
}
