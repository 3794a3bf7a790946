/*
 * Presses keys in the window of the running program and pauses or resumes it for the tools.
 * McpKeysDispatch is the way in: the two key tools check their arguments, take over the window,
 * return null and let a Qt timer do the rest, and the call is completed from the last tick. One
 * static record holds a single press and another a sequence, and a call in either means busy, so
 * no two can overlap. A game that was paused is resumed for the keys and paused again before the
 * answer. McpKeysShutdown lets go of whatever is still held.
 */
#include "ai/uMcpKeys.h"

#include "ai/uMcpBuildTools.h"
#include "ai/uMcpPause.h"
#include "ai/uMcpWindowSystem.h"
#include "shell/uRunController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>

namespace {

// Text for messages only. McpParseKeyName decides by its letter and digit ranges and by kNamed, so
// a key added there has to be named here as well.
const char* const kKeyNames = "A to Z, 0 to 9, SPACE, ENTER, ESC, TAB, SHIFT, CTRL, ALT, UP, DOWN, LEFT and RIGHT";
// The hold times are in milliseconds. kRepauseMs is how long a resumed game runs on after the keys
// are released, before it is frozen again.
constexpr int kMaxKeys = 4, kHoldMin = 30, kHoldMax = 5000, kHoldDefault = 150, kRepauseMs = 70;

struct TNamedKey {
    const char* Name;
    std::uint32_t Keysym;
};
// The X keysyms of the names Input.map takes.
const TNamedKey kNamed[] = {{"SPACE", 0x0020}, {"ENTER", 0xff0d}, {"ESC", 0xff1b},  {"TAB", 0xff09},
                            {"SHIFT", 0xffe1}, {"CTRL", 0xffe3},  {"ALT", 0xffe9},  {"UP", 0xff52},
                            {"DOWN", 0xff54},  {"LEFT", 0xff51},  {"RIGHT", 0xff53}};

// Call is set from the press until its answer and marks the record as busy. Window is non-zero
// only while the keys are down, which McpKeysShutdown relies on. Text keeps the names for the
// answer, since Keys is emptied at the release.
struct TPress {
    McpCallPtr Call;
    std::uint32_t Window = 0;
    TKeyDefs Keys;
    QString Text;
    int HoldMs = 0;
    bool Repause = false, SecondPhase = false;
};

TPress press;
QTimer* pressTimer = nullptr;

enum TStepKind { skKeys, skWait, skShot };
// Ms is the hold of a key step or the length of a wait, and 0 for a screenshot. Label is what
// StepText prints for the first two.
struct TSeqStep {
    TStepKind Kind = skKeys;
    TKeyDefs Keys;
    QString Label;
    int Ms = 0;
};
// Step counts from 1, as the answer names steps. An empty Png marks a picture that failed, with
// the reason in Error.
struct TSeqShot {
    int Step = 0;
    QByteArray Png;
    QString Error;
};
// Next is the index of the step to start next and so also the number of steps already started.
// Held lists the keys that are down now. Settled is set once the keys were released after the last
// step and the game was given time to see it.
struct TSequence {
    McpCallPtr Call;
    std::vector<TSeqStep> Steps;
    std::size_t Next = 0;
    TKeyDefs Held;
    std::uint32_t Window = 0;
    bool Repause = false, Settled = false;
    std::int64_t Start = 0;
    std::vector<TSeqShot> Shots;
};

TSequence seq;
QTimer* stepTimer = nullptr;
// Started once and then left running; a sequence notes its own Start and takes the difference.
QElapsedTimer seqClock;

// kMaxTotalMs limits the sum of the steps' own times. The settling times of kSettleMs come on top
// of it.
constexpr int kMaxSteps = 60, kMaxShots = 8, kMaxTotalMs = 60000, kWaitMin = 10, kWaitMax = 10000, kSettleMs = 70;
const char* const kStepHint = "A step is a key and how long it is held (\"RIGHT 400\", \"RIGHT+SPACE 250\", or just "
                              "\"ENTER\" for 150 ms), \"wait 500\" or \"screenshot\".";

bool PlayPending() { return seq.Call != nullptr; }

// Keys go up in the reverse order of going down: for CTRL+A that is CTRL down, A down, A up, CTRL
// up. The modifier thus covers the other key's whole press.
void Post(std::uint32_t window, const TKeyDefs& keys, bool down) {
    IMcpWindowSystem* windows = McpWindowSystem();
    if (!windows) return;
    if (down)
        for (const TKeyDef& k : keys) windows->SendKey(window, k.Keysym, true);
    else
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) windows->SendKey(window, it->Keysym, false);
}

