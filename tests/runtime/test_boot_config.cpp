/*
 * Checks how boot.cfg is read into the global boot_settings and written back, by comparing the
 * returned flag, the printed text, the settings and the bytes on disk. The fixture gives its tests
 * a fresh temporary program folder and reset settings, and its helpers capture standard output
 * around the calls. Both the settings and the program folder are process-wide, so a test that
 * starts over within its body must reset them itself. The last test covers the path helpers alone
 * and needs no folder of its own.
 */
#include "runtime/boot_config.h"

#include "../FullDisk.h"

#include <json-parser/json.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Returns the bytes unchanged, which the CR LF checks rely on. A file that cannot be opened gives
// an empty string, the same as an empty file.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Truncates in place, so an existing file keeps its inode and mode. The stream closes on return,
// so the text can be read back straight away.
void spit(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Names come in readdir's order, which is unspecified: sort them before comparing more than one.
// Hidden files are included, so a leftover temporary shows up whatever its name.
std::vector<std::string> folder_entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Keeps the order of the file, so comparing the result checks order as well as presence. The value
// must be a JSON object, since this reads the object member of a union.
std::vector<std::string> keys_of(const json_value& object) {
    std::vector<std::string> keys;
    for (const json_object_entry& e : object.u.object) keys.emplace_back(e.name, e.name_length);
    return keys;
}

// A private program folder per test, with the settings back at their values
// at start.
class BootConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty TMPDIR counts as unset. mkdtemp replaces the X's inside pattern itself, so
        // folder_ is assigned only after the call has succeeded.
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kivo-boot-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        // From here the code under test and cfg() mean the same boot.cfg.
        set_program_folder(folder_);
        reset_boot_settings();
    }
    void TearDown() override {
        // With an error_code, remove_all reports a failure there instead of throwing out of
        // TearDown.
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    std::string cfg() const { return folder_ + "/boot.cfg"; }

    // Runs fn and returns what it printed on standard output.
    static std::string printed(const std::function<void()>& fn) {
        // GoogleTest allows one standard output capture at a time, so fn must not call printed()
        // or read() itself.
        testing::internal::CaptureStdout();
        fn();
        return testing::internal::GetCapturedStdout();
    }

    bool read(std::string* out = nullptr) {
        bool ok = false;
        std::string text = printed([&] { ok = read_boot_config(); });
        if (out) *out = text;
        return ok;
    }

    std::string folder_;
};

