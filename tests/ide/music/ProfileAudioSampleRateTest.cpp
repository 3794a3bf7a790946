// The preview's sample rate from the project's board profiles.
#include "music/ProfileAudioSampleRate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Looks up the audio sample rate of one board profile in a temporary project and expects the
// passed default, 22050, wherever no usable rate is found: no file, an unknown or empty id, a
// config held as text, an empty project path, damaged JSON. A rate of 16000 also gives the
// default. The id is compared without outer spaces or case, so " Board-1 " answers to "board-1",
// and the leading byte order mark does not stop the reader.
TEST(ProfileAudioSampleRate, FromTheProfileElseTheDefault) {
    QTemporaryDir project;
    const QString path = project.path() + "/Config/ESP32/device_profiles.json";
    // Truncate matters on the second call, whose text is shorter than the first. A failed
    // ASSERT_TRUE leaves only this lambda, not the test.
    auto write = [&](const QByteArray& text) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    EXPECT_EQ(ProfileAudioSampleRate(project.path(), "a", 22050), 22050);  // no file
    write("\xEF\xBB\xBF" R"({"schema_version":1,"profiles":[
        {"profile_id":"other","config":{"audio":{"sample_rate":44100}}},
        {"profile_id":" Board-1 ","config":{"audio":{"sample_rate":44100}}},
        {"profile_id":"odd","config":{"audio":{"sample_rate":16000}}},
        {"profile_id":"text","config":"{\"audio\":{\"sample_rate\":44100}}"},
        {"profile_id":"none","config":{}}]})");
    const std::pair<const char*, int> cases[] = {{"board-1", 44100}, {"odd", 22050}, {"text", 22050}, {"none", 22050},
                                                 {"missing", 22050}, {"", 22050}};
    for (auto [id, want] : cases) EXPECT_EQ(ProfileAudioSampleRate(project.path(), id, 22050), want) << id;
    EXPECT_EQ(ProfileAudioSampleRate("", "board-1", 22050), 22050);
    const QByteArray damaged = R"({"profiles":[{"profile_id":"board-1","config":{"audio":)";
    write(damaged);
    EXPECT_EQ(ProfileAudioSampleRate(project.path(), "board-1", 22050), 22050);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), damaged);  // never written
}
}  // namespace
