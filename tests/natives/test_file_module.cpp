/*
 * Checks how script paths are mapped to host paths in the two storage units, and then the File
 * module that relies on this mapping, using real files. The flash folder and the current unit are
 * global settings, so a test builds a StorageTree before it resolves paths in a private folder.
 * Module calls return either a plain Value or a raised error, which is compared as text. After a
 * refused operation the tests often read the disk again, since what was left untouched matters as
 * much as the message.
 */
#include "module_calls.h"

#include "natives/storage_units.h"

#include "../FullDisk.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string,
// so an empty result does not prove that the file exists.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary, closed at the end of the statement, so the data can be read on the
// next line. Existing content is replaced.
void write_file(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

// A private tree: <tmp>/Build/flash is the program folder, <tmp>/Build/sd the card.
class StorageTree {
public:
    // mkdtemp writes the final name into the pattern, which is why it is a writable array. There
    // is no setter for the card's folder: it is derived from the flash folder, so it must be named
    // "sd" and lie beside it.
    StorageTree() {
        char pattern[] = "/tmp/kivo-units-XXXXXX";
        root_ = mkdtemp(pattern);
        flash = root_ + "/Build/flash";
        sd = root_ + "/Build/sd";
        fs::create_directories(flash);
        fs::create_directories(sd);
        set_flash_folder(flash);
        set_current_unit(kUnitFlash);
    }
    // The error code overload is used because an exception must not leave a destructor. Setting
    // the unit back keeps a test that switched to the card from changing the next one.
    ~StorageTree() {
        std::error_code ec;
        fs::remove_all(root_, ec);
        set_current_unit(kUnitFlash);
    }
    std::string root_;
    std::string flash;
    std::string sd;
};

// Folds status and path into one string, so one table can list both accepted and refused paths.
std::string host_of(const char* path) {
    std::string host;
    switch (unit_host_path(path, &host)) {
    case UnitPathStatus::Ok: return host;
    case UnitPathStatus::TooLong: return "<too long>";
    case UnitPathStatus::OutsideUnit: return "<outside>";
    }
    return "";
}

TEST(StorageUnits, UnitPathTable) {
    StorageTree tree;
    // The literal prefixes "flash:" and "sd:" choose the unit. A leading folder such as "/flash/",
    // "Flash\" or "sd/" is removed whatever its case, but chooses nothing. "SD:" in capitals is no
    // prefix and stays part of the file name. Backslashes count as slashes.
    const std::string F = tree.flash, S = tree.sd;
    // Dots are resolved on the text: "a/./b/../c.txt" drops b and gives "a/c.txt". In "a/../../x"
    // the first ".." cancels a, and the second would climb above the unit, so the path is refused.
    // A drive letter is refused too, while "flash:/etc/passwd" simply stays below the flash
    // folder.
    struct Case { const char* path; std::string host; };
    for (const Case& c : {Case{"flash:data/level1.txt", F + "/data/level1.txt"},
                          Case{"data/level1.txt", F + "/data/level1.txt"},
                          Case{"/flash/data/level1.txt", F + "/data/level1.txt"},
                          Case{"Flash\\data\\level1.txt", F + "/data/level1.txt"},
                          Case{"FLASH/x.txt", F + "/x.txt"},
                          Case{"sd:scores.txt", S + "/scores.txt"},
                          Case{"sd:/sd/scores.txt", S + "/scores.txt"},
                          Case{"sd/a.txt", F + "/a.txt"},  // a folder prefix names no unit
                          Case{"SD:a.txt", F + "/SD:a.txt"},
                          Case{"", F + "/"},
                          Case{"flash:", F + "/"},
                          Case{"a/./b/../c.txt", F + "/a/c.txt"},
                          Case{"flash:/etc/passwd", F + "/etc/passwd"},
                          Case{"../x", "<outside>"},
                          Case{"flash:../../etc/passwd", "<outside>"},
                          Case{"a/../../x", "<outside>"},
                          Case{"sd:..\\flash\\x", "<outside>"},
                          Case{"C:/data/x.txt", "<outside>"},
                          Case{"flash:c:\\x", "<outside>"}})
        EXPECT_EQ(host_of(c.path), c.host) << c.path;

    // Now paths without a colon prefix go to the card, even "flash/x.txt".
    set_current_unit(kUnitSd);
    EXPECT_EQ(host_of("flash:x.txt"), F + "/x.txt");
    EXPECT_EQ(host_of("flash/x.txt"), S + "/x.txt");
    EXPECT_EQ(host_of("x.txt"), S + "/x.txt");
}

TEST(StorageUnits, LongPathsAreRefusedNotCut) {
    StorageTree tree;
    EXPECT_EQ(host_of(("flash:" + std::string(256, 'a')).c_str()), "<too long>");
    // The rest fits, the host path does not.
    std::string rest(kUnitPathMax - tree.flash.size(), 'b');
    EXPECT_EQ(host_of(rest.c_str()), "<too long>");
    // The host path is folder, slash and rest. Before this line it was kUnitPathMax + 1 characters
    // long, now it is exactly kUnitPathMax, the longest that is accepted.
    rest.pop_back();
    EXPECT_EQ(host_of(rest.c_str()), tree.flash + "/" + rest);
}

TEST(StorageUnits, SdFolderIsBesideTheProgramFolder) {
    struct Case { const char* flash; std::string sd; };
    // The folder "." has no name to replace, so its neighbour must be found through the parent of
    // the working directory.
    std::string parent = fs::current_path().parent_path().string();
    for (const Case& c : {Case{"Build/flash", "Build/sd"}, Case{"Build/flash//", "Build/sd"}, Case{"flash", "sd"},
                          Case{"/prog", "/sd"}, Case{"/", "/sd"}, Case{".", parent + "/sd"}}) {
        // This global setting outlives the loop. Tests that resolve paths set it again through
        // StorageTree.
        set_flash_folder(c.flash);
        EXPECT_EQ(sd_folder(), c.sd) << c.flash;
    }
}

class FileModuleTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        file = use("File");
    }
    // For calls whose arguments are all strings, at most two of them. Tests with other kinds or
    // counts use call() directly.
    Value run(const char* name, std::initializer_list<const char*> paths) {
        switch (paths.size()) {
        case 0: return call(file, name);
        case 1: return call(file, name, {str(paths.begin()[0])});
        default: return call(file, name, {str(paths.begin()[0]), str(paths.begin()[1])});
        }
    }
    // A member, so each test gets a new, empty tree that exists before SetUp runs.
    StorageTree tree;
    ObjModule* file = nullptr;
};