// The window for the keys; a paused game is resumed for them.
std::uint32_t FindKeyWindow(bool& repause, QString& error) {
    // Looks for a window but may also change the game: a paused one runs again afterwards. Callers
    // therefore do this after all their other checks, and repause tells them to freeze it again. A
    // result of 0 means there is no window to use.
    repause = McpIsPaused();
    if (repause) {
        // Read while the pause still holds, before McpResume ends it.
        const std::uint32_t window = McpPausedWindow();
        McpResume();
        return window;
    }
    IMcpWindowSystem* windows = McpWindowSystem();
    if (!windows) {
        error = kMcpNeedsX11;
        return 0;
    }
    return windows->FindProgramWindow(McpRunController()->GetProgramProcessId(), error);
}

void StartPressTimer(int ms);

// Runs once or twice for a press. The first tick releases the keys and, for a game that was not
// paused, answers. For a paused one it lets the game run 70 ms more, and the second tick pauses it
// and answers.
void PressTick() {
    pressTimer->stop();
    if (!press.SecondPhase) {
        IMcpWindowSystem* windows = McpWindowSystem();
        // The program can end during the hold. Then nothing is sent, there is no second phase, and
        // the answer tells of it.
        const bool closed = !windows || !windows->WindowExists(press.Window);
        if (!closed) Post(press.Window, press.Keys, false);
        press.Keys.clear();
        press.Window = 0;
        if (press.Repause && !closed && press.Call) {
            // The game has to be running to read the release. Frozen at once, it could still take
            // the key as held after the next resume.
            press.SecondPhase = true;
            StartPressTimer(kRepauseMs);
            return;
        }
        press.Repause = false;
        // The record is emptied before Complete, so that by the time the answer goes out the press
        // no longer counts as busy. The same order is kept in the second phase and in FinishSteps.
        McpCallPtr call = std::move(press.Call);
        press.Call.reset();
        if (!call) return;
        const QString text =
            closed ? QString("%1 was pressed, but the window of the program closed before the %2 ms were over: the "
                             "program has ended. Call get_output to see what it printed.")
                   : QString("Pressed %1 for %2 ms in the window of the program. Call screenshot to see what the game "
                             "shows now, or get_output for what it printed.");
        call->Complete(McpTextResult(text.arg(press.Text).arg(press.HoldMs), false));
        return;
    }
    press.SecondPhase = false;
    press.Repause = false;
    McpCallPtr call = std::move(press.Call);
    press.Call.reset();
    if (!call) return;
    QString error;
    if (McpPause(error))
        call->Complete(McpFrozenFrameResult(
            QString("Pressed %1 for %2 ms, and the game is paused again.").arg(press.Text).arg(press.HoldMs)));
    else
        call->Complete(McpTextResult(QString("Pressed %1 for %2 ms, but the game could not be paused again: %3")
                                         .arg(press.Text)
                                         .arg(press.HoldMs)
                                         .arg(error),
                                     false));
}

// One single-shot timer serves all presses. It is made at first use and belongs to the application
// object; starting it again replaces the time still left.
void StartPressTimer(int ms) {
    if (!pressTimer) {
        pressTimer = new QTimer(QCoreApplication::instance());
        pressTimer->setSingleShot(true);
        QObject::connect(pressTimer, &QTimer::timeout, &PressTick);
    }
    pressTimer->start(ms);
}

