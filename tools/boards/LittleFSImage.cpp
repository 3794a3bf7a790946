/*
 * Packs a folder tree into a LittleFS image in memory, and reads such an image back into a tree.
 * Writing runs from ReadFolder to BuildImage, where a Writer places file data and collects
 * metadata tags first, then writes the commits. Reading runs from ReadImage, where a Reader
 * replays the tag log of each metadata pair and follows files and folders from there, to
 * WriteFolder. The two halves share the Node tree, the tag constants and the CRC and byte-order
 * helpers, so a format change has to be made on both sides. Functions that can fail return false
 * and put a message in error.
 */
#include "LittleFSImage.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace littlefs {
namespace {
constexpr std::uint32_t kNull = 0xFFFFFFFF;
// The all-ones value of the ten-bit id field: tail and CRC tags carry it because they describe the
// block, not one entry.
constexpr std::uint32_t kNoId = 0x3FF;
// Tag types (11 bits).
constexpr std::uint32_t kTypeReg = 0x001, kTypeDir = 0x002, kTypeSuperblock = 0x0FF;
// These share 0x200 under the mask 0x700, while the name types above share 0x000; Reader::apply
// sorts tags by that mask.
constexpr std::uint32_t kTypeDirStruct = 0x200, kTypeInline = 0x201, kTypeCtz = 0x202;
// Reader::apply handles these two, but Writer emits neither: its entries come into being through
// their name tags.
constexpr std::uint32_t kTypeCreate = 0x401, kTypeDelete = 0x4FF;
constexpr std::uint32_t kTypeCrc = 0x500;
constexpr std::uint32_t kTypeSoftTail = 0x600, kTypeHardTail = 0x601;
constexpr std::uint32_t kDiskVersion = 0x00020000;

// A running CRC with no inversion at the start or end, so calls can be chained over separate
// pieces. Callers seed a new commit with 0xFFFFFFFF and pass the previous result back in.
std::uint32_t crc32(std::uint32_t crc, const std::uint8_t* data, size_t size) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// Numbers inside tag data, the revision and the stored CRC are little-endian, but the tags
// themselves are big-endian. Shifting byte by byte keeps both independent of the host.
void putLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}
void putBe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
// Nothing is masked, so an oversized id or size would spill into the field above it. For example,
// type 0x201, id 0 and size 24 give 0x20100018.
std::uint32_t makeTag(std::uint32_t type, std::uint32_t id, std::uint32_t size) {
    return (type << 20) | (id << 10) | size;
}
// The result is undefined for 0, so block 0 of a file has to be handled before calling this.
int ctz(std::uint32_t v) { return __builtin_ctz(v); }

// A tag in plain form: writeCommit derives the size field from Data and does the XOR chaining. A
// size of 0x3FF reads back as "no data", so Data has to stay shorter than that.
struct Tag {
    std::uint32_t Type, Id;
    std::vector<std::uint8_t> Data;
};

// One metadata block of the image: the tags of its single commit.
struct MetaBlock {
    // Only the first block gets a commit; the second stays erased and is there for the pair's next
    // update.
    std::uint32_t Pair[2];
    std::vector<Tag> Tags;
    const void* Dir;  // the folder it belongs to: a change of folder is a soft tail
};

std::vector<std::uint8_t> pairBytes(const std::uint32_t pair[2]) {
    std::vector<std::uint8_t> b(8);
    putLe32(b.data(), pair[0]);
    putLe32(b.data() + 4, pair[1]);
    return b;
}

// Lays out the whole tree before writing any commit, because a block's tail needs the address of
// the block that follows it. File contents go straight into the image during layout, while
// metadata waits in metas.
class Writer {
public:
    Writer(const Limits& l, std::vector<std::uint8_t>& image) : limits(l), image(image) {
        blockCount = l.ImageSize / l.BlockSize;
        image.assign(size_t(blockCount) * l.BlockSize, 0xFF);
        // Half a block at most, so the board can add to a folder before it compacts.
        budget = l.BlockSize / 2 - 64 - l.ProgSize;
    }