TEST_F(FileModuleTest, OpenModes) {
    write_file(tree.flash + "/in.txt", "abc");
    for (const char* mode : {"r", "rb", "r+", "r+b", "rb+", "a", "ab", "w", "wb+"}) {
        Value f = run("open", {"flash:in.txt", mode});
        ASSERT_TRUE(is_obj_kind(ObjType::File, f)) << mode << " " << raised(f);
        EXPECT_EQ(std::string(as<ObjFile>(f)->path), tree.flash + "/in.txt");
        EXPECT_STREQ(as<ObjFile>(f)->mode, mode);
        release_object(as_obj(f));
    }
    // Refused are a text flag, a repeated "+" or "b", capitals, an empty mode and a "b" without a
    // base letter.
    for (const char* mode : {"rt", "r++", "rbb", "x", "", "R", "b"})
        EXPECT_EQ(raised(run("open", {"in.txt", mode})),
                  std::string("ERR_INVALID_VALUE: Invalid mode '") + mode +
                      "' for open(). Use \"r\", \"w\" or \"a\", optionally followed by \"+\" and \"b\".");
    EXPECT_EQ(raised(run("open", {"missing.txt", "r"})),
              "ERR_FILE_NOT_FOUND: Could not open file '" + tree.flash + "/missing.txt' in mode 'r'.");
    // On Linux fopen can open a directory for reading, so this error needs a check of its own.
    fs::create_directory(tree.flash + "/dir");
    EXPECT_EQ(raised(run("open", {"dir", "r"})), "ERR_FILE_NOT_FOUND: Could not open file '" + tree.flash + "/dir' in mode 'r'.");
    EXPECT_EQ(raised(call(file, "open", {str("a")})), "ERR_INVALID_ARG_NUMBER: open() expects 2 arguments but got 1.");
    EXPECT_EQ(raised(call(file, "open", {make_int(1), str("r")})),
              "ERR_TYPE_MISMATCH: First argument for open() must be a string (path).");
    EXPECT_EQ(raised(call(file, "open", {str("a"), NIL_VAL})),
              "ERR_TYPE_MISMATCH: Second argument for open() must be a string (mode).");

    Value w = run("open", {"sd:out.bin", "wb"});
    ASSERT_TRUE(is_obj_kind(ObjType::File, w));
    std::fputs("xyz", as<ObjFile>(w)->stream);
    // Releasing the object closes its stream and writes out the buffered "xyz". Read earlier, the
    // file could still be empty.
    release_object(as_obj(w));
    EXPECT_EQ(read_file(tree.sd + "/out.bin"), "xyz");
}

