// kivo-assets: the asset library's operations from the command line.
//   kivo-assets resave IN OUT      a .spr (or a .map) read and written again
//   kivo-assets find-tiles IMAGE W H [--background RRGGBB]  the tiles a picture holds
//   kivo-assets cut SHEET [...]    what Cut All adds to an empty sprite
//   kivo-assets actors PROJECT.kpr Code/Actors.gen.kvo as the build writes it
// Exit status: 0 done, 1 the operation failed, 2 a usage error.
#include "scenes/codegen/uSceneModelProvider.h"
#include "assets/uActors.h"
#include "assets/uMapImageToolCommands.h"
#include "assets/uSheetCutter.h"
#include "assets/uSpriteDoc.h"
#include "shell/IdeServices.h"
#include "shell/UtilsIDE.h"
#include "shell/uProjectManager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>
#include <cstdio>

namespace {
void printLine(FILE* to, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fprintf(to, "%s\n", bytes.constData());
}

// Returns the exit status as well, so a caller can write "return usage()".
int usage() {
    printLine(stderr, "usage: kivo-assets resave IN OUT\n"
                      "       kivo-assets find-tiles IMAGE W H [--background RRGGBB]\n"
                      "       kivo-assets cut SHEET [--mode grid|auto] [--cell W H] [--spacing X Y] [--offset X Y]"
                      " [--background RRGGBB]\n"
                      "       kivo-assets actors PROJECT.kpr");
    return 2;
}

int resave(const QString& in, const QString& out) {
    TSpriteDoc doc;
    QString error;
    // The save runs only after a successful load, and error holds the text of whichever step
    // failed.
    if (!doc.LoadFromFile(in, error) || !doc.SaveToFile(out, error)) {
        printLine(stderr, error);
        return 1;
    }
    return 0;
}

// Tells a real 0 from text that is no number, since toInt gives 0 for both.
bool number(const QString& text, std::int32_t& value) {
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

// args[0] is the sheet and the rest are options, which main has made sure of by asking for at
// least two arguments. The options set up the cutter before CutAll runs once at the end.
int cut(const QStringList& args) {
    TSheetCutter cutter;
    QString error;
    if (!cutter.LoadFromFile(args[0], error)) {
        printLine(stderr, args[0] + ": " + error);
        return 1;
    }
    for (int i = 1; i < args.size(); ++i) {
        const QString& option = args[i];
        // Counts the arguments after this option. In SHEET --cell 16 16 the option is at index 1
        // of 4, so left is 2 and both numbers can be read.
        const int left = int(args.size()) - i - 1;
        // Stays false for an unknown option or one with too few values, and both then end in the
        // usage text.
        bool ok = false;
        if (option == "--mode" && left >= 1) {
            const QString mode = args[++i];
            ok = mode == "grid" || mode == "auto";
            // Another word selects the grid here, but ok is already false and the command stops
            // before cutting.
            cutter.EditMode = mode == "auto" ? emAuto : emGrid;
        } else if ((option == "--cell" || option == "--spacing" || option == "--offset") && left >= 2) {
            std::int32_t a = 0, b = 0;
            ok = number(args[i + 1], a) && number(args[i + 2], b);
            // Steps over the two values, so the loop goes on with the next option.
            i += 2;
            // The three options differ just in the pair of fields they fill: target takes the
            // first number, second the other one.
            std::int32_t* target = option == "--cell" ? &cutter.GridWidth : option == "--spacing" ? &cutter.GridPadX
                                                                                                 : &cutter.PanXGrid;
            std::int32_t* second = option == "--cell" ? &cutter.GridHeight : option == "--spacing" ? &cutter.GridPadY
                                                                                                  : &cutter.PanYGrid;
            *target = a;
            *second = b;
        } else if (option == "--background" && left >= 1) {
            const QString hex = args[++i];
            const std::uint32_t rgb = hex.toUInt(&ok, 16);
            // Six digits are required, so "FFF" is refused although it parses as a number.
            ok = ok && hex.size() == 6;
            cutter.SetBackgroundColor(RGBValueToTColor(rgb));
        }
        if (!ok) return usage();
    }
    TSpriteDoc doc;
    // AddCutRegions fills these two, and the command has no use for them.
    QString line;
    TColor colour = 0;
    AddCutRegions(doc, cutter.CutAll(), "Cut All", line, colour);
    if (doc.RegionCount() == 0) {
        printLine(stderr, cutter.NothingFoundText());
        // Finding nothing is a valid result, so the status is 0 and the explanation goes to
        // standard error, leaving standard output empty.
        return 0;
    }
    for (const TSpriteRegionRec& r : doc.State.Regions) {
        // One region per line as X Y WIDTH HEIGHT, so a 16 x 16 tile at the origin prints "0 0 16
        // 16".
        printLine(stdout, QString("%1 %2 %3 %4").arg(r.X).arg(r.Y).arg(r.Width).arg(r.Height));
    }
    return 0;
}

int actors(const QString& projectFile) {
    const QFileInfo info(projectFile);
    TProjectManager manager;
    // WriteActorsFile is given no project, so the global must point to this one while it runs.
    ProjectManager = &manager;
    int code = 0;
    try {
        manager.ClearProject();
        // Set before the load, which gets the bare file name without its folder.
        manager.ProjectFolder = info.absolutePath();
        manager.LoadProjectFile(info.fileName());
        int status = 0;
        TProjectNode* newNode = nullptr;
        QStringList warnings;
        QString error;
        if (uActors::WriteActorsFile(status, newNode, warnings, error)) {
            // Standard output gets the status first and then one warning per line. Warnings do not
            // change the exit status.
            printLine(stdout, QString("status %1").arg(status));
            for (const QString& w : warnings) printLine(stdout, w);
        } else {
            printLine(stderr, error);
            code = 1;
        }
    } catch (const EIdeError& e) {
        // A project that cannot be loaded raises EIdeError, which ends up as exit status 1 like a
        // failed write.
        printLine(stderr, e.Message);
        code = 1;
    }
    // The manager is a local variable, so the global must be cleared before it goes out of scope.
    // Both the normal and the caught path pass here.
    ProjectManager = nullptr;
    return code;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // Log lines of the library go to standard error.
    uOutputWin::SetLogSink([](const QString& text, TColor) { printLine(stderr, text); });
    // Installed before any command is chosen, so whichever one runs finds it in place.
    InstallSceneModelProvider();
    // Maps and pictures have commands of their own; a .map is resaved as a map.
    const bool mapResave = args.size() == 3 && args[0] == "resave" && args[1].endsWith(".map", Qt::CaseInsensitive);
    // value(0) gives an empty string when there are no arguments, where args[0] would be out of
    // range. For resave the input's extension decides, in upper or lower case.
    if (mapResave || args.value(0) == "find-tiles") {
        QTextStream out(stdout), err(stderr);
        return RunMapImageToolCommand(args, out, err);
    }
    // A .map input has already returned above, so this is the sprite case.
    if (args.size() == 3 && args[0] == "resave") return resave(args[1], args[2]);
    if (args.size() == 2 && args[0] == "actors") return actors(args[1]);
    // The command word is dropped, which makes the sheet args[0] inside cut.
    if (args.size() >= 2 && args[0] == "cut") return cut(args.mid(1));
    // Reached without arguments, with an unknown command, or with a wrong number of arguments for
    // resave, actors or cut.
    return usage();
}