TEST_F(BootConfigTest, MissingFileGivesDefaultsAndAPrivateCrLfFile) {
    std::string out;
    // A failed read still leaves usable settings: it returns false but fills in the defaults
    // checked below.
    EXPECT_FALSE(read(&out));
    EXPECT_EQ(out, "Read config fail, apply default settings.\n");
    EXPECT_FALSE(boot_settings.mqtt_enable);
    EXPECT_EQ(boot_settings.window_scale, 1);
    EXPECT_STREQ(boot_settings.mqtt_will_topic, "devices/ESP32_WINDOWS_SIM/status");

    bool saved = false;
    out = printed([&] { saved = write_boot_config(); });
    ASSERT_TRUE(saved);
    const std::string file = slurp(cfg());
    // rfind with position 0 can match only at the start, so this is a prefix test. The echoed copy
    // has bare LF line ends, while the file has CR LF.
    EXPECT_EQ(out.rfind("Configuration saved successfully\n\n--- Contents of boot.cfg ---\n{\n", 0), 0u) << out;
    EXPECT_NE(out.find("}\n---------------------------\n"), std::string::npos) << out;

    // Every line ends in CR LF, indented by 4 per level.
    EXPECT_EQ(file.rfind("{\r\n    \"dev_id\": \"ESP32_WINDOWS_SIM\",\r\n    \"file_version\": \"0.8.6\",\r\n", 0), 0u)
        << file;
    EXPECT_NE(file.find("\r\n        \"enable\": false,\r\n"), std::string::npos) << file;
    for (size_t i = 0; i < file.size(); ++i) {
        // The i > 0 test keeps file[i - 1] in range when the first byte is a line feed.
        if (file[i] == '\n') {
            ASSERT_TRUE(i > 0 && file[i - 1] == '\r') << "bare LF at " << i;
        }
    }

    struct stat st;
    ASSERT_EQ(stat(cfg().c_str(), &st), 0);
    // The mask drops the file type bits. Owner-only access matters because the file holds the MQTT
    // password in clear text.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(folder_entries(folder_), std::vector<std::string>{"boot.cfg"});

    // The caller owns the parsed tree. After the null check only EXPECTs follow, so a failed
    // comparison cannot skip json_value_free.
    json_value* root = json_parse(file.data(), file.size());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(keys_of(*root), (std::vector<std::string>{"dev_id", "file_version", "kivo", "mqtt", "window"}));
    EXPECT_EQ(keys_of((*root)["mqtt"]),
              (std::vector<std::string>{"enable", "server", "port", "retain", "qos", "id", "user", "password",
                                        "clean_sessions", "willTopic", "willMessage", "willQoS", "willRetain",
                                        "time_send", "time_interval", "status_send"}));
    EXPECT_EQ((*root)["kivo"].type, json_object);
    EXPECT_EQ((*root)["kivo"].u.object.length, 0u);
    // A missing key does not crash these lookups: json-parser yields a none value for it, which
    // converts to 0 and fails the comparison.
    EXPECT_EQ(static_cast<json_int_t>((*root)["mqtt"]["port"]), 1883);
    EXPECT_EQ(static_cast<json_int_t>((*root)["mqtt"]["time_interval"]), 60000);
    EXPECT_TRUE(static_cast<bool>((*root)["mqtt"]["clean_sessions"]));
    EXPECT_STREQ(static_cast<const char*>((*root)["mqtt"]["willMessage"]), "{\"connected\": false}");
    EXPECT_EQ(static_cast<json_int_t>((*root)["window"]["scale"]), 1);
    json_value_free(root);
}

// Everything the IDE writes survives a read and a write back, byte for byte
// apart from the keys this reader does not know.
TEST_F(BootConfigTest, IdeFileReadsEveryFieldAndWritesItBack) {
    // Works on a copy, so the writes below never touch the shared test data.
    spit(cfg(), slurp(std::string(KIVO_TEST_DATA) + "/boot/ide_written.cfg"));
    std::string out;
    ASSERT_TRUE(read(&out));
    EXPECT_EQ(out, "Config Ok\n");
    const BootSettings& s = boot_settings;
    EXPECT_STREQ(s.dev_id, "KIVO_DESK_01");
    EXPECT_TRUE(s.mqtt_enable);
    EXPECT_STREQ(s.mqtt_server, "broker.example.net");
    EXPECT_EQ(s.mqtt_port, 8883);
    EXPECT_TRUE(s.mqtt_retain);
    EXPECT_EQ(s.mqtt_qos, 1);
    EXPECT_STREQ(s.mqtt_id, "desk-01");
    EXPECT_STREQ(s.mqtt_user, "kivo");
    EXPECT_STREQ(s.mqtt_password, "hunter2-Secret");
    EXPECT_FALSE(s.mqtt_clean_sessions);
    EXPECT_STREQ(s.mqtt_will_message, "{\"connected\": false}");
    EXPECT_EQ(s.mqtt_will_qos, 2);
    EXPECT_TRUE(s.mqtt_will_retain);
    EXPECT_FALSE(s.mqtt_time_send);
    EXPECT_EQ(s.mqtt_time_interval, 15000);
    EXPECT_FALSE(s.mqtt_status_send);
    EXPECT_EQ(s.window_scale, 3);

    // The first rewrite is the baseline, not the IDE's own text. Because the settings are reset
    // before the second round, equal bytes must come from values read back from the file, not from
    // values left in memory.
    ASSERT_TRUE(write_boot_config());
    const std::string first = slurp(cfg());
    reset_boot_settings();
    ASSERT_TRUE(read());
    ASSERT_TRUE(write_boot_config());
    EXPECT_EQ(slurp(cfg()), first);
}