TEST_F(FileModuleTest, PathsThatLeaveTheUnitTouchNothing) {
    // Lies beside both unit folders, exactly where "../escape.txt" would lead from either of them.
    const std::string outside = tree.root_ + "/Build/escape.txt";
    write_file(outside, "keep");
    EXPECT_EQ(raised(run("open", {"../escape.txt", "w"})),
              "ERR_INVALID_VALUE: Path '../escape.txt' leads outside its storage unit.");
    EXPECT_EQ(raised(run("delete", {"flash:../escape.txt"})),
              "ERR_INVALID_VALUE: Path 'flash:../escape.txt' leads outside its storage unit.");
    // The source does not exist either, yet the error names the destination: both paths are
    // checked before a file is opened.
    EXPECT_EQ(raised(run("copy", {"flash:x", "sd:../escape.txt"})),
              "ERR_INVALID_VALUE: Path 'sd:../escape.txt' leads outside its storage unit.");
    EXPECT_EQ(read_file(outside), "keep");

    // A long path whose first 255 characters name another file leaves that file alone.
    std::string name(kUnitPathMax - tree.flash.size() - 1, 'n');
    write_file(tree.flash + "/" + name, "victim");
    std::string longer = name + "-and-more";
    // rfind with position 0 tests just the start of the message, as the rest repeats the very long
    // path.
    EXPECT_EQ(raised(run("delete", {longer.c_str()})).rfind("ERR_INVALID_VALUE: Path '", 0), 0u);
    EXPECT_EQ(raised(run("open", {longer.c_str(), "w"})).rfind("ERR_INVALID_VALUE: Path '", 0), 0u);
    write_file(tree.flash + "/other", "o");
    EXPECT_EQ(raised(run("rename", {"other", longer.c_str()})).rfind("ERR_INVALID_VALUE: Path '", 0), 0u);
    EXPECT_EQ(read_file(tree.flash + "/" + name), "victim");
}

TEST_F(FileModuleTest, ExistsDeleteAndFolders) {
    write_file(tree.flash + "/a.txt", "12345");
    EXPECT_EQ(run("exists", {"a.txt"}), TRUE_VAL);
    EXPECT_EQ(run("exists", {""}), TRUE_VAL);  // the unit's own folder
    EXPECT_EQ(run("exists", {"sd:a.txt"}), FALSE_VAL);
    EXPECT_TRUE(is_int_value(run("size", {"a.txt"}), 5));
    EXPECT_EQ(raised(run("size", {"none"})), "ERR_FILE_NOT_FOUND: Could not open file '" + tree.flash + "/none'.");

    EXPECT_EQ(run("mkDir", {"sub"}), TRUE_VAL);
    EXPECT_EQ(run("isDir", {"sub"}), TRUE_VAL);
    EXPECT_EQ(run("isDir", {"a.txt"}), FALSE_VAL);
    EXPECT_EQ(raised(run("mkDir", {"sub"})), "ERR_FILE_WRITE_FAIL: Directory '" + tree.flash + "/sub' already exists.");
    // Missing parent folders are not created along the way.
    EXPECT_EQ(raised(run("mkDir", {"no/such"})), "ERR_FILE_WRITE_FAIL: Could not create directory '" + tree.flash + "/no/such'.");
    EXPECT_EQ(raised(run("size", {"sub"})), "ERR_FILE_NOT_FOUND: Could not open file '" + tree.flash + "/sub'.");
    // delete removes files only.
    EXPECT_EQ(raised(run("delete", {"sub"})), "ERR_FILE_NOT_FOUND: Could not delete file '" + tree.flash + "/sub'.");
    write_file(tree.flash + "/sub/f", "x");
    // A folder must be empty before rmDir removes it, so the file inside is deleted first.
    EXPECT_EQ(raised(run("rmDir", {"sub"})), "ERR_FILE_WRITE_FAIL: Could not remove directory '" + tree.flash + "/sub'.");
    EXPECT_EQ(run("delete", {"sub/f"}), TRUE_VAL);
    EXPECT_EQ(run("rmDir", {"sub"}), TRUE_VAL);
    EXPECT_EQ(run("exists", {"sub"}), FALSE_VAL);
    EXPECT_EQ(run("delete", {"a.txt"}), TRUE_VAL);
    EXPECT_EQ(raised(run("delete", {"a.txt"})), "ERR_FILE_NOT_FOUND: Could not delete file '" + tree.flash + "/a.txt'.");

    EXPECT_EQ(raised(call(file, "exists")), "ERR_INVALID_ARG_NUMBER: exists() expects 1 argument but got 0.");
    EXPECT_EQ(raised(call(file, "isDir", {NIL_VAL})), "ERR_TYPE_MISMATCH: Argument for isDirectory() must be a string (path).");
    EXPECT_EQ(raised(call(file, "mkDir")), "ERR_INVALID_ARG_NUMBER: mkdir() expects 1 argument but got 0.");
    EXPECT_EQ(raised(call(file, "rmDir", {make_int(1)})), "ERR_TYPE_MISMATCH: Argument for rmdir() must be a string (path).");
}