    bool Build(const Node& root, std::string& error) {
        // Blocks 0 and 1 are reserved for the root, so alloc hands out block 2 first.
        needed = 2;
        if (blockCount < 2) return fail(error);
        const std::uint32_t rootPair[2] = {0, 1};
        layoutDir(root, rootPair, true);
        // Layout runs to the end even when the image is full, so the message can give the total
        // need. This test must precede writeCommit, which does not expect a null block.
        if (needed > blockCount) return fail(error);
        for (size_t i = 0; i < metas.size(); ++i) {
            if (i + 1 < metas.size()) {
                // All metadata blocks form one chain in the order of metas, and the last has no
                // tail. A folder's own blocks are neighbours there, so comparing Dir is enough to
                // tell a continuation from the start of another folder.
                const MetaBlock& next = metas[i + 1];
                metas[i].Tags.push_back(Tag{next.Dir == metas[i].Dir ? kTypeHardTail : kTypeSoftTail, kNoId,
                                            pairBytes(next.Pair)});
            }
            writeCommit(metas[i].Pair[0], metas[i].Tags);
        }
        return true;
    }

private:
    bool fail(std::string& error) const {
        // The product is taken in 64 bits because needed may run far past the image.
        error = "does not fit: " + std::to_string(std::uint64_t(needed) * limits.BlockSize) + " bytes needed, " +
                std::to_string(limits.ImageSize) + " available";
        return false;
    }

    // A block of the image, or past its end (only counted) when it is full.
    std::uint32_t alloc() { return needed++; }
    std::uint8_t* block(std::uint32_t b) {
        return b < blockCount ? image.data() + size_t(b) * limits.BlockSize : nullptr;
    }

    // The file's data as a CTZ skip-list; its head (last) block.
    std::uint32_t writeCtz(const std::vector<std::uint8_t>& data) {
        std::vector<std::uint32_t> blocks;
        size_t pos = 0;
        // Block 0 holds data only. Each later block n starts with ctz(n) + 1 pointers, to blocks
        // n-1, n-2, n-4 and so on. Block 4, for instance, has three, to blocks 3, 2 and 0, and its
        // data begins at byte 12.
        for (std::uint32_t n = 0; pos < data.size(); ++n) {
            const std::uint32_t b = alloc();
            std::uint8_t* p = block(b);
            std::uint32_t header = 0;
            if (n > 0) {
                const int pointers = ctz(n) + 1;
                for (int i = 0; i < pointers; ++i)
                    if (p) putLe32(p + 4 * i, blocks[n - (1u << i)]);
                header = 4 * std::uint32_t(pointers);
            }
            const size_t take = std::min<size_t>(limits.BlockSize - header, data.size() - pos);
            if (p) std::memcpy(p + header, data.data() + pos, take);
            pos += take;
            blocks.push_back(b);
        }
        // Needs at least one block, so data must not be empty; layoutDir calls this only for files
        // above kInlineMax.
        return blocks.back();
    }

    static size_t tagSize(const Tag& t) { return 4 + t.Data.size(); }

