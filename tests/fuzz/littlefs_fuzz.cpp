// Arbitrary bytes as a LittleFS image for mklittlefs -l's reader: it must
// answer with a tree or an error, never crash or walk forever. Every image the
// writer makes of what was read must read back as the same tree.
#include "LittleFSImage.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
bool sameTree(const littlefs::Node& a, const littlefs::Node& b) {
    if (a.Name != b.Name || a.IsDir != b.IsDir || a.Data != b.Data || a.Children.size() != b.Children.size()) return false;
    for (size_t i = 0; i < a.Children.size(); ++i)
        if (!sameTree(a.Children[i], b.Children[i])) return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    // Small blocks, so that short inputs reach the commits and skip-lists.
    for (std::uint32_t blockSize : {1024u, 4096u}) {
        std::vector<std::uint8_t> image(data, data + size);
        image.resize((size / blockSize + 1) * blockSize, 0xFF);
        littlefs::Node root;
        std::string error;
        if (!littlefs::ReadImage(image, blockSize, root, error)) continue;
        std::vector<std::uint8_t> again;
        if (!littlefs::BuildImage(root, {blockSize, 64, std::uint32_t(image.size())}, again, error)) continue;
        littlefs::Node back;
        if (!littlefs::ReadImage(again, blockSize, back, error) || !sameTree(root, back)) std::abort();
    }
    return 0;
}