TEST_F(FileModuleTest, RenameStaysInItsUnitAndNeverReplaces) {
    write_file(tree.flash + "/a.txt", "A");
    write_file(tree.flash + "/b.txt", "B");
    // Refused before anything is tried, because a rename cannot move data between file systems.
    EXPECT_EQ(raised(run("rename", {"flash:a.txt", "sd:a.txt"})),
              "ERR_INVALID_VALUE: Cannot rename across different units. Use copy() + delete() instead.");
    EXPECT_EQ(run("exists", {"sd:a.txt"}), FALSE_VAL);
    // The system's rename silently replaces an existing target on POSIX, so refusing here takes a
    // separate check.
    EXPECT_EQ(raised(run("rename", {"a.txt", "b.txt"})),
              "ERR_FILE_NOT_FOUND: Could not rename file '" + tree.flash + "/a.txt' to '" + tree.flash + "/b.txt'.");
    EXPECT_EQ(read_file(tree.flash + "/a.txt"), "A");
    EXPECT_EQ(read_file(tree.flash + "/b.txt"), "B");

    fs::create_directory(tree.flash + "/d");
    EXPECT_EQ(run("rename", {"a.txt", "flash:d/c.txt"}), TRUE_VAL);
    EXPECT_EQ(read_file(tree.flash + "/d/c.txt"), "A");
    EXPECT_FALSE(fs::exists(tree.flash + "/a.txt"));
    EXPECT_EQ(raised(call(file, "rename", {str("a"), make_int(2)})),
              "ERR_TYPE_MISMATCH: Second argument for rename() must be a string (new path).");
}

TEST_F(FileModuleTest, CopyMovesEveryBlock) {
    std::string data;
    // The added k / 256 shifts the pattern by one for every 256 bytes: byte 0 is 0 and byte 256 is
    // 1. With k * 7 alone each stretch of 256 bytes would be equal, and a lost or repeated block
    // could go unnoticed.
    for (int k = 0; k < 20000; ++k) data += static_cast<char>(k * 7 + k / 256);
    write_file(tree.flash + "/big.bin", data);
    // Longer than the new data, so a tail left over from the old file would show.
    write_file(tree.sd + "/old.bin", std::string(50000, 'z'));
    EXPECT_EQ(run("copy", {"big.bin", "sd:old.bin"}), TRUE_VAL);  // emptied first, then filled
    EXPECT_EQ(read_file(tree.sd + "/old.bin"), data);
    EXPECT_TRUE(is_int_value(run("size", {"sd:old.bin"}), 20000));

    // Onto itself the copy would empty the only copy.
    EXPECT_EQ(raised(run("copy", {"big.bin", "flash:./big.bin"})),
              "ERR_INVALID_VALUE: Cannot copy file '" + tree.flash + "/big.bin' onto itself.");
    EXPECT_EQ(read_file(tree.flash + "/big.bin"), data);

    EXPECT_EQ(raised(run("copy", {"none", "x"})), "ERR_FILE_NOT_FOUND: Could not open source file '" + tree.flash + "/none'.");
    EXPECT_EQ(raised(run("copy", {"big.bin", "no/dir/x"})),
              "ERR_FILE_NOT_FOUND: Could not create destination file '" + tree.flash + "/no/dir/x': No such file or directory.");
    EXPECT_EQ(raised(call(file, "copy", {str("a")})), "ERR_INVALID_ARG_NUMBER: copy() expects 2 arguments but got 1.");
}

