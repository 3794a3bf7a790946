/*
 * Answers the AI tools that describe a project's boards, add one, choose the build target, use the
 * serial monitor, and send a program or firmware. McpBoardsDispatch picks the tool by name; most
 * answer at once, while board_run and board_flash_firmware share one operation that answers later
 * through pendingCall. StartOperation asks the user, McpBoardsAnswer takes the reply and builds if
 * needed, McpBoardsTakeBuild receives the build's end, SendOrWrite starts the transfer and
 * Transferred reports it. The operation's state sits in plain file-level variables without a lock,
 * so these functions must all run on one thread.
 */
#include "ai/uMcpBoards.h"

#include "ai/uMcpBuildTools.h"
#include "ai/uMcpServer.h"

#include "boards/BoardCode.h"
#include "boards/uESP32ChipInfo.h"
#include "boards/uESP32DeviceStore.h"
#include "boards/uESP32Paths.h"
#include "boards/uSerialMonitor.h"
#include "boards/uSerialPorts.h"
#include "shell/IdeServices.h"
#include "shell/uAssetEditorServices.h"
#include "shell/uHostNames.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/uRunController.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>
#include <QTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

// Empty until someone sets it; Monitor() then gives null and the monitor tools answer with
// kNoOutput.
std::function<TSerialMonitor*()> McpSerialMonitor;
// In seconds. It limits the dialog, is quoted in the timeout answer and is part of the time the
// pending call is given.
int McpBoardDialogTimeout = 120;

namespace {

// 0 idle, 1 the user is asked, 2 building, 3 sending or writing.
int operationState = 0;
// 0 for board_run, 1 for board_flash_firmware. It is not reset when an operation ends, because
// Finish and the messages still read it after operationState has gone back to 0.
int operationKind = 0;
// Written by Finish for board_info to show; a shutdown leaves them as they are.
QString lastTool, lastOutcome;
// The call that waits for the operation's end. Finish moves it out before answering, so it is
// completed at most once.
McpCallPtr pendingCall;
// What the user was shown in the dialog. McpBoardsAnswer compares the target and the port with the
// current ones before anything is built or sent.
QString askedTarget, askedPort, askedBoard, clientTag, buildPrefix;
// The number of output lines when the accepted work began; excerpts in the answers start there.
int outputMark = 0;
// Advanced by a shutdown: a queued step or a late callback of an earlier
// generation does nothing.
std::uint64_t generation = 0;
// Not owned here. While it is null, StartOperation ends each request with an error instead of
// going on without asking.
IBoardConfirm* confirm = nullptr;

const QString kNoProject = "No project is open in KIVO IDE. Ask the user to open or create one.";
const QString kNoOutput = "The Output window of KIVO IDE is not there.";
const QString kBoardBusy =
    "KIVO IDE is busy with a board right now (sending it a program, flashing it or reading it). Try again in a moment.";

McpJson Lines(const QStringList& lines) { return McpTextResult(lines.join('\n') + '\n', false); }

// How the AI names this computer's build target.
QString HostKey() { return uHostNames::Host().toLower(); }

TSerialMonitor* Monitor() { return McpSerialMonitor ? McpSerialMonitor() : nullptr; }

struct TMonitorState {
    bool open = false, reopen = false, paused = false;
    QString port;
    std::int32_t baud = 0;
};

TMonitorState MonitorState(TSerialMonitor& monitor) {
    TMonitorState s;
    s.open = monitor.GetSerialState(s.port, s.baud, s.reopen, s.paused);
    return s;
}

// Loads the device file anew on each call and returns copies, so a board added a moment ago is
// included. Without a project the list is empty.
std::vector<TESP32Device> ProjectBoards() {
    std::vector<TESP32Device> boards;
    if (!ProjectManager) return boards;
    TESP32DeviceStore store(uESP32Paths::DeviceProfilesFile(ProjectManager->ProjectFolder));
    store.Load();
    for (int i = 0; i < store.Count(); ++i) boards.push_back(store.GetDevice(i));
    return boards;
}

}  // namespace

// An empty text means that no operation is under way; callers use it as the test as well as the
// message.
QString McpBoardsBusyText() {
    if (operationState == 0) return {};
    if (operationState == 1)
        return operationKind == 1
                   ? "KIVO IDE is waiting for the user to answer whether to write the firmware of a board "
                     "(board_flash_firmware). Try again when they have answered."
                   : "KIVO IDE is waiting for the user to answer whether to send the program to a board (board_run). "
                     "Try again when they have answered.";
    // States 2 and 3 share this text. A firmware write never enters state 2, so its wording speaks
    // of writing alone.
    return operationKind == 1 ? "KIVO IDE is writing the firmware of a board (board_flash_firmware). Try again when it "
                                "has finished."
                              : "KIVO IDE is building the program and sending it to a board (board_run). Try again "
                                "when it has finished.";
}

