// Hostile documents of the kinds the kit reads, made in a project of a
// temporary folder: a 200 KB text nesting 100,000 arrays in a member no reader
// knows, a file one byte larger than its kind takes (sparse: no disk used), a
// link to /dev/zero and a FIFO that no program writes to.
#pragma once

#include "shell/JsonReader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <sys/stat.h>

struct THostileFile {
    const char* Name;
    bool LeadsOut;  // a link out of the project
    std::function<void(const QString& path, std::int64_t maxBytes)> Make;
    std::function<QString(std::int64_t maxBytes)> Message;
};

// Whether /dev/zero is still the device: a writer that follows links, run as
// root, would replace it.
inline bool DevZeroIntact() {
    struct stat info {};
    return ::stat("/dev/zero", &info) == 0 && S_ISCHR(info.st_mode);
}

inline QByteArray DeepNesting(int levels = 100000) {
    return "{\"format\": \"tracker\", \"version\": 2, \"unknown\": " + QByteArray(levels, '[') + QByteArray(levels, ']') + "}";
}

inline const std::vector<THostileFile>& HostileFiles() {
    static const std::vector<THostileFile> files = {
        {"nested", false, [](const QString& path, std::int64_t) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(DeepNesting());
         },
         [](std::int64_t) { return JsonReader::TooDeepText(JsonReader::MaxDepth); }},
        {"oversized", false, [](const QString& path, std::int64_t maxBytes) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("{}");
             ASSERT_TRUE(f.resize(maxBytes + 1));
         },
         [](std::int64_t maxBytes) { return QString("the file is larger than %1 MiB").arg(maxBytes / JsonReader::MiB); }},
        {"/dev/zero", true, [](const QString& path, std::int64_t) { ASSERT_TRUE(QFile::link("/dev/zero", path)); },
         [](std::int64_t) { return QString("it is not a regular file"); }},
        {"FIFO", false, [](const QString& path, std::int64_t) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
         [](std::int64_t) { return QString("it is not a regular file"); }},
    };
    return files;
}

// A project P.kpr of one sprite, map, song and scene, in a folder of its own.
class THostileProject {
public:
    THostileProject() {
        write("P.kpr", R"({"projectname":"P","mainfilename":"main.kvo","nodes":[)"
                       R"({"id":1,"name":"Sprites","filepathrelative":"Sprites","nodetype":0,"children":[)"
                       R"({"id":2,"name":"A.spr","filename":"A.spr","filepathrelative":"Sprites\\A.spr","nodetype":3}]},)"
                       R"({"id":3,"name":"Maps","filepathrelative":"Maps","nodetype":0,"children":[)"
                       R"({"id":4,"name":"A.map","filename":"A.map","filepathrelative":"Maps\\A.map","nodetype":4}]},)"
                       R"({"id":5,"name":"Music","filepathrelative":"Music","nodetype":0,"children":[)"
                       R"({"id":6,"name":"A.kms","filename":"A.kms","filepathrelative":"Music\\A.kms","nodetype":5}]},)"
                       R"({"id":7,"name":"Scenes","filepathrelative":"Scenes","nodetype":0,"children":[)"
                       R"({"id":8,"name":"A.scn","filename":"A.scn","filepathrelative":"Scenes\\A.scn","nodetype":7}]},)"
                       R"({"id":9,"name":"main.kvo","filename":"main.kvo","filepathrelative":"main.kvo","nodetype":1}]})");
        write("main.kvo", "println(1)\r\n");
        write("Scenes/A.scn", R"({"version": 2, "name": "A"})");
        for (const char* folder : {"Sprites", "Maps", "Music", "Config/ESP32", "Drivers"}) QDir().mkpath(Path(folder));
    }
    QString Folder() const { return dir.path(); }
    // The path of a document; whatever lay there is gone.
    QString Path(const QString& relative) const {
        const QString path = dir.filePath(relative);
        QFile::remove(path);
        return path;
    }

private:
    void write(const QString& relative, const QByteArray& bytes) {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    }
    QTemporaryDir dir;
};
