// The kivo-assets commands of the tile-map and image editors:
//   resave IN.map OUT.map           read with the editor's rules, write back
//   find-tiles IMAGE W H [--background RRGGBB]
//                                   the tiles Extract Tiles would find
// The tool's main hands its arguments (without the program name) here first.
#pragma once

#include <QStringList>
#include <QTextStream>

// The exit code, or -1 when the first argument names none of these commands.
int RunMapImageToolCommand(const QStringList& args, QTextStream& out, QTextStream& err);