namespace uMcpBoards {

// A number is taken as its JSON text, so a port or name given without quotes still arrives.
// Missing arguments and other kinds, such as booleans and objects, give an empty string.
QString ArgString(const McpJson& arguments, const char* key) {
    if (!arguments.is_object()) return {};
    auto it = arguments.find(key);
    if (it == arguments.end()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    if (it->is_number()) return QString::fromStdString(McpDump(*it));
    return {};
}

// Accepts a whole number sent as text: "115200" gives 115200, while "fast" or an empty text gives
// def.
std::int32_t ArgInteger(const McpJson& arguments, const char* key, std::int32_t def) {
    if (!arguments.is_object()) return def;
    auto it = arguments.find(key);
    if (it == arguments.end()) return def;
    if (it->is_number()) return ArgInt(arguments, key, def);
    if (it->is_string()) {
        bool ok = false;
        const int v = QString::fromStdString(it->get<std::string>()).trimmed().toInt(&ok);
        return ok ? v : def;
    }
    return def;
}

// Cuts a port list line down to its path: "/dev/ttyUSB0 = USB Serial" gives "/dev/ttyUSB0", and a
// line without " = " is taken whole.
QString PortName(const QString& line) {
    const qsizetype at = line.indexOf(" = ");
    return (at >= 0 ? line.left(at) : line).trimmed();
}

// A stored "None", in any case, means that no port is set, so callers need to test only for empty.
QString CleanPort(const QString& port) {
    const QString p = port.trimmed();
    return p.compare("None", Qt::CaseInsensitive) == 0 ? QString() : p;
}

// Accepts a path only below /dev/ or the folder named by the environment variable. "/dev/" alone
// fails for want of a name, and "/dev/../tmp/x" fails because of its ".." part. Whether the port
// exists is not looked at; PortPresent does that.
bool IsSerialPortPath(const QString& port) {
    if (!port.startsWith('/') || port.split('/').contains("..")) return false;
    QStringList folders{"/dev/"};
    const QString seam = qEnvironmentVariable("KIVO_SERIAL_DEV_DIR");
    // cleanPath drops a trailing slash, so the one added here makes the prefix end at a folder
    // boundary: "/tmp/dev" does not admit "/tmp/device/x".
    if (!seam.isEmpty()) folders << QDir::cleanPath(seam) + "/";
    for (const QString& f : folders)
        if (port.startsWith(f) && port.size() > f.size()) return true;
    return false;
}

// Fills two parallel lists: names[i] is the profile whose file is paths[i]. Both are emptied
// first, and a folder without profiles leaves them empty.
void ListHardwareProfiles(QStringList& names, QStringList& paths) {
    names.clear();
    paths.clear();
    QString folder = uESP32Paths::HWProfilesFolder();
    if (!folder.endsWith('/')) folder += '/';
    QStringList files = QDir(folder).entryList({"*.khp"}, QDir::Files | QDir::Hidden);
    // The order is set here without regard to case, so that the listing does not depend on the
    // folder's own order.
    std::sort(files.begin(), files.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString& f : files) {
        // The four characters dropped are the extension ".khp", which the filter guarantees.
        names << f.left(f.size() - 4);
        paths << folder + f;
    }
}

// Gathers ports, boards, monitor state and running work afresh for each call and changes nothing,
// so it also answers while a board operation is going on.
McpJson ToolBoardInfo() {
    if (!McpProjectOpen()) return McpErrorResult(kNoProject);
    const QStringList ports = uSerialPorts::GetSerialPorts();
    const std::vector<TESP32Device> boards = ProjectBoards();
    // True when the target is this computer, whatever its system; "windows" is only the project
    // file's key for it.
    const bool windows = McpTargetIsWindows();
    QStringList lines;
    lines << (windows ? "Build target: " + uHostNames::Host() + "." : "Build target: a board (" + ProjectManager->TargetID + ").")
          << "";
    if (boards.empty()) {
        lines << "Boards of the project: none. board_add adds one from a hardware profile of KIVO IDE, or the user does "
                 "in ESP32 Tools.";
    } else {
        lines << "Boards of the project (board_add adds one; the user sets them up in ESP32 Tools):";
        for (const TESP32Device& d : boards) {
            QString line = QString("  - %1: chip %2, flash %3").arg(TESP32DeviceStore::DisplayName(d), d.Chip, d.FlashSize);
            const QString port = CleanPort(d.LastComPort);
            if (port.isEmpty()) {
                line += ", no port set";
            } else {
                line += ", port " + port;
                // Compares whole port names, so "/dev/ttyUSB1" is not taken for "/dev/ttyUSB10".
                const bool connected = std::any_of(ports.begin(), ports.end(),
                                                   [&](const QString& l) { return PortName(l) == port; });
                if (!connected) line += " (not connected now)";
            }
            // The mark is given only when the target is a board, and goes by profile id because
            // display names can repeat.
            if (!windows && d.ProfileId.compare(ProjectManager->TargetID.trimmed(), Qt::CaseInsensitive) == 0)
                line += " [build target]";
            lines << line;
            // The summary includes the network's on/off switches but none of its details.
            if (const QString summary = ConfigSummary(d.Config, true); !summary.isEmpty()) lines << "      " + summary;
            lines << "      board code: " + BoardCode::BoardCodeLocation(d.SourceHwProfile, d.Name);
        }
        const QString importer = BoardCode::FileImportingBoardCode();
        if (!importer.isEmpty())
            lines << "Board code: used by this project (" + importer +
                         " imports \"Board.gen.kvo\"): a build for a board runs the code of that board first of all.";
        else
            lines << "Board code: not used by this project (no file imports \"Board.gen.kvo\"). A board with board "
                     "code needs it; reference with name \"language\" says how to use it.";
    }
    lines << "";
    if (ports.isEmpty()) {
        lines << "Serial ports of this computer right now: none.";
    } else {
        lines << "Serial ports of this computer right now (a port is not always a board):";
        for (const QString& l : ports) {
            // Several boards can have the same port stored, so every one of them is named. Boards
            // without a port are left out.
            QStringList owners;
            for (const TESP32Device& d : boards)
                if (!CleanPort(d.LastComPort).isEmpty() && CleanPort(d.LastComPort) == PortName(l))
                    owners << TESP32DeviceStore::DisplayName(d);
            // A port without a device name is shown as its bare path.
            const QString shown = l.endsWith(" = ") ? l.chopped(3) : l;
            lines << "  " + shown + (owners.isEmpty() ? QString() : "  <- the port of " + owners.join(", "));
        }
    }
    lines << "";
    if (TSerialMonitor* monitor = Monitor()) {
        // The flags are tested in the order paused, open, reopen, and the first one set decides
        // the line. A paused monitor is therefore reported as paused whatever the other flags say.
        const TMonitorState s = MonitorState(*monitor);
        if (s.paused)
            lines << "Serial monitor: paused on " + s.port + ", the IDE is using the port; it opens again by itself.";
        else if (s.open)
            lines << QString("Serial monitor: open on %1 at %2 baud. board_output reads what the board sends.")
                         .arg(s.port)
                         .arg(s.baud);
        else if (s.reopen)
            lines << "Serial monitor: waiting for " + s.port + " to come back (the board is restarting or unplugged).";
        else
            lines << "Serial monitor: closed. board_monitor opens it.";
    }
    // This file's own operation comes first because its text names the tool in progress; the
    // general line covers board work started elsewhere.
    if (const QString busy = McpBoardsBusyText(); !busy.isEmpty())
        lines << busy;
    else if (uESP32ChipInfo::ESP32Busy())
        lines << "KIVO IDE is busy with a board right now (sending it a program, flashing it or reading it).";
    if (!lastOutcome.isEmpty()) lines << "The last " + lastTool + " (" + lastOutcome + ").";
    lines << ""
          << "set_build_target chooses the build target (" + uHostNames::Host() + " or one of these boards). A board can be read (its "
             "settings and what it prints) and, with board_run, be sent the program of the project: board_run asks "
             "the user in a dialog of KIVO IDE every time and sends nothing unless they accept. board_flash_firmware "
             "writes the KIVO VM (the firmware) to the build target, for a board that does not carry it, and asks the "
             "user in the same way. The WiFi and MQTT credentials of a board are never shown.";
    return Lines(lines);
}

// Opens or closes the monitor that the user sees too; there is no separate one for the AI. An
// action other than "open" or "close" is refused before anything is touched.
McpJson ToolBoardMonitor(const McpJson& arguments) {
    TSerialMonitor* monitor = Monitor();
    if (!monitor) return McpErrorResult(kNoOutput);
    const QString action = ArgString(arguments, "action").trimmed().toLower();
    if (action != "open" && action != "close") return McpErrorResult("action must be \"open\" or \"close\".");
    const TMonitorState s = MonitorState(*monitor);
    if (action == "close") {
        // A monitor waiting for its port to come back counts as not closed, so "close" also
        // reaches CloseSerialMonitor in that state.
        if (!s.open && !s.reopen && !s.paused) return McpTextResult("The serial monitor was already closed.", false);
        if (s.paused)
            return McpErrorResult(
                "The IDE is using " + s.port +
                " right now (sending a program or flashing): the monitor cannot be closed until it has "
                "finished.");
        monitor->CloseSerialMonitor();
        return McpTextResult("Serial monitor closed (" + s.port + "). What it had received is still in board_output.",
                             false);
    }
    // Stands after the "close" branch, so board work blocks opening only; closing is held up by
    // the paused state alone.
    if (uESP32ChipInfo::ESP32Busy())
        return McpErrorResult(
            "KIVO IDE is busy with a board (sending it a program, flashing it or reading it). Try again when "
            "it has finished.");
    // Device paths are case-sensitive here: the port stays as given.
    QString port = ArgString(arguments, "port").trimmed();
    // Without a port argument the board that is the build target supplies it. An empty chip means
    // that the target is not a board, and then the port stays empty and the error below explains
    // it.
    if (port.isEmpty()) {
        QString chip, targetPort, flash, caption;
        if (TRunController* controller = McpRunController();
            controller && controller->ResolveBuildTarget(chip, targetPort, flash, caption) && !chip.isEmpty())
            port = CleanPort(targetPort);
    }
    if (port.isEmpty())
        return McpErrorResult(
            "port is missing: give the serial port of the board, such as \"/dev/ttyUSB0\". board_info lists "
            "the ports and the boards of the project. (Without a port, the monitor opens the one of the board "
            "that is the build target, and the build target is " +
            uHostNames::Host() + " or that board has no port set.)");
    const std::int32_t baud = ArgInteger(arguments, "baud", 115200);
    // A monitor already open on this port is left alone, and the answer gives the rate it really
    // runs at.
    if (s.open && s.port == port)
        return McpTextResult(QString("The serial monitor was already open on %1 at %2 baud. board_output reads what "
                                     "the board sends.")
                                 .arg(s.port)
                                 .arg(s.baud),
                             false);
    QString message;
    if (!monitor->OpenSerialMonitor(port, baud, message)) return McpErrorResult(message);
    // Emptied only after a successful open, so a failed attempt leaves the earlier output
    // readable.
    uOutputWin::ClearSerialCapture();
    return McpTextResult(QString("Serial monitor open on %1 at %2 baud: the user sees what the board sends in the "
                                 "Output window, and board_output gives it to you. Opening the port can restart some "
                                 "boards. A board only prints while its program runs: give it a moment before reading.")
                             .arg(port)
                             .arg(baud),
                         false);
}

// Works with the monitor closed as well: the heading tells its state, and the body gives what was
// captured before.
McpJson ToolBoardOutput(const McpJson& arguments) {
    TSerialMonitor* monitor = Monitor();
    if (!monitor) return McpErrorResult(kNoOutput);
    // Holds the request between 1 and 1000 lines: 0 becomes 1, 5000 becomes 1000, and a missing
    // value 200.
    const int wanted = std::clamp(ArgInteger(arguments, "lines", 200), 1, 1000);
    const TMonitorState s = MonitorState(*monitor);
    QString text;
    // Counts all captured lines, not just those returned. With 500 captured and 200 wanted, the
    // title says "the last 200 of 500 lines".
    std::int32_t total = 0;
    uOutputWin::GetSerialTail(wanted, text, total);
    QString heading;
    if (s.paused)
        heading = "Serial monitor: paused on " + s.port + ", the IDE is using the port.";
    else if (s.open)
        heading = QString("Serial monitor: open on %1 at %2 baud.").arg(s.port).arg(s.baud);
    else if (s.reopen)
        heading = "Serial monitor: waiting for " + s.port + " to come back.";
    else
        heading = "Serial monitor: closed. board_monitor opens it.";
    QString body;
    if (total <= 0)
        body = "## What the board has sent\n(nothing)\n";
    else if (total > wanted)
        body = QString("## What the board has sent (the last %1 of %2 lines)\n").arg(wanted).arg(total) + text;
    else
        body = QString("## What the board has sent (%1 lines)\n").arg(total) + text;
    return McpTextResult(heading + "\n\n" + body, false);
}

// Without arguments it lists the hardware profiles; with a profile it adds a board to the project.
// Neither sends anything to a board.
McpJson ToolBoardAdd(const McpJson& arguments) {
    if (!McpProjectOpen()) return McpErrorResult(kNoProject);
    QString profile = ArgString(arguments, "profile");
    const QString givenName = ArgString(arguments, "name");
    const QString port = CleanPort(ArgString(arguments, "port"));
    // The file name is accepted in place of the profile name: "Board.khp" becomes "Board", which
    // is how ListHardwareProfiles gives it.
    if (profile.endsWith(".khp", Qt::CaseInsensitive)) profile.chop(4);
    QStringList names, paths;
    ListHardwareProfiles(names, paths);
    if (profile.isEmpty()) {
        // A name or port without a profile is a failed attempt to add, so it gets an error rather
        // than the list.
        if (!givenName.isEmpty() || !port.isEmpty())
            return McpErrorResult(
                "profile is missing: the hardware profile the board is made from. Call board_add with no "
                "arguments for the list.");
        if (names.isEmpty())
            return McpTextResult("KIVO IDE has no hardware profiles: the user sets the board up by hand in ESP32 Tools.",
                                 false);
        QStringList lines{"Hardware profiles of KIVO IDE (the boards it knows). board_add with profile adds one to the "
                          "project:"};
        for (int i = 0; i < names.size(); ++i) {
            // An empty summary can only come from a file that could not be read or is not an
            // object, hence the wording used for it.
            const QString summary = ProfileSummary(paths[i]);
            lines << "  - " + names[i] + ": " + (summary.isEmpty() ? QString("it cannot be read") : summary);
        }
        lines << "" << "If the board of the user is not here, do not guess: the user sets it up in ESP32 Tools.";
        return Lines(lines);
    }
    int match = -1;
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(profile, Qt::CaseInsensitive) == 0) match = i;
    if (match < 0)
        return McpErrorResult("There is no hardware profile called \"" + profile +
                              "\". Call board_add with no arguments for the list.");
    const QString name = givenName.isEmpty() ? names[match] : givenName;
    // The port is optional; one that is given must have the right form but need not be plugged in
    // now.
    if (!port.isEmpty() && !IsSerialPortPath(port))
        return McpErrorResult(
            "port must be a serial port such as \"/dev/ttyUSB0\": board_info lists the ones this computer has "
            "now.");
    // The busy checks come after the listing and the argument errors, so those are answered even
    // while a board is in use.
    if (const QString busy = McpBoardsBusyText(); !busy.isEmpty()) return McpErrorResult(busy);
    if (uESP32ChipInfo::ESP32Busy()) return McpErrorResult(kBoardBusy);
    if (const QString busy = McpBusyReason(); !busy.isEmpty()) return McpErrorResult(busy);
    // Must be read before the board is added, since afterwards the list is no longer empty. It is
    // passed to the service and also decides on the WiFi and MQTT note below.
    const bool firstBoard = ProjectBoards().empty();
    QString profileId, error;
    if (!Service<IBoardToolsService>().AddBoardFromHardwareProfile(paths[match], name, port, firstBoard, profileId, error))
        return McpErrorResult(error);
    // The run controller may be absent; the board is added all the same and only the button update
    // is skipped.
    if (TRunController* controller = McpRunController()) controller->UpdateTargetButton();
    // The name as it was stored (a blank one is given the store's own).
    QString stored = name;
    // The new board is found again by the id the service returned, because its name may differ
    // from the one asked for or match another board's.
    for (const TESP32Device& d : ProjectBoards())
        if (d.ProfileId == profileId) stored = TESP32DeviceStore::DisplayName(d);
    QStringList lines{"Added the board \"" + stored + "\" to the project, from the hardware profile " + names[match] + ":"};
    // The answer is built from the stored board, not from the arguments, so it shows what was
    // really saved.
    for (const TESP32Device& d : ProjectBoards()) {
        if (d.ProfileId != profileId) continue;
        const QString boardPort = CleanPort(d.LastComPort);
        lines << QString("  - %1: chip %2, flash %3").arg(TESP32DeviceStore::DisplayName(d), d.Chip, d.FlashSize) +
                     (boardPort.isEmpty() ? QString(", no port set") : ", port " + boardPort);
        if (const QString summary = ConfigSummary(d.Config, true); !summary.isEmpty()) lines << "      " + summary;
        if (boardPort.isEmpty())
            lines << "It has no serial port: the user chooses it in ESP32 Tools when the board is plugged in.";
        break;
    }
    if (!firstBoard)
        lines << "Its WiFi and MQTT settings are the ones ESP32 Tools had on screen (those of the board it was "
                 "showing), as when the user makes a new board there.";
    lines << (McpTargetIsWindows() ? "The build target is still " + uHostNames::Host() +
                                             ": set_build_target makes this board the target."
                                   : "Build target: a board (" + ProjectManager->TargetID + ").")
          << "Nothing was sent to any board. A board needs the KIVO firmware before it can take a program: "
             "board_flash_firmware writes it, after asking the user.";
    return Lines(lines);
}

// Changes which target later builds use; it builds and sends nothing itself. The target may be
// this computer's key, a board's display name or its profile id, all without regard to case.
McpJson ToolSetBuildTarget(const McpJson& arguments) {
    if (!McpProjectOpen()) return McpErrorResult(kNoProject);
    const QString target = ArgString(arguments, "target");
    if (target.isEmpty())
        return McpErrorResult("target is missing: \"" + HostKey() +
                              "\" (this computer), or the name of a board of the project (board_info lists them).");
    // An empty id stands for this computer, and it is passed on as such to SetBuildTarget below.
    QString chosen, caption = uHostNames::Host();
    // "windows" is the project file's key of the PC target; the host's own name means it too.
    const bool windows = target.compare("windows", Qt::CaseInsensitive) == 0 || target.compare(HostKey(), Qt::CaseInsensitive) == 0;
    if (!windows) {
        const std::vector<TESP32Device> boards = ProjectBoards();
        QStringList list;
        int matches = 0;
        // Goes through all boards without stopping at a match: the count reveals a name used
        // twice, and the list is needed for the error text.
        for (const TESP32Device& d : boards) {
            const QString display = TESP32DeviceStore::DisplayName(d);
            list << "\"" + display + "\"";
            if (display.compare(target, Qt::CaseInsensitive) == 0 || d.ProfileId.compare(target, Qt::CaseInsensitive) == 0) {
                ++matches;
                chosen = d.ProfileId;
                caption = "the board \"" + display + "\" (" + d.Chip + ")";
            }
        }
        if (matches == 0 && boards.empty())
            return McpErrorResult("The project has no boards: board_add adds one. The only build target now is \"" +
                                  HostKey() + "\".");
        if (matches == 0)
            return McpErrorResult("The project has no board called \"" + target + "\". Its boards: " + list.join(", ") +
                                  "; or \"" + HostKey() + "\".");
        // With two matches, chosen holds merely the last one, so it must not be used.
        if (matches > 1)
            return McpErrorResult(
                "Two boards of the project are called \"" + target +
                "\": the user has to rename one in ESP32 Tools, or choose the target in Build > Target.");
    }
    // For a board both ids must agree. If only the target id matches, the change is carried out,
    // which is how the mismatch refused by StartOperation gets settled.
    const bool already = windows ? McpTargetIsWindows()
                                 : ProjectManager->TargetID.trimmed().compare(chosen, Qt::CaseInsensitive) == 0 &&
                                       ProjectManager->ActiveESP32ProfileID.compare(chosen, Qt::CaseInsensitive) == 0;
    if (already) return McpTextResult("The build target is already " + caption + ".", false);
    // Checked only when something would change, so asking for the present target succeeds even
    // while the IDE is busy.
    if (const QString busy = McpBoardsBusyText(); !busy.isEmpty()) return McpErrorResult(busy);
    if (uESP32ChipInfo::ESP32Busy()) return McpErrorResult(kBoardBusy);
    if (const QString busy = McpBusyReason(); !busy.isEmpty()) return McpErrorResult(busy);
    // Switching the active board is refused while the board tools report unsaved changes. Choosing
    // this computer, or the board already active, skips the question.
    if (!windows && ProjectManager->ActiveESP32ProfileID.compare(chosen, Qt::CaseInsensitive) != 0)
        if (const QString reason = Service<IBoardToolsService>().UnsavedChangesReason(); !reason.isEmpty())
            return McpErrorResult(reason);
    // With a run controller the change goes through it; without one the run host takes it
    // directly.
    if (TRunController* controller = McpRunController())
        controller->SetBuildTarget(chosen);
    else
        IRunHost().SetBuildTarget(chosen);
    if (windows) return McpTextResult("The build target is now " + caption + ": build and run work on this computer.", false);
    return McpTextResult("The build target is now " + caption +
                             ": build builds for it, and the problems of the scenes are looked at for it. Nothing was "
                             "sent to the board: board_run sends it the program, and asks the user first. run only "
                             "runs on " + uHostNames::Host() + ": to run the game here again, set_build_target with \"" + HostKey() + "\".",
                         false);
}

}  // namespace uMcpBoards