    // Writes the folder's entries in the order of Children, without sorting. The caller has
    // already allocated firstPair, since the parent's entry has to name it.
    void layoutDir(const Node& dir, const std::uint32_t firstPair[2], bool isRoot) {
        const size_t first = metas.size();
        metas.push_back(MetaBlock{{firstPair[0], firstPair[1]}, {}, &dir});
        size_t used = 0;
        std::uint32_t id = 0;
        if (isRoot) {
            std::vector<std::uint8_t> sb(24);
            // Reader::Read checks the first three of these: version, block size and block count.
            const std::uint32_t fields[6] = {kDiskVersion, limits.BlockSize, blockCount, kNameMax, kFileMax, kAttrMax};
            for (int i = 0; i < 6; ++i) putLe32(sb.data() + 4 * i, fields[i]);
            metas.back().Tags.push_back(Tag{kTypeSuperblock, 0, {'l', 'i', 't', 't', 'l', 'e', 'f', 's'}});
            metas.back().Tags.push_back(Tag{kTypeInline, 0, sb});
            // The two superblock tags take 4 + 8 and 4 + 24 bytes.
            used = 12 + 28;
            // Id 0 belongs to the superblock, so the root's children start at 1 in this block.
            id = 1;
        }
        std::vector<std::pair<const Node*, std::uint32_t>> subdirs;  // with their first pair's first block
        for (const Node& child : dir.Children) {
            Tag name{child.IsDir ? kTypeDir : kTypeReg, 0, std::vector<std::uint8_t>(child.Name.begin(), child.Name.end())};
            Tag data{0, 0, {}};
            std::uint32_t pair[2] = {0, 0};
            if (child.IsDir) {
                // The two calls must stay adjacent: the recursion below rebuilds the pair as {a, a
                // + 1}.
                pair[0] = alloc();
                pair[1] = alloc();
                data = Tag{kTypeDirStruct, 0, pairBytes(pair)};
            } else if (child.Data.size() <= kInlineMax) {
                data = Tag{kTypeInline, 0, child.Data};
            } else {
                std::vector<std::uint8_t> ctzStruct(8);
                // The record is the head block followed by the byte length; the reader needs the
                // length to work out how many blocks to walk back.
                putLe32(ctzStruct.data(), writeCtz(child.Data));
                putLe32(ctzStruct.data() + 4, static_cast<std::uint32_t>(child.Data.size()));
                data = Tag{kTypeCtz, 0, ctzStruct};
            }
            const size_t size = tagSize(name) + tagSize(data);
            // Name and data of an entry must land in the same block, so they are measured
            // together. The largest entry takes 4 + 64 + 4 + 256 = 328 bytes, so a 1728-byte
            // budget holds at least five before a new pair starts.
            if (used + size > budget) {
                // The folder goes on in another pair, behind a hard tail.
                const std::uint32_t a = alloc(), b = alloc();
                metas.push_back(MetaBlock{{a, b}, {}, &dir});
                used = 0;
                // Ids count within one pair, so they restart here, and without a superblock they
                // start at 0.
                id = 0;
            }
            name.Id = data.Id = id++;
            metas.back().Tags.push_back(std::move(name));
            metas.back().Tags.push_back(std::move(data));
            used += size;
            if (child.IsDir) subdirs.push_back({&child, pair[0]});
        }
        (void)first;
        // Subfolders wait until this folder is complete. Descending inside the loop above would
        // put their blocks between this folder's own, and Build would then link its continuation
        // with a soft tail.
        for (const auto& [sub, a] : subdirs) {
            const std::uint32_t pair[2] = {a, a + 1};
            layoutDir(*sub, pair, false);
        }
    }

    void writeCommit(std::uint32_t blockNo, const std::vector<Tag>& tags) {
        std::uint8_t* p = block(blockNo);
        putLe32(p, 1);  // revision
        // The first commit's CRC starts with the revision; the reader does the same.
        std::uint32_t crc = crc32(0xFFFFFFFF, p, 4);
        std::uint32_t off = 4, ptag = 0xFFFFFFFF;
        for (const Tag& t : tags) {
            const std::uint32_t tag = makeTag(t.Type, t.Id, static_cast<std::uint32_t>(t.Data.size()));
            // Each tag is stored XORed with the one before it, and the first with all ones. The
            // superblock name tag 0x0FF00008 is therefore stored as 0xF00FFFF7.
            putBe32(p + off, tag ^ ptag);
            crc = crc32(crc, p + off, 4);
            std::copy(t.Data.begin(), t.Data.end(), p + off + 4);
            crc = crc32(crc, p + off + 4, t.Data.size());
            off += 4 + static_cast<std::uint32_t>(t.Data.size());
            ptag = tag;
        }
        // The CRC tag pads the commit to the next program unit; the word after
        // it is erased, so the next commit expects the valid bit clear.
        const std::uint32_t end = (off + 8 + limits.ProgSize - 1) / limits.ProgSize * limits.ProgSize;
        // The size takes in the CRC word and the padding. With off = 300 and 256-byte units, end
        // is 512 and the size is 208.
        const std::uint32_t tag = makeTag(kTypeCrc, kNoId, end - (off + 4));
        putBe32(p + off, tag ^ ptag);
        crc = crc32(crc, p + off, 4);
        // The CRC covers its own tag but not the padding after it, which stays FF.
        putLe32(p + off + 4, crc);
    }

    Limits limits;
    // The caller's vector, filled in place; it must outlive the Writer.
    std::vector<std::uint8_t>& image;
    // needed is both the number of the next free block and the count of blocks used so far.
    std::uint32_t blockCount = 0, needed = 0;
    size_t budget = 0;
    std::vector<MetaBlock> metas;
};

// ---- reading ----

struct Entry {
    std::uint32_t Type = 0;  // kTypeReg or kTypeDir, 0 while unnamed
    std::string Name;
    // Decides what Struct holds: the file's bytes for inline data, a block pair for a folder, or
    // head block and length for a CTZ file.
    std::uint32_t StructType = 0;
    std::vector<std::uint8_t> Struct;
};

