// LittleFS (on-disk version 2.0) images of a folder, and a reader for them:
// metadata pairs with CRC'd commits, the superblock in pair {0, 1}, small
// files inline, larger ones as CTZ skip-lists, folders as pairs of their own
// on the tail list. The reader takes any bytes: it bounds every walk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace littlefs {
struct Limits {
    std::uint32_t BlockSize = 4096;
    std::uint32_t ProgSize = 256;
    std::uint32_t ImageSize = 0;  // a multiple of BlockSize
};
constexpr std::uint32_t kNameMax = 64;
constexpr std::uint32_t kFileMax = 2147483647;
constexpr std::uint32_t kAttrMax = 1022;
constexpr std::uint32_t kInlineMax = 256;

// A tree to pack: a folder's children are kept in the order LittleFS sorts
// them (by bytes, a prefix first).
struct Node {
    std::string Name;  // empty for the root
    bool IsDir = false;
    std::vector<std::uint8_t> Data;
    std::vector<Node> Children;
};

// The folder on disk as a tree; false with "name too long: PATH" and the like.
bool ReadFolder(const std::string& folder, Node& root, std::string& error);
// The image of exactly limits.ImageSize bytes (unused blocks FF); false with
// "does not fit: N bytes needed, M available" or another reason.
bool BuildImage(const Node& root, const Limits& limits, std::vector<std::uint8_t>& image, std::string& error);

// The tree an image holds; false with the reason when it is not a LittleFS
// image of that block size or is damaged.
bool ReadImage(const std::vector<std::uint8_t>& image, std::uint32_t blockSize, Node& root, std::string& error);
// The tree written below a folder (which is created).
bool WriteFolder(const Node& root, const std::string& folder, std::string& error);
}  // namespace littlefs
