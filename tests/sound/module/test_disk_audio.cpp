// End to end: a program plays a tune, effects and a sample through KivoVM
// with SDL's file-writing audio driver, and what it wrote is the module's
// own buffer rendering of the same calls, sample for sample. Every call comes
// before Sound.init, so all of them take effect at the first callback.
#include "sound_module_test.h"

#include "../../runtime/run_program.h"
#include "natives/storage_units.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

const char* const kProgram = R"(use Sound
use Bytes
var wave = Bytes.new(64);
for (var i = 0; i < 64; i = i + 1)
  wave.write(i, (i * 8) - 256);
end
println(Sound.loadSample(3, wave, 11025));
println(Sound.loadMusic("tune.kmu"));
println(Sound.playMusic(true));
println(Sound.envelope(2, 30, 60, 100, 80));
println(Sound.vibrato(2, 200, 60, 50));
println(Sound.tone(2, 659.25, 180, Sound.TRIANGLE, 400, 1));
println(Sound.noise(90, 40, Sound.NOISE_DARK, 150, 2));
println(Sound.playSample(Sound.S1, 3, 0, true));
println(Sound.setMasterVolume(220));
println(Sound.init());
pause(700);
println(Sound.close());
)";

std::vector<int16_t> read_samples(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), {});
    std::vector<int16_t> out(raw.size() / 2);
    std::memcpy(out.data(), raw.data(), out.size() * 2);
    return out;
}

class DiskAudio : public SoundModuleTest {};

TEST_F(DiskAudio, TheWrittenAudioIsTheBufferRendering) {
    const fs::path folder = fs::temp_directory_path() / ("kivo-disk-audio-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "main.kvo") << kProgram;
    fs::copy_file(std::string(KIVO_SOUND_DATA) + "/schedule.kmu", folder / "tune.kmu", fs::copy_options::overwrite_existing);
    ProgramRun compiled = run_program(folder.string(), {KIVO_COMPILER_BINARY, "-i", "main.kvo", "-o", "main.kxr"});
    ASSERT_EQ(compiled.exit_code, 0) << compiled.output;
    const fs::path written = folder / "out.raw";
    ProgramRun ran = run_program(folder.string(), {KIVO_VM_BINARY, "main.kxr"},
                                 {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + written.string()});
    ASSERT_EQ(ran.exit_code, 0) << ran.output;
    // Every call succeeded (SDL's driver notes go to the same pipe).
    const std::string printed = ran.output.substr(ran.output.find("Checksum verified successfully\n"));
    size_t trues = 0;
    for (size_t at = printed.find("true\n"); at != std::string::npos; at = printed.find("true\n", at + 1)) ++trues;
    EXPECT_EQ(trues, 11u) << printed;
    EXPECT_EQ(printed.find("false"), std::string::npos) << printed;
    std::vector<int16_t> disk = read_samples(written);
    // While the device is paused, from SDL's opening it until Sound.init
    // starts it and again once Sound.close stops it, SDL's thread writes whole
    // buffers of silence, as many as the threads' timing gives: the
    // program's sound is from its first buffer that is not silent to its last.
    constexpr size_t kBuffer = 512;
    const auto silent = [&disk](size_t at) {
        return std::all_of(disk.begin() + static_cast<std::ptrdiff_t>(at),
                           disk.begin() + static_cast<std::ptrdiff_t>(at + kBuffer), [](int16_t s) { return s == 0; });
    };
    size_t first = 0;
    size_t end = disk.size() / kBuffer * kBuffer;
    while (first < end && silent(first)) first += kBuffer;
    while (end > first && silent(end - kBuffer)) end -= kBuffer;
    disk = std::vector<int16_t>(disk.begin() + static_cast<std::ptrdiff_t>(first),
                                disk.begin() + static_cast<std::ptrdiff_t>(end));
    // 700 ms of 512-sample callbacks at 22050 Hz is some 30 of them.
    ASSERT_GE(disk.size(), kBuffer * 10) << "the driver wrote too little";

    // The same calls here, rendered into a buffer.
    set_flash_folder(folder.string());
    std::vector<uint8_t> wave(64);
    for (int i = 0; i < 64; ++i) wave[i] = static_cast<uint8_t>(i * 8 - 256);
    ASSERT_TRUE(is_true(snd("loadSample", {I(3), bytes(wave), I(11025)})));
    ASSERT_TRUE(is_true(snd("loadMusic", {str("tune.kmu")})));
    ASSERT_TRUE(is_true(snd("playMusic", {B(true)})));
    ASSERT_TRUE(is_true(snd("envelope", {I(2), I(30), I(60), I(100), I(80)})));
    ASSERT_TRUE(is_true(snd("vibrato", {I(2), I(200), I(60), I(50)})));
    ASSERT_TRUE(is_true(snd("tone", {I(2), F(659.25), I(180), I(1), I(400), I(1)})));
    ASSERT_TRUE(is_true(snd("noise", {I(90), I(40), I(3), I(150), I(2)})));
    ASSERT_TRUE(is_true(snd("playSample", {I(6), I(3), I(0), B(true)})));
    ASSERT_TRUE(is_true(snd("setMasterVolume", {I(220)})));
    const std::vector<int16_t> buffer = render(static_cast<int>(disk.size()));
    // The rendering's own first buffer sounds, so no silence was cut from it.
    ASSERT_FALSE(std::all_of(buffer.begin(), buffer.begin() + kBuffer, [](int16_t s) { return s == 0; }));
    size_t differ = 0;
    while (differ < disk.size() && disk[differ] == buffer[differ]) ++differ;
    EXPECT_EQ(differ, disk.size()) << "first difference at sample " << differ;
    // Not silence: the tune, the effects and the sample all sound.
    int loud = 0;
    for (int16_t s : disk) loud += s > 1000 || s < -1000;
    EXPECT_GT(loud, static_cast<int>(disk.size() / 4));
    fs::remove_all(folder);
}

}  // namespace