// ---------------------------------------------------------------------------
// board_run and board_flash_firmware: nothing reaches a board unless the user
// says yes in a dialog on their own screen.

namespace {

constexpr TColor clSilverLog = 0xC0C0C0;

QString OperationTool() { return operationKind == 1 ? "board_flash_firmware" : "board_run"; }
QString OperationVerb() { return operationKind == 1 ? "written" : "sent"; }

// Gives 0 when there is no output source, so the mark then stands at the start.
int OutputCount() { return McpOutputLines ? static_cast<int>(McpOutputLines().size()) : 0; }

// The one way an operation ends with an answer: it frees the state, records the outcome for
// board_info and completes the waiting call. Without a waiting call only the outcome is recorded.
void Finish(const QString& text, bool error, const QString& summary) {
    // The state and pendingCall are cleared before Complete runs, so anything that it sets off
    // finds the operation already over.
    operationState = 0;
    lastTool = OperationTool();
    lastOutcome = QTime::currentTime().toString("hh:mm:ss") + ", " + summary;
    McpCallPtr call = std::move(pendingCall);
    pendingCall.reset();
    if (call) call->Complete(McpTextResult(text, error));
}

// The same question to the run controller or, without one, to the run host. StartOperation and
// McpBoardsAnswer both use it, so their answers can be compared.
bool ResolveTarget(QString& chip, QString& port, QString& flash, QString& caption) {
    TRunController* controller = McpRunController();
    if (controller) return controller->ResolveBuildTarget(chip, port, flash, caption);
    return IRunHost().ResolveBuildTarget(chip, port, flash, caption);
}

void SendOrWrite(std::uint64_t queuedIn);

// Starts the transfer from the event loop, after the current caller has returned. State 3 is set
// at once, so other requests are refused in the gap.
void QueueSendOrWrite() {
    operationState = 3;
    // Copied into the lambda, so a shutdown before the event runs makes the two numbers differ and
    // SendOrWrite does nothing.
    const std::uint64_t now = generation;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [now] { SendOrWrite(now); }, Qt::QueuedConnection);
}