// The state of one metadata pair after replaying its log. An entry's index is its tag id, so the
// order and any gaps matter.
struct Fetched {
    std::vector<Entry> Entries;
    bool HasTail = false, HardTail = false;
    std::uint32_t Tail[2] = {kNull, kNull};
};

// Walks the tree from the pair {0, 1}. It keeps a reference to the image, and its visited set
// spans the whole read, so use one Reader per Read.
class Reader {
public:
    Reader(const std::vector<std::uint8_t>& image, std::uint32_t blockSize)
        : image(image), blockSize(blockSize), blockCount(static_cast<std::uint32_t>(image.size() / blockSize)) {}

    bool Read(Node& root, std::string& error) {
        Fetched sb;
        if (blockSize < 128 || blockCount < 2 || !fetch(0, 1, sb, error)) {
            // fetch leaves its own reason; the size tests leave none and get this one. That works
            // only if error was empty on entry.
            if (error.empty()) error = "not a LittleFS image of " + std::to_string(blockSize) + "-byte blocks";
            return false;
        }
        if (sb.Entries.empty() || sb.Entries[0].Type != kTypeSuperblock || sb.Entries[0].Name != "littlefs" ||
            sb.Entries[0].StructType != kTypeInline || sb.Entries[0].Struct.size() < 24) {
            error = "no LittleFS superblock in blocks 0 and 1";
            return false;
        }
        const std::uint8_t* s = sb.Entries[0].Struct.data();
        // The upper half is the major version, so any minor version of 2 passes.
        if ((le32(s) >> 16) != 2) {
            error = "unsupported LittleFS version";
            return false;
        }
        // A file system smaller than the image is accepted, a larger one is not.
        if (le32(s + 4) != blockSize || le32(s + 8) > blockCount) {
            error = "the superblock's block size or count does not match the image";
            return false;
        }
        root = Node{};
        root.IsDir = true;
        // The root's entries share this pair with the superblock, so it is fetched again; readDir
        // skips the superblock by its type.
        return readDir(0, 1, root, 0, error);
    }

private:
    // Does no range check: callers compare the number with blockCount first.
    const std::uint8_t* block(std::uint32_t b) const { return image.data() + size_t(b) * blockSize; }

    // The newest valid commit state of a pair.
    bool fetch(std::uint32_t a, std::uint32_t b, Fetched& out, std::string& error) {
        if (a >= blockCount || b >= blockCount) {
            error = "a metadata pair lies outside the image";
            return false;
        }
        // Revisions are compared by signed difference so that they may wrap: 0 counts as newer
        // than 0xFFFFFFFF. In an image from Writer, the first block has revision 1 and the erased
        // one reads 0xFFFFFFFF; the difference is -2, so the first is tried first. The other block
        // remains the fallback.
        const std::uint32_t ra = le32(block(a)), rb = le32(block(b));
        const std::uint32_t order[2] = {static_cast<std::int32_t>(rb - ra) > 0 ? b : a,
                                        static_cast<std::int32_t>(rb - ra) > 0 ? a : b};
        for (std::uint32_t blk : order)
            if (fetchBlock(blk, out)) return true;
        error = "no valid commit in metadata pair {" + std::to_string(a) + ", " + std::to_string(b) + "}";
        return false;
    }