TEST_F(BootConfigTest, PasswordIsNeverShown) {
    spit(cfg(), R"({"mqtt": {"user": "u", "password": "hunter2-Secret"}})");
    std::string out;
    ASSERT_TRUE(read(&out));
    // Appends the write's output to the read's, so the search below covers both.
    out += printed([] { EXPECT_TRUE(write_boot_config()); });
    EXPECT_EQ(out.find("hunter2"), std::string::npos) << out;
    EXPECT_NE(out.find("\"password\": \"********\""), std::string::npos) << out;
    // The mask is for the echo only; the file must keep the real password or the next read would
    // lose it.
    EXPECT_NE(slurp(cfg()).find("\"password\": \"hunter2-Secret\""), std::string::npos);

    // An empty password shows as empty, not as a mask.
    reset_boot_settings();
    out = printed([] { EXPECT_TRUE(write_boot_config()); });
    EXPECT_NE(out.find("\"password\": \"\""), std::string::npos) << out;
}

// One boot.cfg text with the result, the exact output and the settings a read of it must give.
struct ReadCase {
    const char* name;
    // A std::string rather than a C string, because one case begins with a NUL byte and is built
    // with an explicit length.
    std::string text;
    bool ok;
    const char* message;
    // May be null when only the result and the message matter; the loop tests for that, since
    // calling an empty std::function throws.
    std::function<void(const BootSettings&)> check;
};

