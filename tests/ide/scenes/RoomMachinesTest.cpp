// State machines: the machine table, the lines of <Room>Fsm<N> and a machine
// run through its transitions in the VM.
#include "RoomTestSupport.h"

namespace {
// Gives sprites small state machines, then checks the generated text line by line and the
// machine's behaviour by running it. The two helpers build one machine whose touch tag is the only
// thing that varies, so a test decides through that tag whether two machines are equal. The run at
// the end steps the first sprite through idle, run and idle again.
TSceneTransition& addTransition(TSceneState& st, const QString& kind, const QString& target,
                                std::initializer_list<std::pair<QString, QString>> values) {
    st.transitions.push_back(std::make_unique<TSceneTransition>());
    TSceneTransition& t = *st.transitions.back();
    t.kind = kind;
    t.target = target;
    for (const auto& [k, v] : values) t.values.Add(k, v);
    return t;
}

// idle (Linear off) -> after 1 s -> run (Linear on at speed 7) -> n == 1 -> idle.
void machine(TSceneElement& e, const QString& touchTag) {
    e.AddComponent("linear")->values.Set("speed", "3");
    TSceneState* idle = e.AddState("idle");
    // The target is written in capitals on purpose: state names match without regard to case, so
    // this still enters "run", which is state 1.
    addTransition(*idle, "timer", "RUN", {{"seconds", "1"}});
    addTransition(*idle, "touch", "run", {{"tag", touchTag}});
    TSceneState* run = e.AddState("run");
    run->behaviours << "linear";
    // This value holds only while "run" is active. Leaving the state puts back the component's own
    // speed, 3, which the run below prints last.
    run->SetBehaviourValue("linear", "speed", "7");
    addTransition(*run, "var", "idle", {{"variable", "n"}, {"value", "1"}});
    addTransition(*run, "near", "nowhere", {});
}
}  // namespace

TEST(RoomMachines, EqualMachinesShareOneAndFreeValuesKeepTheirCase) {
    RoomCatalogueScope catalogue;
    TSceneDocument scene;
    scene.name = "M";
    scene.AddVariable("n");
    TSceneLayer& l = EntityLayer(scene);
    machine(AddElement(l, ekSprite, "A", 0, 0), "Enemy");
    machine(AddElement(l, ekSprite, "B", 0, 0), "Enemy");
    // Only the case of the tag differs from A and B. A tag is a free value that keeps its case, so
    // C needs a machine of its own.
    machine(AddElement(l, ekSprite, "C", 0, 0), "enemy");
    TSceneElement& odd = AddElement(l, ekSprite, "D", 0, 0);
    // A line break in a state name would end the generated comment early and leave "end" as code.
    // Each of the two characters becomes a space, hence "x  end" below.
    odd.AddState("x\r\nend");
    const QStringList lines = RoomLines(scene);
    for (const QString& line : QStringList{
             "// --- State machine of A, B ------------------------------------", "// --- State machine of C ------------------------------------",
             "//   0 = x  end", "    var v_linear_speed = 0", "        m.o_linear = SceneBehOf(room.behLinear, m.spr)",
             "        SceneBehSwitch(room, room.behLinear, m.spr, false, 0)", "        if (m.o_linear != nil) then m.o_linear.speed = 7 end",
             "        if (m.o_linear != nil) then m.o_linear.speed = m.v_linear_speed end", "        if (m.t >= 1) then",
             "            MFsm0_Enter(m, room, 1)    // run", "    // From \"run\": there is no state \"nowhere\", so this transition is not emitted.",
             "        if (SceneTouches(room, m.spr, \"enemy\")) then", "    foreach (var m in room.fsm0) MFsm0_Step(m, room) end",
             "    foreach (var b in room.behLinear) if (b.enabled) then SceneBehLinear_Step(b, room) end end"})
        EXPECT_TRUE(lines.contains(line)) << line.toStdString();
    // Three machines, for A with B, for C and for D, with an Enter and a Step function each.
    EXPECT_EQ(lines.filter("func MFsm").size(), 6);
    // A moves only in "run": frames of 0.5 s, run from the second step, back to idle once n is 1.
    const QByteArray out = RunRoom(scene,
                                   "var room = MLoad(DotSpawn)\r\nvar a = room.named[\"A\"]\r\n"
                                   "for (var i = 0; i < 5; i = i + 1)\r\n    MUpdate(room)\r\n    print(a.x, \" \")\r\n"
                                   "    if (i == 3) then room.vars.n = 1 end\r\nend\r\nprintln(room.fsm0[0].st, \" \", SceneBehOf(room.behLinear, a).speed)\r\n");
    // The second step reaches 1 s and enters "run" before the behaviours move, so x is already 7
    // there. After the fourth step n becomes 1, and the fifth turns Linear off before it can move,
    // so 21 is printed twice. The state is then 0 and the speed 3 again.
    EXPECT_EQ(out, "0 7 14 21 21 0 3\n");
}