// The checks come first because FindKeyWindow may resume a paused game: a refused call should
// leave it frozen. Null is returned once the keys are down, and the answer follows through call.
McpJson PressKey(const McpJson& arguments, const McpCallPtr& call) {
    const QString text = ArgText(arguments, "key");
    if (text.isEmpty())
        return McpErrorResult(
            QString("key is required: the name of a key as Input.map takes it (%1), or several joined with + "
                    "to hold them together, such as \"RIGHT+SPACE\".")
                .arg(kKeyNames));
    QString error;
    TKeyDefs keys = McpParseKeys(text, error);
    if (!error.isEmpty()) return McpErrorResult(error);
    const std::int32_t hold = ArgInt(arguments, "hold_ms", kHoldDefault);
    if (hold < kHoldMin || hold > kHoldMax)
        return McpErrorResult(
            QString("hold_ms has to be between %1 and %2 (it is %3 by default). A game reads the keys once "
                    "per frame, so a press shorter than a frame can be missed.")
                .arg(kHoldMin)
                .arg(kHoldMax)
                .arg(kHoldDefault));
    if (!McpProgramRunning()) return McpErrorResult("No program is running. Start it with run first.");
    if (press.Call)
        return McpErrorResult("Another key is still being held (" + press.Text +
                              "). Wait for that press_key to answer.");
    if (PlayPending())
        return McpErrorResult("A sequence of keys is still being played. Wait for that play_keys to answer.");
    bool repause = false;
    const std::uint32_t window = FindKeyWindow(repause, error);
    if (!window) return McpErrorResult(error);
    press = {call, window, keys, McpJoinKeyNames(keys), hold, repause, false};
    // The keys go down before the timer starts, so hold_ms is measured from the press.
    Post(window, keys, true);
    call->BeginAsync(hold + 10000);
    StartPressTimer(hold);
    return nullptr;
}

// Asked by pause and resume. A press or a sequence decides itself when the game runs and freezes,
// and a change in the middle would freeze the game with keys down or upset the pause that follows.
// Empty means neither is under way.
QString KeysBusy() {
    if (press.Call) return QString("A key is still being held (%1). Wait for that press_key to answer.").arg(press.Text);
    if (PlayPending()) return "A sequence of keys is still being played. Wait for that play_keys to answer.";
    return {};
}

QString StepText(const TSeqStep& step) {
    return step.Kind == skShot ? QString("screenshot") : QString("%1 %2 ms").arg(step.Label).arg(step.Ms);
}

// Reads one step into step, or returns false with the reason in error; the comma in the returns
// sets error first and yields false. "RIGHT 400" holds RIGHT for 400 ms, "ENTER" for the default
// 150. Keys are joined without spaces: "RIGHT + SPACE" is three words and is refused.
bool ParseStep(const QString& text, TSeqStep& step, QString& error) {
    const QStringList words = text.split(QRegularExpression("[ \\t]+"), Qt::SkipEmptyParts);
    if (words.isEmpty()) return error = "It is empty.", false;
    if (words.size() > 2) return error = "It has more than a name and a number of milliseconds.", false;
    // -1 stands for a step without a number. A written number below 0 is refused, so the two
    // cannot be confused.
    int number = -1;
    if (words.size() == 2) {
        bool ok = false;
        number = words[1].toInt(&ok);
        if (!ok || number < 0) return error = QString("\"%1\" is not a number of milliseconds.").arg(words[1]), false;
    }
    const QString first = words[0].toLower();
    if (first == "screenshot") {
        if (words.size() == 2) return error = "screenshot takes no number.", false;
        step = {skShot, {}, "screenshot", 0};
        return true;
    }
    if (first == "wait") {
        // A wait has no default: without a number it is still -1 here and falls below the minimum.
        if (number < kWaitMin || number > kWaitMax)
            return error = QString("wait needs how long, %1 to %2 ms: \"wait 500\".").arg(kWaitMin).arg(kWaitMax),
                   false;
        step = {skWait, {}, "wait", number};
        return true;
    }
    TKeyDefs keys = McpParseKeys(words[0], error);
    if (!error.isEmpty()) return false;
    // Keys do have a default, set before the range check, so a bare name always passes it.
    if (number < 0) number = kHoldDefault;
    if (number < kHoldMin || number > kHoldMax)
        return error = QString("A key is held %1 to %2 ms (%3 without the number).")
                           .arg(kHoldMin)
                           .arg(kHoldMax)
                           .arg(kHoldDefault),
               false;
    step = {skKeys, keys, McpJoinKeyNames(keys), number};
    return true;
}