TEST_F(BootConfigTest, ReadCases) {
    const std::string dev40(40, 'd');
    // 28 ASCII bytes and a two-byte character: the cut at 29 falls inside it.
    const std::string dev_utf8 = std::string(28, 'a') + "\xc3\xa9xyz";
    // The two size cases bracket the cap: "{}" plus kBootConfigMaxBytes - 1 spaces is one byte
    // over and fails, while kBootConfigMaxBytes - 2 spaces lands exactly on it and passes.
    // Trailing spaces are valid JSON, so only the length decides. The deep nesting cases would
    // exhaust the stack if each level cost a recursive call with a sizeable frame.
    const std::vector<ReadCase> cases = {
        {"scale above 4, nothing else", R"({"window": {"scale": 9}})", true, "Config Ok\n",
         [](const BootSettings& s) {
             // The scale is held to 1 through 4: 9 becomes 4, and the next cases raise 0 and -3 to
             // 1.
             EXPECT_EQ(s.window_scale, 4);
             // Keys absent from a file that parses keep their reset values, not the defaults: the
             // port is 0 here but 1883 after a failed read.
             EXPECT_FALSE(s.mqtt_enable);
             EXPECT_STREQ(s.mqtt_server, "");
             EXPECT_STREQ(s.mqtt_id, "");
             EXPECT_STREQ(s.dev_id, "");
             EXPECT_EQ(s.mqtt_port, 0);
         }},
        {"scale 0", R"({"window": {"scale": 0}})", true, "Config Ok\n",
         [](const BootSettings& s) { EXPECT_EQ(s.window_scale, 1); }},
        {"negative scale", R"({"window": {"scale": -3}})", true, "Config Ok\n",
         [](const BootSettings& s) { EXPECT_EQ(s.window_scale, 1); }},
        {"scale as a double is ignored", R"({"window": {"scale": 2.0}})", true, "Config Ok\n",
         [](const BootSettings& s) { EXPECT_EQ(s.window_scale, 1); }},
        {"integers keep their low 32 bits", R"({"window": {"scale": 4294967299}, "mqtt": {"port": -4294965413}})",
         true, "Config Ok\n",
         [](const BootSettings& s) {
             // 4294967299 is 2^32 + 3, so 3 remains. The cut comes before the range limit; the
             // other way round the result would be 4.
             EXPECT_EQ(s.window_scale, 3);
             // -4294965413 + 2^32 = 1883.
             EXPECT_EQ(s.mqtt_port, 1883);
         }},
        {"long dev_id keeps 29 bytes", R"({"dev_id": ")" + dev40 + R"("})", true, "Config Ok\n",
         [&](const BootSettings& s) { EXPECT_EQ(std::string(s.dev_id), dev40.substr(0, 29)); }},
        {"a cut never splits a character", R"({"dev_id": ")" + dev_utf8 + R"("})", true, "Config Ok\n",
         [](const BootSettings& s) { EXPECT_EQ(std::string(s.dev_id), std::string(28, 'a')); }},
        {"an embedded NUL ends the text", R"({"mqtt": {"user": "ab\u0000cd"}})", true, "Config Ok\n",
         [](const BootSettings& s) { EXPECT_STREQ(s.mqtt_user, "ab"); }},
        {"the first of a repeated key counts",
         R"({"dev_id": "first", "dev_id": "second", "mqtt": {"port": 1, "port": 2}, "mqtt": {"port": 3}})", true,
         "Config Ok\n",
         [](const BootSettings& s) {
             EXPECT_STREQ(s.dev_id, "first");
             // The rule holds at both levels: port 2 loses inside the first mqtt object, and port
             // 3 loses with the second one.
             EXPECT_EQ(s.mqtt_port, 1);
         }},
        {"keys of the wrong kind are skipped",
         R"({"dev_id": 5, "mqtt": {"enable": 1, "port": "1883", "server": null}, "window": [4]})", true,
         "Config Ok\n",
         [](const BootSettings& s) {
             EXPECT_STREQ(s.dev_id, "");
             EXPECT_FALSE(s.mqtt_enable);
             // A quoted number is not converted, just as 1 does not pass for true in "enable".
             EXPECT_EQ(s.mqtt_port, 0);
             EXPECT_EQ(s.window_scale, 1);
         }},
        {"unknown keys are ignored", R"({"file_version": "0.8.6", "kivo": {"x": [1, {"y": 2}]}, "zzz": true})", true,
         "Config Ok\n", [](const BootSettings& s) { EXPECT_STREQ(s.dev_id, ""); }},
        {"root is an array", "[1, 2]", false, "Root of config is not a JSON object.\n",
         [](const BootSettings& s) { EXPECT_STREQ(s.dev_id, "ESP32_WINDOWS_SIM"); }},
        {"root is a string", "\"text\"", false, "Root of config is not a JSON object.\n", nullptr},
        {"empty file", "", false, "Config file is empty, apply default settings.\n",
         [](const BootSettings& s) { EXPECT_EQ(s.mqtt_port, 1883); }},
        {"not JSON", "{\"dev_id\": ", false, "JSON parse fail, apply default settings.\n",
         [](const BootSettings& s) { EXPECT_EQ(s.mqtt_time_interval, 60000); }},
        {"binary", std::string("\x00\xff\x1b{\x80", 5), false, "JSON parse fail, apply default settings.\n", nullptr},
        {"just over the size cap", "{}" + std::string(static_cast<size_t>(kBootConfigMaxBytes) - 1, ' '), false,
         "JSON parse fail, apply default settings.\n", nullptr},
        {"at the size cap", "{}" + std::string(static_cast<size_t>(kBootConfigMaxBytes) - 2, ' '), true,
         "Config Ok\n", nullptr},
        {"deep nesting", "{\"kivo\": " + std::string(200000, '[') + std::string(200000, ']') + "}", true,
         "Config Ok\n", nullptr},
        {"deep nesting, unclosed", std::string(300000, '['), false, "JSON parse fail, apply default settings.\n",
         nullptr},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a value from the case before could satisfy or break the checks of this
        // one.
        reset_boot_settings();
        spit(cfg(), c.text);
        std::string out;
        EXPECT_EQ(read(&out), c.ok);
        EXPECT_EQ(out, c.message);
        if (c.check) c.check(boot_settings);
    }
}