    bool fetchBlock(std::uint32_t blk, Fetched& out) {
        const std::uint8_t* p = block(blk);
        std::uint32_t crc = crc32(0xFFFFFFFF, p, 4);
        std::uint32_t off = 4, ptag = 0xFFFFFFFF;
        // Tags change working, which is copied to committed only when a CRC matches. A commit that
        // was cut short or damaged thus leaves the last good state in place.
        Fetched working, committed;
        bool any = false;
        while (off + 4 <= blockSize) {
            const std::uint32_t raw = be32(p + off);
            const std::uint32_t tag = raw ^ ptag;
            // Once the XOR is undone, a set top bit marks the end of the log.
            if (tag & 0x80000000u) break;
            const std::uint32_t type = (tag >> 20) & 0x7FF, id = (tag >> 10) & 0x3FF, size = tag & 0x3FF;
            const std::uint32_t dsize = size == 0x3FF ? 0 : size;
            // Must come before the CRC and apply calls, which read dsize bytes.
            if (off + 4 + dsize > blockSize) break;
            crc = crc32(crc, p + off, 4);
            const std::uint8_t* data = p + off + 4;
            if ((type & 0x700) == kTypeCrc) {
                if (dsize < 4 || le32(data) != crc) break;
                committed = working;
                any = true;
                // The low bit of the CRC type tells which top bit the next tag is expected to
                // have. Writer leaves it 0, so an erased word XORed with this tag has its top bit
                // set and ends the loop.
                ptag = tag ^ ((type & 1u) << 31);
                // Later commits do not include the revision in their CRC.
                crc = 0xFFFFFFFF;
                off += 4 + dsize;
                continue;
            }
            crc = crc32(crc, data, dsize);
            ptag = tag;
            off += 4 + dsize;
            apply(working, type, id, data, size == 0x3FF ? 0 : size);
        }
        if (any) out = std::move(committed);
        return any;
    }

    static void apply(Fetched& f, std::uint32_t type, std::uint32_t id, const std::uint8_t* data, std::uint32_t size) {
        if (type == kTypeSoftTail || type == kTypeHardTail) {
            // A tail too short for two block numbers is ignored, and an earlier one stays.
            // Otherwise the latest tail wins.
            if (size >= 8) {
                f.HasTail = true;
                f.HardTail = type == kTypeHardTail;
                f.Tail[0] = le32(data);
                f.Tail[1] = le32(data + 4);
            }
            return;
        }
        if (id == kNoId) return;
        if (type == kTypeCreate) {
            // Inserting moves the later entries up by one id. An id equal to the count appends; a
            // higher one is ignored.
            if (id <= f.Entries.size()) f.Entries.insert(f.Entries.begin() + id, Entry{});
            return;
        }
        if (type == kTypeDelete) {
            if (id < f.Entries.size()) f.Entries.erase(f.Entries.begin() + id);
            return;
        }
        const std::uint32_t kind = type & 0x700;
        // Other kinds, such as user attributes, are passed over.
        if (kind != 0x000 && kind != 0x200) return;
        // Lets a name or data tag create its entry without a create tag, as Writer's images need.
        // Gaps stay at Type 0 and are skipped by readDir. This must precede the reference below,
        // which a resize could invalidate.
        if (id >= f.Entries.size()) f.Entries.resize(id + 1);
        Entry& e = f.Entries[id];
        if (kind == 0x000) {
            e.Type = type;
            e.Name.assign(reinterpret_cast<const char*>(data), size);
        } else {
            e.StructType = type;
            e.Struct.assign(data, data + size);
        }
    }

    bool readFile(const Entry& e, Node& node, std::string& error) {
        if (e.StructType == kTypeInline) {
            node.Data = e.Struct;
            return true;
        }
        if (e.StructType != kTypeCtz || e.Struct.size() < 8) {
            error = "the file \"" + e.Name + "\" has no data record";
            return false;
        }
        std::uint32_t head = le32(e.Struct.data());
        const std::uint32_t size = le32(e.Struct.data() + 4);
        // Without this, size - 1 would wrap in the index calculation below.
        if (size == 0) return true;
        // Also bounds the memory reserved for a damaged size field.
        if (std::uint64_t(size) > std::uint64_t(blockCount) * blockSize) {
            error = "the file \"" + e.Name + "\" is larger than the image";
            return false;
        }
        // Walk back from the head along the first pointer of each block.
        std::vector<std::uint32_t> blocks;
        // The index of the block with the file's last byte, which is how many steps back lead to
        // block 0.
        std::uint32_t index = ctzIndex(size - 1);
        for (;;) {
            if (head >= blockCount || blocks.size() > blockCount) {
                error = "the file \"" + e.Name + "\" points outside the image";
                return false;
            }
            blocks.push_back(head);
            // Must stop before reading a pointer: block 0 has none, and its first bytes are file
            // data.
            if (index == 0) break;
            head = le32(block(head));
            --index;
        }
        std::reverse(blocks.begin(), blocks.end());
        node.Data.reserve(size);
        for (std::uint32_t n = 0; n < blocks.size() && node.Data.size() < size; ++n) {
            // The same header rule as in writeCtz; the two must stay in step.
            const std::uint32_t header = n == 0 ? 0 : 4 * std::uint32_t(ctz(n) + 1);
            const size_t take = std::min<size_t>(blockSize - header, size - node.Data.size());
            const std::uint8_t* p = block(blocks[n]) + header;
            node.Data.insert(node.Data.end(), p, p + take);
        }
        return true;
    }