void StartStepTimer(int ms);

// Held is emptied even when the window is gone, so the same keys are not released a second time.
void ReleaseHeld() {
    IMcpWindowSystem* windows = McpWindowSystem();
    if (windows && windows->WindowExists(seq.Window)) Post(seq.Window, seq.Held, false);
    seq.Held.clear();
}

McpJson Picture(const QByteArray& png) {
    return McpJson{{"type", "image"}, {"data", png.toBase64().toStdString()}, {"mimeType", "image/png"}};
}

// Ends a sequence either way and builds its answer. With closed set, no key is sent and no last
// picture is taken, but the screenshots made so far still go along.
void FinishSteps(bool closed) {
    if (stepTimer) stepTimer->stop();
    McpCallPtr call = std::move(seq.Call);
    seq.Call.reset();
    if (closed)
        seq.Held.clear();
    else
        ReleaseHeld();
    if (call) {
        QString text;
        QByteArray last;
        const int count = static_cast<int>(seq.Steps.size());
        // The step that ran last: a screenshot step takes no time, so it is the one before the next.
        const int started = static_cast<int>(seq.Next);
        if (closed && started > 0)
            text = QString("The window of the program closed during step %1 of %2 (%3): the program has ended. Call "
                           "get_output to see what it printed.")
                       .arg(started)
                       .arg(count)
                       .arg(StepText(seq.Steps[started - 1]));
        else if (closed)
            text = "The window of the program closed before the first step: the program has ended. Call get_output "
                   "to see what it printed.";
        else {
            QStringList texts;
            for (const TSeqStep& step : seq.Steps) texts << StepText(step);
            // The time is the measured one and so includes the settling between steps; it can
            // exceed the sum of the steps.
            text = QString("Played %1 steps in %2 ms: %3.").arg(count).arg(seqClock.elapsed() - seq.Start).arg(
                texts.join(", "));
        }
        if (!closed) {
            QString error;
            int width = 0, height = 0;
            // A game that was paused on entry is frozen again and its frozen frame is the last
            // picture; one that was running is captured live and runs on.
            if (seq.Repause) {
                QByteArray png;
                if (McpPause(error) && McpFrozenFrame(png, width, height)) {
                    text += QString(" The game is paused again: the last picture is the frame it is frozen on, %1 x "
                                    "%2 pixels.")
                                .arg(width)
                                .arg(height);
                    last = png;
                } else {
                    text += " But the game could not be paused again: " + error;
                }
            } else {
                IMcpWindowSystem* windows = McpWindowSystem();
                QByteArray png;
                if (windows && windows->CaptureProgramWindow(McpRunController()->GetProgramProcessId(), png, width,
                                                             height, error)) {
                    text += QString(" The last picture is the game after the last step, %1 x %2 pixels.")
                                .arg(width)
                                .arg(height);
                    last = png;
                } else {
                    text += " The picture of the game after the last step could not be taken: " +
                            (windows ? error : QString(kMcpNeedsX11));
                }
            }
        }
        QStringList shotSteps;
        for (const TSeqShot& shot : seq.Shots)
            if (!shot.Png.isEmpty()) shotSteps << QString::number(shot.Step);
        if (!shotSteps.isEmpty())
            text += " Before it, in order, the pictures of the screenshot steps: step " + shotSteps.join(", step ") + ".";
        for (const TSeqShot& shot : seq.Shots)
            if (shot.Png.isEmpty()) text += QString(" The screenshot of step %1 could not be taken: %2").arg(shot.Step).arg(shot.Error);
        McpJson result = McpTextResult(text, false);
        // The text has announced the pictures in this order: the screenshots by step, then the
        // last one at the end. Both have to change together.
        for (const TSeqShot& shot : seq.Shots)
            if (!shot.Png.isEmpty()) result["content"].push_back(Picture(shot.Png));
        if (!last.isEmpty()) result["content"].push_back(Picture(last));
        // The text and pictures are in result by now, so the record can be cleared before the
        // answer is sent.
        seq = {};
        call->Complete(std::move(result));
        return;
    }
    seq = {};
}