// Turns the transfer's end into the tool's answer. The state test also lets only the first report
// through: Finish sets the state to 0, and a second report of the same transfer then stops at the
// check.
void Transferred(std::uint64_t startedIn, bool ok, const QString& reason) {
    // A late end after the IDE moved on is only recorded, never answered.
    if (startedIn != generation || operationState != 3) return;
    // At most the last 30 lines since the work began, so a long transfer log does not swamp the
    // answer.
    const QString excerpt = uMcpBoards::LastLines(McpOutputSince(outputMark), 30);
    const QString board = askedBoard, port = askedPort;
    QString text;
    if (operationKind == 1) {
        if (ok) {
            text = "The user accepted in KIVO IDE and the KIVO VM has been written to " + board + " on " + port +
                   ": the board has restarted with it.\nThis does not send the program of the project: call board_run "
                   "for that, and KIVO IDE will ask the user again.\n" +
                   (reason.isEmpty() ? QString() : reason + "\n") + "\n## What KIVO IDE wrote while writing it\n" +
                   excerpt;
            Finish(text, false, "firmware written to " + board + " on " + port);
        } else {
            text = "The user accepted in KIVO IDE, but the firmware was NOT written to " + board + " on " + port + ": " +
                   reason + ".\n\n## What KIVO IDE wrote\n" + excerpt;
            Finish(text, true, "firmware NOT written to " + board + " on " + port + ": " + reason);
        }
        return;
    }
    // buildPrefix holds the build report when this operation compiled the program, and is empty
    // when the last build was still good.
    if (ok) {
        text = buildPrefix + "The user accepted in KIVO IDE and the program has been sent to " + board + " on " + port +
               ": the board has restarted and is running it.\nTo read what it prints, open the serial monitor "
               "(board_monitor with action \"open\") and read it with board_output.\n\n## What KIVO IDE wrote while "
               "sending it\n" +
               excerpt;
        Finish(text, false, "sent to " + board + " on " + port);
    } else {
        text = buildPrefix + "The user accepted in KIVO IDE, but the program was NOT sent to " + board + " on " + port +
               ": " + reason + ".\n";
        // The advice depends on this exact wording in the reason; if the sender's text changes,
        // the hint about board_flash_firmware no longer appears.
        if (reason.contains("does not carry the KIVO VM"))
            text += "board_flash_firmware writes the KIVO VM to this board, and it replaces whatever the board carries "
                    "now: tell the user what happened and call it only if they want that. KIVO IDE will ask them in a "
                    "dialog too.\n";
        text += "\n## What KIVO IDE wrote\n" + excerpt;
        Finish(text, true, "NOT sent to " + board + " on " + port + ": " + reason);
    }
}