TEST_F(FileModuleTest, CopyOnAFullDiskKeepsTheOldFile) {
    std::string data(20000, 'd');
    write_file(tree.flash + "/big.bin", data);
    write_file(tree.sd + "/copy.bin", "the old copy");
    // An unusual mode that the later copy can be checked against.
    chmod((tree.sd + "/copy.bin").c_str(), 0640);
    Value result;
    {
        // Writing fails partway, since the limit is half of the 20000 bytes. It ends with this
        // block, before the results are checked.
        TFullDisk disk(10000);
        result = run("copy", {"big.bin", "sd:copy.bin"});
    }
    EXPECT_EQ(raised(result),
              "ERR_FILE_WRITE_FAIL: Error writing to destination file '" + tree.sd + "/copy.bin': File too large.");
    EXPECT_EQ(read_file(tree.sd + "/copy.bin"), "the old copy");
    std::vector<std::string> left;
    // Lists the whole folder, so a leftover is found under any name.
    for (const auto& entry : fs::directory_iterator(tree.sd)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"copy.bin"});  // no temporary stays

    // With room it replaces the file, keeping its mode; through a link, the file it names.
    EXPECT_EQ(run("copy", {"big.bin", "sd:copy.bin"}), TRUE_VAL);
    EXPECT_EQ(read_file(tree.sd + "/copy.bin"), data);
    struct stat st;
    ASSERT_EQ(stat((tree.sd + "/copy.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Replacing the link itself would also show the right content through link.bin. The checks
    // therefore ask that it is still a link and that the file behind it has changed.
    fs::create_symlink(tree.sd + "/copy.bin", tree.sd + "/link.bin");
    write_file(tree.flash + "/small.bin", "s");
    EXPECT_EQ(run("copy", {"small.bin", "sd:link.bin"}), TRUE_VAL);
    EXPECT_TRUE(fs::is_symlink(tree.sd + "/link.bin"));
    EXPECT_EQ(read_file(tree.sd + "/copy.bin"), "s");
}

TEST_F(FileModuleTest, OnlyRegularFilesAreOpened) {
    // Opening a pipe would wait for a writer; a device is no file of the unit.
    ASSERT_EQ(mkfifo((tree.flash + "/pipe").c_str(), 0600), 0);
    // The link lies inside the unit, so its path is accepted. The refusal must come from the kind
    // of file it leads to.
    fs::create_symlink("/dev/null", tree.flash + "/null");
    for (const char* name : {"pipe", "null"}) {
        std::string host = tree.flash + "/" + name;
        EXPECT_EQ(raised(run("open", {name, "r"})), "ERR_FILE_NOT_FOUND: Could not open file '" + host + "' in mode 'r'.");
        EXPECT_EQ(raised(run("open", {name, "w"})), "ERR_FILE_NOT_FOUND: Could not open file '" + host + "' in mode 'w'.");
        EXPECT_EQ(raised(run("size", {name})), "ERR_FILE_NOT_FOUND: Could not open file '" + host + "'.");
        EXPECT_EQ(raised(run("copy", {name, "x"})), "ERR_FILE_NOT_FOUND: Could not open source file '" + host + "'.");
    }
}

TEST_F(FileModuleTest, Units) {
    EXPECT_EQ(text_of(call(file, "getUnit")), "flash:");
    EXPECT_EQ(run("setUnit", {"sd:"}), TRUE_VAL);
    EXPECT_EQ(text_of(call(file, "getUnit", {make_int(1)})), "sd:");
    write_file(tree.sd + "/s.txt", "s");
    EXPECT_EQ(run("exists", {"s.txt"}), TRUE_VAL);
    // Unit names are matched exactly, and a refused name leaves the current unit as it was, as the
    // getUnit call below shows.
    EXPECT_EQ(raised(run("setUnit", {"SD:"})), "ERR_INVALID_VALUE: setUnit() received unknown unit 'SD:'. Use \"flash:\" or \"sd:\".");
    EXPECT_EQ(raised(call(file, "setUnit", {NIL_VAL})),
              "ERR_TYPE_MISMATCH: Argument for setUnit() must be a string (\"flash:\" or \"sd:\").");
    EXPECT_EQ(text_of(call(file, "getUnit")), "sd:");
    // Returns false here, although files on the card could be used above without mounting.
    EXPECT_EQ(call(file, "mountSD"), FALSE_VAL);
    EXPECT_EQ(raised(call(file, "mountSD", {NIL_VAL})), "ERR_INVALID_ARG_NUMBER: mountSD() expects no arguments but got 1.");
}

}  // namespace