    // Turns a byte offset into a block index without walking the list. Blocks lose about two
    // pointers each on average, hence blockSize - 8 as the first estimate, and the popcount term
    // corrects it. With 4096-byte blocks, offset 4095 gives (4095 - 8) / 4088 = 0 and offset 4096
    // gives 4088 / 4088 = 1.
    std::uint32_t ctzIndex(std::uint32_t off) const {
        const std::uint32_t b = blockSize - 8;
        std::uint32_t i = off / b;
        if (i == 0) return 0;
        return (off - 4 * (__builtin_popcount(i - 1) + 2)) / b;
    }

    bool readDir(std::uint32_t a, std::uint32_t b, Node& dir, int depth, std::string& error) {
        // Bounds the recursion, since the nesting comes from the image.
        if (depth > 64) {
            error = "folders nested too deep";
            return false;
        }
        for (bool first = true;; first = false) {
            // The smaller number stands for the pair, so {0, 1} and {1, 0} count as the same. This
            // ends loops both among tails and among folders.
            if (!visited.insert(std::min(a, b)).second) {
                error = "a metadata pair is reached twice";
                return false;
            }
            Fetched f;
            if (!fetch(a, b, f, error)) return false;
            for (const Entry& e : f.Entries) {
                if (e.Type != kTypeReg && e.Type != kTypeDir) continue;
                Node child;
                child.Name = e.Name;
                child.IsDir = e.Type == kTypeDir;
                if (child.IsDir) {
                    if (e.StructType != kTypeDirStruct || e.Struct.size() < 8) {
                        error = "the folder \"" + e.Name + "\" has no metadata pair";
                        return false;
                    }
                    if (!readDir(le32(e.Struct.data()), le32(e.Struct.data() + 4), child, depth + 1, error))
                        return false;
                } else if (!readFile(e, child, error)) {
                    return false;
                }
                dir.Children.push_back(std::move(child));
            }
            (void)first;
            // Only a hard tail continues this folder. A soft tail leads to another folder, which
            // is reached through its parent's entry instead.
            if (!f.HasTail || !f.HardTail) return true;
            a = f.Tail[0];
            b = f.Tail[1];
        }
    }

    const std::vector<std::uint8_t>& image;
    std::uint32_t blockSize, blockCount;
    std::set<std::uint32_t> visited;
};

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& data) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    data.clear();
    std::uint8_t buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            // Zero means end of file; a negative count is a real error, so a partial read is not
            // reported as success.
            return n == 0;
        }
        data.insert(data.end(), buf, buf + n);
    }
}

// path is used for system calls, while shown is relative to the top folder and appears only in
// messages.
bool readFolder(const std::string& path, const std::string& shown, Node& dir, std::string& error) {
    DIR* d = ::opendir(path.c_str());
    if (!d) {
        error = "cannot read folder: " + shown + ": " + std::strerror(errno);
        return false;
    }
    // Names are collected and the handle closed before descending, so deep trees do not hold one
    // open handle per level.
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
    // std::string compares as unsigned bytes with a prefix first ("a" before "a.txt"), which is
    // the order Node asks for, and it makes the result independent of readdir's order.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        const std::string full = path + "/" + n, show = shown.empty() ? n : shown + "/" + n;
        if (n.size() > kNameMax) {
            error = "name too long: " + show;
            return false;
        }
        struct stat st {};
        // stat follows symbolic links, so a link is packed as the file or folder it points to.
        if (::stat(full.c_str(), &st) != 0) {
            error = "cannot read: " + show + ": " + std::strerror(errno);
            return false;
        }
        Node child;
        child.Name = n;
        if (S_ISDIR(st.st_mode)) {
            child.IsDir = true;
            if (!readFolder(full, show, child, error)) return false;
        } else if (S_ISREG(st.st_mode)) {
            if (!readWholeFile(full, child.Data)) {
                error = "cannot read: " + show + ": " + std::strerror(errno);
                return false;
            }
            if (child.Data.size() > kFileMax) {
                error = "file too large: " + show;
                return false;
            }
        } else {
            continue;  // sockets, devices: nothing a board could use
        }
        dir.Children.push_back(std::move(child));
    }
    return true;
}