// Runs from the event queue, so the generation and the state are checked again: a shutdown may
// have come in between.
void SendOrWrite(std::uint64_t queuedIn) {
    if (queuedIn != generation || operationState != 3) return;
    // A board could have been taken into use since the step was queued. Going through Transferred
    // gives the same failure answer as a transfer that broke off.
    if (uESP32ChipInfo::ESP32Busy()) {
        Transferred(generation, false, "KIVO IDE started doing something else with a board in the meantime");
        return;
    }
    const std::uint64_t now = generation;
    const bool firmware = operationKind == 1;
    // Carries the generation by value, so a callback arriving after a shutdown is recognised and
    // dropped.
    auto done = [now](bool ok, QString reason) { Transferred(now, ok, reason); };
    // The start functions may throw instead of calling done, and without the catch the call would
    // stay open and the state stuck at 3. If done has already run, the state is 0 and the second
    // report is ignored.
    try {
        // Through the main window when there is one, so its log shows the send as Run's does.
        TRunController* controller = McpRunController();
        if (firmware && controller)
            controller->StartFlashVmFirmware(askedBoard, done);
        else if (firmware)
            Service<IBoardToolsService>().StartFlashFirmware(done);
        else if (controller)
            controller->StartSendProgramToBoard(askedBoard, done);
        else
            Service<IBoardToolsService>().StartSendProgram(done);
    } catch (const std::exception& e) {
        // The failure text is chosen by the operation's kind, and the exception's text is put in
        // place of %1.
        Transferred(now, false,
                    QString(firmware ? "KIVO IDE failed while writing it (%1)" : "KIVO IDE failed while sending it (%1)")
                        .arg(QString::fromUtf8(e.what())));
    }
}

