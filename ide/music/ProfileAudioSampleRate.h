// The audio sample rate of one of the project's board profiles, read from its
// Config/ESP32/device_profiles.json; the music preview plays at that rate.
#pragma once

#include <QString>

// 22050 or 44100 from the profile's "audio"."sample_rate"; the default for
// anything else (no folder or id, a missing or damaged file, no such
// profile). Reads only.
int ProfileAudioSampleRate(const QString& projectFolder, const QString& profileId, int defaultRate);
