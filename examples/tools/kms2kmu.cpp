// kms2kmu SOURCE.kms OUTPUT.kmu: the IDE's music compiler on the command line,
// for the example projects' asset scripts.
#include "music/uMusicResourceCompiler.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kms2kmu SOURCE.kms OUTPUT.kmu\n");
        return 2;
    }
    QString error;
    if (!uMusicResourceCompiler::CompileMusicFile(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                                                  error)) {
        std::fprintf(stderr, "kms2kmu: %s\n", error.toUtf8().constData());
        return 1;
    }
    return 0;
}
