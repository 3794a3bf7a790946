// The usage example at the top of a room file, taken as a user copies it:
// the main file's lines and those of Screen.kvo, the comment marks off.
#pragma once

#include <QString>
#include <QStringList>

struct TUsageExample {
    QString Main, Screen;
};

inline TUsageExample UsageExampleOf(const QString& roomText) {
    TUsageExample example;
    QString* into = nullptr;
    for (QString line : roomText.split('\n')) {
        line.remove('\r');
        if (line.contains("How to use it from the game code:")) {
            into = &example.Main;
        } else if (!into) {
            continue;
        } else if (line.startsWith("//      ")) {
            *into += line.mid(8) + "\n";
        } else if (line == "//") {
            *into += "\n";
        } else if (into == &example.Main && line.contains("Screen.kvo")) {
            into = &example.Screen;
        } else {
            break;
        }
    }
    return example;
}