// The order of the keys does not matter: RIGHT+SPACE equals SPACE+RIGHT. Equal sizes and a search
// in one direction are enough, since McpParseKeys lets no key in twice. With nothing held the
// answer is no, so a first press is never taken for a repeat.
bool SameKeys(const TKeyDefs& held, const TKeyDefs& step) {
    if (held.empty() || held.size() != step.size()) return false;
    for (const TKeyDef& h : held) {
        bool found = false;
        for (const TKeyDef& k : step) found = found || k.Name == h.Name;
        if (!found) return false;
    }
    return true;
}

bool Holds(const TKeyDefs& keys, const TKeyDef& key) {
    for (const TKeyDef& k : keys)
        if (k.Name == key.Name) return true;
    return false;
}

// Each timer tick enters here. A key or wait step does its work, starts the timer for its time and
// returns; a screenshot takes no time, so the loop goes straight on to the next step.
void RunSteps() {
    IMcpWindowSystem* windows = McpWindowSystem();
    while (seq.Call) {
        // Looked at again before each step and before the end, as the program may have closed
        // while the timer ran.
        if (!McpProgramRunning() || !seq.Window || !windows || !windows->WindowExists(seq.Window))
            return FinishSteps(true);
        if (seq.Next >= seq.Steps.size()) {
            if (seq.Settled) return FinishSteps(false);
            ReleaseHeld();
            // The end takes two ticks: the first releases the keys and waits 70 ms, the second
            // finishes. The last picture thus shows the game after it could read the release.
            seq.Settled = true;
            return StartStepTimer(kSettleMs);
        }
        const TSeqStep& step = seq.Steps[seq.Next];
        if (step.Kind == skKeys) {
            if (SameKeys(seq.Held, step.Keys)) {
                // The same keys again are pressed anew, so the game sees a second press.
                ReleaseHeld();
                // Next stays where it is. The next tick meets the same step with nothing held, so
                // SameKeys says no and the keys go down.
                return StartStepTimer(kSettleMs);
            }
            // Only the difference is sent, so a key in both steps stays down without a gap. From
            // RIGHT to RIGHT+SPACE only SPACE goes down, and back to RIGHT only SPACE goes up.
            // Releases come before presses.
            for (auto it = seq.Held.rbegin(); it != seq.Held.rend(); ++it)
                if (!Holds(step.Keys, *it)) windows->SendKey(seq.Window, it->Keysym, false);
            for (const TKeyDef& k : step.Keys)
                if (!Holds(seq.Held, k)) windows->SendKey(seq.Window, k.Keysym, true);
            seq.Held = step.Keys;
            ++seq.Next;
            return StartStepTimer(step.Ms);
        }
        if (step.Kind == skWait) {
            // A wait is time without keys: what the step before held is let go here, not at the
            // end of its own time.
            ReleaseHeld();
            ++seq.Next;
            return StartStepTimer(step.Ms);
        }
        // The keys of the step before are still down, so "RIGHT 400" followed by "screenshot"
        // shows the game with RIGHT held.
        TSeqShot shot{static_cast<int>(seq.Next) + 1, {}, {}};
        int width = 0, height = 0;
        if (!windows->CaptureProgramWindow(McpRunController()->GetProgramProcessId(), shot.Png, width, height,
                                           shot.Error))
            shot.Png.clear();
        seq.Shots.push_back(shot);
        ++seq.Next;
    }
}