// Names the writer can store: 1 to kNameMax bytes, no "/" or NUL, not "." or "..".
bool validNames(const Node& dir, const std::string& prefix, std::string& bad) {
    // BuildImage takes any tree, not just one from ReadFolder, so names are checked again here.
    // The name limit also underlies the space calculation in Writer.
    for (const Node& c : dir.Children) {
        const std::string path = prefix.empty() ? c.Name : prefix + "/" + c.Name;
        if (c.Name.empty() || c.Name.size() > kNameMax || c.Name == "." || c.Name == ".." ||
            c.Name.find('/') != std::string::npos || c.Name.find('\0') != std::string::npos) {
            bad = path;
            return false;
        }
        if (c.IsDir && !validNames(c, path, bad)) return false;
    }
    return true;
}

bool writeTree(const Node& dir, const std::string& path, std::string& error) {
    // An existing folder is reused, and files in it that the tree does not name stay as they are.
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        error = "cannot create folder: " + path + ": " + std::strerror(errno);
        return false;
    }
    for (const Node& c : dir.Children) {
        // Names come from the image: never a path of their own.
        if (c.Name.empty() || c.Name == "." || c.Name == ".." || c.Name.find('/') != std::string::npos ||
            c.Name.find('\0') != std::string::npos) {
            error = "the image holds a name that is no file name";
            return false;
        }
        const std::string full = path + "/" + c.Name;
        if (c.IsDir) {
            if (!writeTree(c, full, error)) return false;
            continue;
        }
        // An existing file is emptied first, and O_NOFOLLOW makes the open fail if the name is
        // already a symbolic link.
        const int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            error = "cannot write: " + full + ": " + std::strerror(errno);
            return false;
        }
        size_t done = 0;
        // write may take only part of the data, so the loop goes on from done. An empty file skips
        // it and is still created.
        while (done < c.Data.size()) {
            const ssize_t n = ::write(fd, c.Data.data() + done, c.Data.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // The message is built before close, which may change errno.
                error = "cannot write: " + full + ": " + std::strerror(errno);
                ::close(fd);
                return false;
            }
            done += size_t(n);
        }
        ::close(fd);
    }
    return true;
}
}  // namespace

bool ReadFolder(const std::string& folder, Node& root, std::string& error) {
    root = Node{};
    root.IsDir = true;
    return readFolder(folder, "", root, error);
}

bool BuildImage(const Node& root, const Limits& limits, std::vector<std::uint8_t>& image, std::string& error) {
    // The AND is zero only for powers of two: 4096 & 4095 is 0, while 3000 & 2999 is not.
    if (limits.BlockSize < 1024 || (limits.BlockSize & (limits.BlockSize - 1)) || limits.ProgSize < 16 ||
        limits.ProgSize > limits.BlockSize / 4 || limits.BlockSize % limits.ProgSize) {
        error = "unsupported block or page size";
        return false;
    }
    // Every entry (a name of kNameMax bytes, inline data of kInlineMax) must fit a commit.
    if (limits.BlockSize / 2 < 64 + limits.ProgSize + 16 + kNameMax + kInlineMax) {
        // With 256-byte program units the need is 64 + 256 + 16 + 64 + 256 = 656 bytes, so a
        // 4096-byte block (half is 2048) passes and a 1024-byte one (half is 512) does not.
        error = "unsupported block or page size";
        return false;
    }
    std::string bad;
    if (!validNames(root, "", bad)) {
        error = "name too long: " + bad;
        return false;
    }
    if (limits.ImageSize % limits.BlockSize) {
        error = "the image size is not a multiple of the block size";
        return false;
    }
    // The Writer resizes and fills image right away, so after a false result it may hold a partial
    // image.
    Writer w(limits, image);
    return w.Build(root, error);
}

bool ReadImage(const std::vector<std::uint8_t>& image, std::uint32_t blockSize, Node& root, std::string& error) {
    // Read tells its own failures from fetch's by whether error is empty, so old text must go
    // first.
    error.clear();
    Reader r(image, blockSize);
    return r.Read(root, error);
}

bool WriteFolder(const Node& root, const std::string& folder, std::string& error) {
    return writeTree(root, folder, error);
}
}  // namespace littlefs
