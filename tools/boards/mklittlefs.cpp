// mklittlefs -c DIR -b BLOCK -p PAGE -s SIZE IMAGE: a LittleFS image of a folder.
// mklittlefs [-b BLOCK] -l IMAGE lists it; mklittlefs [-b BLOCK] -u DIR IMAGE unpacks it.
#include "LittleFSImage.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

namespace {
int usage() {
    std::cerr << "usage: mklittlefs -c DIR -b BLOCK -p PAGE -s SIZE IMAGE\n"
                 "       mklittlefs [-b BLOCK] -l IMAGE\n"
                 "       mklittlefs [-b BLOCK] -u DIR IMAGE\n";
    return 1;
}

// Reads a whole decimal or 0x number: "4096" and "0x1000" both give 4096. Text left over, a minus
// sign, an empty string or a value beyond 32 bits makes it false, so "4k" is refused rather than
// read as 4.
bool number(const char* text, std::uint32_t& value) {
    const char* end = text + std::strlen(text);
    int base = 10;
    if (end - text > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text += 2;
        base = 16;
    }
    const auto r = std::from_chars(text, end, value, base);
    return r.ec == std::errc() && r.ptr == end;
}

bool readImage(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Depth first: a folder's line comes before its contents. The root is passed with an empty prefix,
// so the paths start with a slash.
void list(const littlefs::Node& dir, const std::string& prefix) {
    for (const littlefs::Node& c : dir.Children) {
        const std::string path = prefix + "/" + c.Name;
        if (c.IsDir) {
            std::cout << path << "/\n";
            list(c, path);
        } else {
            std::cout << path << "\t" << c.Data.size() << "\n";
        }
    }
}
}  // namespace

int main(int argc, char** argv) {
    std::string create, unpack, listImage;
    littlefs::Limits limits;
    // Remembers that -s was given, which the limits alone cannot tell; -c insists on it.
    bool haveSize = false;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that is the last argument has no value. It then misses its own branch, falls
        // to the one for unknown options and ends in the usage text.
        const bool hasValue = i + 1 < argc;
        if ((a == "-b" || a == "-p" || a == "-s") && hasValue) {
            std::uint32_t v = 0;
            if (!number(argv[++i], v)) return usage();
            (a == "-b" ? limits.BlockSize : a == "-p" ? limits.ProgSize : limits.ImageSize) = v;
            haveSize |= a == "-s";
        } else if (a == "-c" && hasValue) {
            create = argv[++i];
        } else if (a == "-u" && hasValue) {
            unpack = argv[++i];
        } else if (a == "-l") {
            // A string rather than a flag, so that the three modes can be counted by the same
            // emptiness test.
            listImage = "yes";
        } else if (!a.empty() && a[0] == '-') {
            return usage();
        } else {
            rest.push_back(a);
        }
    }
    // One image path and one mode exactly. The truth values add up as integers: -c with -l gives
    // 2, no mode gives 0, and both end in the usage text. An empty DIR counts as no mode.
    if (rest.size() != 1 || (!create.empty() + !unpack.empty() + !listImage.empty()) != 1) return usage();
    const std::string image = rest[0];
    std::string error;
    if (!create.empty()) {
        if (!haveSize) return usage();
        littlefs::Node root;
        std::vector<std::uint8_t> bytes;
        if (!littlefs::ReadFolder(create, root, error) || !littlefs::BuildImage(root, limits, bytes, error)) {
            std::cerr << error << "\n";
            return 1;
        }
        // Beside the target, then renamed: a failed run leaves the old image whole.
        const std::string temp = image + ".tmp";
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closed before the test, so that a failure while the last buffered bytes are written is
        // seen too and the rename meets a closed file.
        out.close();
        if (!out || std::rename(temp.c_str(), image.c_str()) != 0) {
            std::cerr << "cannot write " << image << "\n";
            std::remove(temp.c_str());
            return 1;
        }
        return 0;
    }
    std::vector<std::uint8_t> bytes;
    if (!readImage(image, bytes)) {
        std::cerr << "cannot read " << image << "\n";
        return 1;
    }
    littlefs::Node root;
    // Of the limits only the block size matters here; -p and -s are parsed but change nothing for
    // -l and -u.
    if (!littlefs::ReadImage(bytes, limits.BlockSize, root, error)) {
        std::cerr << image << ": " << error << "\n";
        return 1;
    }
    if (!listImage.empty()) {
        list(root, "");
        return 0;
    }
    if (!littlefs::WriteFolder(root, unpack, error)) {
        std::cerr << error << "\n";
        return 1;
    }
    return 0;
}