void StartStepTimer(int ms) {
    if (!stepTimer) {
        stepTimer = new QTimer(QCoreApplication::instance());
        stepTimer->setSingleShot(true);
        QObject::connect(stepTimer, &QTimer::timeout, [] { RunSteps(); });
    }
    // At least 1 ms, so the next step runs on a later tick.
    stepTimer->start(std::max(1, ms));
}

// Takes the steps as a list of texts or as one text with commas, such as "RIGHT 400, wait 500". An
// empty piece, as after a trailing comma, is refused by ParseStep.
McpJson PlayKeys(const McpJson& arguments, const McpCallPtr& call) {
    QStringList texts;
    const McpJson* steps = arguments.is_object() && arguments.contains("steps") ? &arguments["steps"] : nullptr;
    if (steps && steps->is_array()) {
        int n = 0;
        for (const McpJson& item : *steps) {
            ++n;
            if (!item.is_string())
                return McpErrorResult(QString("Step %1 of steps is not a text. %2").arg(n).arg(kStepHint));
            texts << QString::fromStdString(item.get<std::string>());
        }
    } else if (steps && steps->is_string()) {
        texts = QString::fromStdString(steps->get<std::string>()).split(',');
    }
    if (texts.isEmpty())
        return McpErrorResult(
            QString("steps is required: what to do, in order, such as [\"RIGHT 400\", \"screenshot\", "
                    "\"SPACE\", \"wait 500\"]. ") +
            kStepHint);
    if (texts.size() > kMaxSteps)
        return McpErrorResult(
            QString("steps has %1 steps and one call takes %2 at most: play the rest in another call.")
                .arg(texts.size())
                .arg(kMaxSteps));
    // The whole list is read before the first key is sent, so a mistake in step 5 does not leave
    // four steps played.
    std::vector<TSeqStep> parsed;
    std::int64_t total = 0;
    int shots = 0;
    for (int i = 0; i < texts.size(); ++i) {
        TSeqStep step;
        QString error;
        if (!ParseStep(texts[i], step, error))
            return McpErrorResult(
                QString("Step %1 of steps (\"%2\"): %3 %4").arg(i + 1).arg(texts[i].trimmed(), error, kStepHint));
        total += step.Ms;
        shots += step.Kind == skShot;
        parsed.push_back(step);
    }
    if (shots > kMaxShots)
        return McpErrorResult(
            QString("steps asks for %1 screenshots and one call takes %2 at most, besides the picture after "
                    "the last step.")
                .arg(shots)
                .arg(kMaxShots));
    if (total > kMaxTotalMs)
        return McpErrorResult(
            QString("The steps add up to %1 ms and one call plays %2 at most: play the rest in another call.")
                .arg(total)
                .arg(kMaxTotalMs));
    // A key lasts at least 30 ms and a wait at least 10, so a sum of 0 means there are only
    // screenshots.
    if (total == 0)
        return McpErrorResult("steps presses no key and waits for nothing: for a picture alone, call screenshot.");
    if (!McpProgramRunning()) return McpErrorResult("No program is running. Start it with run first.");
    if (press.Call)
        return McpErrorResult("A key is still being held (" + press.Text + "). Wait for that press_key to answer.");
    if (PlayPending())
        return McpErrorResult("A sequence of keys is still being played. Wait for that play_keys to answer.");
    bool repause = false;
    QString error;
    const std::uint32_t window = FindKeyWindow(repause, error);
    if (!window) return McpErrorResult(error);
    if (!seqClock.isValid()) seqClock.start();
    seq = {};
    seq.Call = call;
    seq.Steps = std::move(parsed);
    seq.Window = window;
    seq.Repause = repause;
    seq.Start = seqClock.elapsed();
    // Each step after the first may need a 70 ms release before it, and the end needs one more, so
    // 70 ms per step covers them. Two steps of "RIGHT 400" give 140 + 800 + 15000 = 15940.
    call->BeginAsync(static_cast<std::int32_t>(kSettleMs * texts.size() + total + 15000));
    // The first step runs from the timer too, so this call has returned null before any step can
    // complete it.
    StartStepTimer(1);
    return nullptr;
}