// Checks everything that can be refused without the user, then shows the dialog and returns. A
// filled result is an immediate error; an empty one means that the answer comes later through the
// call. Nothing is built or sent here.
McpJson StartOperation(const McpCallPtr& call, int kind) {
    const bool firmware = kind == 1;
    if (!McpProjectOpen()) return McpErrorResult("No project is open in KIVO IDE.");
    if (McpTargetIsWindows())
        return McpErrorResult(
            firmware ? "The build target of this project is " + uHostNames::Host() +
                           ", not a board. To write the firmware of a board, first make that board the build "
                           "target with set_build_target (board_info lists the boards of the project)."
                     : "The build target of this project is " + uHostNames::Host() +
                           ", not a board: use run. To send the program to a board, first make that board the "
                           "build target with set_build_target (board_info lists the boards of the project).");
    // Keeps to a single operation, since the state, the call and the asked values exist only once.
    if (const QString busy = McpBoardsBusyText(); !busy.isEmpty()) return McpErrorResult(busy);
    if (const QString busy = McpBusyReason(); !busy.isEmpty()) return McpErrorResult(busy);
    QString chip, port, flash, board;
    // Fails when the project still names a board that is no longer in its list; the message quotes
    // the stored id because there is no caption left.
    if (!ResolveTarget(chip, port, flash, board) || chip.isEmpty())
        return McpErrorResult(
            "The board this project targets (" + ProjectManager->TargetID +
            ") is no longer among the boards of the project. Choose another target with set_build_target, or "
            "the user sets the board up again in ESP32 Tools.");
    // The dialog describes the build target, so the active board has to be the same one before the
    // user is asked.
    if (ProjectManager->ActiveESP32ProfileID.compare(ProjectManager->TargetID.trimmed(), Qt::CaseInsensitive) != 0)
        return McpErrorResult(
            "The build target and the active board of ESP32 Tools are not the same board. Choose the board "
            "again with set_build_target.");
    port = uMcpBoards::CleanPort(port);
    if (port.isEmpty()) return McpErrorResult(board + " has no serial port set. The user sets it in ESP32 Tools.");
    // Tested before the dialog, so the user is not asked about a board that is not plugged in.
    if (!uMcpBoards::PortPresent(port))
        return McpErrorResult(
            board + " is set to " + port +
            ", and that port is not connected now. Ask the user to plug the board in (board_info lists the "
            "ports).");
    // Only sending a program can need a build; a firmware write works without the compiler.
    if (!firmware && !QFileInfo(ProjectManager->PathCompiler).isFile())
        return McpErrorResult("KIVO IDE cannot find its compiler (" + ProjectManager->PathCompiler +
                              "). The user has to set it in Config > Settings.");
    QString project = ProjectManager->ProjectName;
    // A project without a name is shown to the user by the name of its folder.
    if (project.isEmpty()) project = QFileInfo(ProjectManager->ProjectFolder).fileName();
    // The refusals above leave the operation's variables alone; from here on they describe the new
    // request, and each way out must pass through Finish or a shutdown.
    operationKind = kind;
    askedTarget = ProjectManager->TargetID.trimmed();
    askedPort = port;
    askedBoard = board;
    // Set before the dialog is shown, because McpBoardsAnswer ignores an answer in any other
    // state.
    operationState = 1;
    pendingCall = call;
    // The dialog's time in milliseconds plus a fixed allowance for the work after it: with 120
    // seconds, 120000 + 900000 = 1020000.
    if (call) call->BeginAsync(McpBoardDialogTimeout * 1000 + 900000);
    clientTag = McpClientLogTag();
    uOutputWin::Log(firmware ? clientTag + " board_flash_firmware: asking the user whether to write the KIVO VM firmware "
                                           "to " + board + " on " + port + "."
                             : clientTag + " board_run: asking the user whether to send the program to " + board +
                                   " on " + port + ".",
                    clSilverLog, true);
    const QString who = McpClientName(true), whoInside = McpClientName(false);
    // The dialog names the project, the board and the port and says what will be replaced, so that
    // the user can judge the request without seeing the AI's side.
    QStringList q;
    if (firmware)
        q << who + " asks to write the KIVO VM firmware to a board." << "" << "      Project:   " + project
          << "      Board:     " + board << "      Chip:       " + uESP32Paths::NormalizeChip(chip)
          << "      Port:        " + port << "" << "It replaces the firmware that the board has now, whatever it is,"
          << "with the KIVO VM, and restarts the board." << "Do not unplug the board while it is being written." << ""
          << "If you did not ask " + whoInside + " for this, answer No.";
    else
        q << who + " asks to send this project to a board." << "" << "      Project:   " + project
          << "      Board:     " + board << "      Port:        " + port << ""
          << "It replaces the program, the files and the settings (boot.cfg)"
          << "that the board has now, and restarts the board." << "The firmware is not touched." << ""
          << "If you did not ask " + whoInside + " for this, answer No.";
    try {
        // A missing dialog is thrown so that it takes the same path as one that fails to open: the
        // call gets an error and nothing is sent.
        if (!confirm) throw std::runtime_error("the dialog is not part of this KIVO IDE");
        confirm->ShowDialog(who + (firmware ? " asks to write the firmware of a board" : " asks to send the program to a board"),
                            firmware ? "Write the firmware" : "Send it to the board", q.join("\r\n"),
                            McpBoardDialogTimeout);
    } catch (const std::exception& e) {
        // ShowDialog may have failed half way, so the dialog is hidden before the call is
        // answered.
        if (confirm) confirm->HideDialog();
        const QString what = firmware ? "written" : "sent";
        Finish("KIVO IDE could not show the dialog that asks the user (" + QString::fromUtf8(e.what()) +
                   "), so nothing was " + what + " to the board.",
               true, "the dialog could not be shown: nothing was " + what);
        // Finish has already completed the call, so the result is empty here as well.
        return McpJson();
    }
    return McpJson();
}

}  // namespace