// Things named boot.cfg that are not files: no hang, no crash, and a write
// that cannot replace them says so and leaves them alone.
TEST_F(BootConfigTest, NonFilesAreUnreadable) {
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
    // plain blocking open would hang the test.
    ASSERT_EQ(mkfifo(cfg().c_str(), 0600), 0);
    std::string out;
    EXPECT_FALSE(read(&out));
    EXPECT_EQ(out, "Read config fail, apply default settings.\n");
    ASSERT_EQ(unlink(cfg().c_str()), 0);

    ASSERT_EQ(mkdir(cfg().c_str(), 0700), 0);
    // The file inside makes the folder non-empty and later proves that the failed write left it
    // alone.
    spit(cfg() + "/keep", "x");
    EXPECT_FALSE(read(&out));
    EXPECT_EQ(out, "Read config fail, apply default settings.\n");
    // Starts as the opposite of the expected result, so the check cannot pass by accident.
    bool saved = true;
    out = printed([&] { saved = write_boot_config(); });
    EXPECT_FALSE(saved);
    EXPECT_EQ(out, "Failed to save configuration (Is a directory)\n");
    EXPECT_EQ(slurp(cfg() + "/keep"), "x");
    EXPECT_EQ(folder_entries(folder_), std::vector<std::string>{"boot.cfg"});  // no temporary left
}

TEST_F(BootConfigTest, WriteReplacesAnOpenFileAndTightensItsMode) {
    spit(cfg(), "old");
    ASSERT_EQ(chmod(cfg().c_str(), 0644), 0);
    // Must be opened before the write, so that it holds on to the old file rather than the one
    // that takes its name.
    std::ifstream held(cfg(), std::ios::binary);  // a reader keeps the old text
    default_boot_config();
    ASSERT_TRUE(write_boot_config());
    struct stat st;
    ASSERT_EQ(stat(cfg().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string old_text;
    // The first read from held happens only now. Had the write reused the same file, this would
    // give the new text instead of "old".
    held >> old_text;
    EXPECT_EQ(old_text, "old");
    EXPECT_EQ(slurp(cfg()).rfind("{\r\n", 0), 0u);
}

TEST_F(BootConfigTest, WriteOnAFullDiskGivesTheReasonAndKeepsTheOldFile) {
    spit(cfg(), "old");
    default_boot_config();
    bool saved = true;
    std::string out;
    {
        // Room for the printed line the test reads back, not for the file.
        TFullDisk disk(200);
        // disk lives only to the closing brace, so the checks below run without its limit.
        out = printed([&] { saved = write_boot_config(); });
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(out, "Failed to save configuration (File too large)\n");
    EXPECT_EQ(slurp(cfg()), "old");
    EXPECT_EQ(folder_entries(folder_), std::vector<std::string>{"boot.cfg"});
}

TEST_F(BootConfigTest, WriteIntoAMissingFolderFails) {
    // This folder is never created, and the write is expected to fail rather than make it.
    set_program_folder(folder_ + "/missing");
    bool saved = true;
    const std::string out = printed([&] { saved = write_boot_config(); });
    EXPECT_FALSE(saved);
    EXPECT_EQ(out, "Failed to save configuration (No such file or directory)\n");
}

TEST(ProgramFolder, FolderPartOfThePath) {
    // Repeated slashes before the last name go with it, but the root stays "/". A trailing slash
    // counts as an empty last name, so "dir/" gives "dir". A backslash is an ordinary character.
    struct {
        const char* path;
        const char* folder;
    } const cases[] = {
        {"Build/Flash/main.kxr", "Build/Flash"},
        {"/home/u/p/Build/Flash//main.kxr", "/home/u/p/Build/Flash"},
        {"./main.kxr", "."},
        {"/main.kxr", "/"},
        {"dir/", "dir"},
        {"back\\slash.kxr/x", "back\\slash.kxr"},
    };
    for (const auto& c : cases) EXPECT_EQ(program_folder_of(c.path), c.folder) << c.path;

    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // A path without a slash means the current folder, even when it looks like an option, as in
    // the next check.
    EXPECT_EQ(program_folder_of("main.kxr"), cwd);
    EXPECT_EQ(program_folder_of("--debug-pipe=X"), cwd);

    // The folder is process-wide, so it is put back at the end. The checks in between are EXPECTs,
    // which do not return early and skip that.
    const std::string saved = program_folder();
    set_program_folder("/");
    // The root already ends in a slash, so the join must not add a second one.
    EXPECT_EQ(program_folder_file("boot.cfg"), "/boot.cfg");
    set_program_folder("Build/Flash");
    EXPECT_EQ(program_folder_file("boot.cfg"), "Build/Flash/boot.cfg");
    set_program_folder(saved);
}

}  // namespace