McpJson PauseTool() {
    if (QString busy = KeysBusy(); !busy.isEmpty()) return McpErrorResult(busy);
    // Pausing twice is no error; the same frozen frame is given again.
    if (McpIsPaused()) return McpFrozenFrameResult("The game was already paused.");
    QString error;
    if (!McpPause(error)) return McpErrorResult(error);
    return McpFrozenFrameResult(
        QString("The game is paused: the program is frozen where it was, and its music is silent. press_key lets it "
                "run for the time of the press and pauses it again, and brings the new picture; screenshot gives "
                "this same frame; resume lets it run again, and so does stop. It resumes by itself if nothing is "
                "asked of it for %1 seconds. While it is paused its window does not answer, and the desktop may show "
                "it to the user as not responding.")
            .arg(McpPauseIdleMs / 1000));
}

McpJson ResumeTool() {
    if (QString busy = KeysBusy(); !busy.isEmpty()) return McpErrorResult(busy);
    if (!McpIsPaused()) return McpTextResult("The game is not paused.", false);
    McpResume();
    return McpTextResult("The game runs again, from where it was.", false);
}

}  // namespace

// The name is trimmed and made upper case, so " a " becomes "A" with keysym 0x61. On false the
// name is still filled in, but the keysym is 0.
bool McpParseKeyName(const QString& text, TKeyDef& key) {
    const QString name = text.trimmed().toUpper();
    key = {name, 0};
    if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9'))) {
        // Letters as their lower-case keysyms: a press without Shift.
        key.Keysym = name[0].toLower().unicode();
        return true;
    }
    for (const TNamedKey& k : kNamed)
        if (name == k.Name) {
            key.Keysym = k.Keysym;
            return true;
        }
    return false;
}

// Any mistake returns no keys and a text in error, which is cleared at the start so callers can
// test it alone. "A+A" is refused as a double, and "A++B" because the empty piece between is no
// key.
TKeyDefs McpParseKeys(const QString& text, QString& error) {
    error.clear();
    TKeyDefs keys;
    for (const QString& piece : text.split('+')) {
        TKeyDef key;
        if (!McpParseKeyName(piece, key)) {
            error = QString("\"%1\" is not a key KIVO knows. The names are those of Input.map: %2. Join several with + "
                            "to hold them together.")
                        .arg(piece.trimmed(), kKeyNames);
            return {};
        }
        // SameKeys counts on this check, and a key sent down twice would also be released twice.
        for (const TKeyDef& k : keys)
            if (k.Name == key.Name) {
                error = QString("%1 is twice in \"%2\".").arg(key.Name, text);
                return {};
            }
        keys.push_back(key);
    }
    if (keys.size() > kMaxKeys) {
        error = QString("At most %1 keys can be held together.").arg(kMaxKeys);
        return {};
    }
    return keys;
}

QString McpJoinKeyNames(const TKeyDefs& keys) {
    QStringList names;
    for (const TKeyDef& k : keys) names << k.Name;
    return names.join('+');
}

// A null result has two meanings, told apart by handled: true means the answer comes later through
// call, false means the name belongs to none of these tools.
McpJson McpKeysDispatch(const std::string& name, const McpJson& arguments, const McpCallPtr& call, bool& handled) {
    handled = true;
    if (name == "press_key") return PressKey(arguments, call);
    if (name == "play_keys") return PlayKeys(arguments, call);
    if (name == "pause") return PauseTool();
    if (name == "resume") return ResumeTool();
    handled = false;
    return nullptr;
}

// The timers stop first, so no tick works on a record that is being cleared. Keys still down are
// released if their window exists. Pending calls are dropped without an answer, and the resume at
// the end keeps a paused program from staying frozen.
void McpKeysShutdown() {
    if (pressTimer) pressTimer->stop();
    if (stepTimer) stepTimer->stop();
    IMcpWindowSystem* windows = McpWindowSystem();
    if (press.Window && windows && windows->WindowExists(press.Window)) Post(press.Window, press.Keys, false);
    press = {};
    if (seq.Window) ReleaseHeld();
    seq = {};
    McpResume();
}