void McpSetBoardConfirm(IBoardConfirm* c) { confirm = c; }
bool McpBoardsAsking() { return operationState == 1; }

// Takes the user's answer or the timeout. A timeout is looked at first and counts as a refusal
// whatever accepted says; only a clear yes goes on to the build or the transfer.
void McpBoardsAnswer(bool accepted, bool timedOut) {
    if (operationState != 1) return;  // a second click, or one after the shutdown
    // Cleared before the dialog is hidden, so an answer set off by the hiding itself is ignored by
    // the check above.
    operationState = 0;
    if (confirm) confirm->HideDialog();
    const QString tool = OperationTool(), verb = OperationVerb();
    if (timedOut) {
        uOutputWin::Log(clientTag + " " + tool + ": nobody answered. Nothing was " + verb + " to the board.", clSilverLog,
                        true);
        Finish(QString("The user did not answer the dialog of KIVO IDE in %1 seconds, so nothing was %2 to the board. "
                       "The dialog appears on the screen of the user, on top of the other windows: tell them, and call "
                       "%3 again only if they want it.")
                   .arg(McpBoardDialogTimeout)
                   .arg(verb, tool),
               true, "nobody answered the dialog: nothing was " + verb);
        return;
    }
    if (!accepted) {
        uOutputWin::Log(clientTag + " " + tool + ": the user answered No. Nothing was " + verb + " to the board.",
                        clSilverLog, true);
        Finish("The user answered No in the dialog of KIVO IDE: nothing was " + verb +
                   " to the board. Do not call " + tool + " again unless the user asks for it.",
               true, "the user answered No: nothing was " + verb);
        return;
    }
    uOutputWin::Log(clientTag + " " + tool + ": the user accepted.", clSilverLog, true);
    // The IDE may have started something else while the dialog was open, so the checks made before
    // asking are not relied on.
    QString refusal = McpBusyReason();
    if (refusal.isEmpty()) {
        // Only the board the user was asked about.
        QString chip, port, flash, board;
        // The consent holds for one target and one port. If either has changed, nothing is sent
        // and the tool has to be called again, which asks the user anew.
        if (!ResolveTarget(chip, port, flash, board) || chip.isEmpty() ||
            ProjectManager->TargetID.trimmed().compare(askedTarget, Qt::CaseInsensitive) != 0 ||
            uMcpBoards::CleanPort(port) != askedPort)
            refusal = "The build target or the port of the board changed while the dialog was open, so nothing was " +
                      verb + ". Call " + tool + " again: the user will be asked about the new one.";
    }
    // Only a program is built from the project's files, so a firmware write skips the saving. A
    // text returned here stops the operation and becomes the answer.
    if (refusal.isEmpty() && operationKind == 0) refusal = McpSaveBeforeBuild();
    if (!refusal.isEmpty()) {
        Finish(refusal, true, "accepted, but nothing was " + verb);
        return;
    }
    // Removes the report of an earlier build, which would otherwise open this answer when no build
    // is needed.
    buildPrefix.clear();
    // Taken before the build, so the excerpts cover the compile as well as the transfer.
    outputMark = OutputCount();
    TRunController* controller = McpRunController();
    // Goes straight to the transfer for firmware, or when nothing had to be saved and the
    // controller sees no need to rebuild. Without a controller that cannot be known, and the
    // program path ends in the error below.
    if (operationKind == 1 || (McpSavedBeforeBuild().isEmpty() && controller && !controller->IsRebuildNeeded())) {
        QueueSendOrWrite();
        return;
    }
    if (!controller) {
        Finish("The user accepted, but the build stopped before compiling, so nothing was sent to the board. This is "
               "what KIVO IDE wrote in its Output window:\n\n" + McpOutputSince(outputMark),
               true, "accepted, but the build stopped: nothing was sent");
        return;
    }
    // Must be set before CompileProject: McpBoardsTakeBuild accepts a result only in state 2, and
    // the build may end inside the call.
    operationState = 2;
    controller->CompileProject();
    // State 2 with an idle controller means that the build never started, and no result would come
    // to end the operation. If a result did come during the call, the state has moved on and this
    // is skipped.
    if (operationState == 2 && !controller->IsBusy())
        Finish("The user accepted, but the build stopped before compiling, so nothing was sent to the board. This is "
               "what KIVO IDE wrote in its Output window:\n\n" + McpOutputSince(outputMark),
               true, "accepted, but the build stopped: nothing was sent");
}

// Called with the end of a build. False means that this operation was not waiting for one, so the
// result belongs to someone else; true means that it was used here, failed builds included.
bool McpBoardsTakeBuild(bool success, const QString& report) {
    if (operationState != 2) return false;
    if (success) {
        // Kept for Transferred, which puts the build report in front of the transfer's outcome.
        buildPrefix = report + "\n";
        QueueSendOrWrite();
    } else {
        // A failed build ends the operation, and the program from an earlier build is not sent in
        // its place.
        Finish(report + "\nThe user accepted, but the build failed: nothing was sent to the board.", true,
               "accepted, but the build failed: nothing was sent");
    }
    return true;
}

// Drops the operation without completing its call. A transfer already started is not stopped here;
// its callback is merely ignored when it arrives.
void McpBoardsShutdown() {
    // Makes queued steps and callbacks out of date, since each compares the number it was started
    // with.
    ++generation;
    operationState = 0;
    pendingCall.reset();
    if (confirm) confirm->HideDialog();
}

namespace uMcpBoards {

// Asks the system's port list each time, so it reflects what is plugged in at the moment of the
// call.
bool PortPresent(const QString& port) {
    for (const QString& line : uSerialPorts::GetSerialPorts())
        if (PortName(line) == port) return true;
    return false;
}

// Blank lines at the end are dropped before counting, so they use up none of the count: "a\nb\n\n"
// with count 1 gives "b\n". Text with nothing left gives "(nothing)".
QString LastLines(const QString& text, int count) {
    QStringList lines = text.split('\n');
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    // Keeps the tail: with 50 lines and a count of 30 it starts at index 20.
    if (lines.size() > count) lines = lines.mid(lines.size() - count);
    QString out;
    for (const QString& l : lines) out += l + "\n";
    return out.isEmpty() ? QString("(nothing)\n") : out;
}

McpJson ToolBoardRun(const McpCallPtr& call) { return StartOperation(call, 0); }
McpJson ToolBoardFlashFirmware(const McpCallPtr& call) { return StartOperation(call, 1); }

}  // namespace uMcpBoards

// The handled flag separates two empty results: true with an empty value means that the answer
// follows through the call, false that the name is not one of these tools and the caller may look
// elsewhere.
McpJson McpBoardsDispatch(const std::string& name, const McpJson& arguments, const McpCallPtr& call, bool& handled) {
    using namespace uMcpBoards;
    handled = true;
    if (name == "board_run") return ToolBoardRun(call);
    if (name == "board_flash_firmware") return ToolBoardFlashFirmware(call);
    if (name == "board_info") return ToolBoardInfo();
    if (name == "board_monitor") return ToolBoardMonitor(arguments);
    if (name == "board_output") return ToolBoardOutput(arguments);
    if (name == "board_add") return ToolBoardAdd(arguments);
    if (name == "set_build_target") return ToolSetBuildTarget(arguments);
    handled = false;
    return {};
}
