/*
 * Reduces colours by median cut and maps pixels to the nearest colour that is left. Both factories
 * copy their colours into a per-thread buffer, let the cut choose the palette and then build the
 * search index, which must follow any change of the palette. Lookups of opaque colours go through
 * lists made per RGB cell on first use; others search the palette sorted by green. Those lists are
 * filled from const methods without a lock, so one quantizer serves one thread at a time.
 */
#include "assets/uPaletteUnifier.h"

#include <algorithm>
#include <array>

namespace {
struct TCount {
    QRgb colour;
    std::uint64_t count;
};

// Channel 0 red, 1 green, 2 blue, 3 alpha.
constexpr int kShift[4] = {16, 8, 0, 24};
inline int comp(QRgb c, int channel) { return int((c >> kShift[channel]) & 0xFF); }

// Fully transparent pixels may carry differing hidden RGB values; folding them into 0 keeps them
// from taking up several palette places.
QRgb normal(QRgb c) { return qAlpha(c) == 0 ? 0u : c; }

// Squared distance over all four channels; the root is left out because only comparisons are made.
std::int64_t distance(QRgb a, QRgb b) {
    const std::int64_t dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b),
                       da = qAlpha(a) - qAlpha(b);
    return dr * dr + dg * dg + db * db + da * da;
}

// The range stands for positions in the counted colours, so reordering colours within one box
// leaves the other boxes valid. The channel and range are set by measure().
struct TBox {
    std::size_t from, to;  // [from, to) of the counted colours
    int channel = 0, range = 0;
};

void measure(const std::vector<TCount>& counts, TBox& box) {
    int lo[4] = {255, 255, 255, 255}, hi[4] = {0, 0, 0, 0};
    for (std::size_t i = box.from; i < box.to; ++i)
        for (int c = 0; c < 4; ++c) {
            const int v = comp(counts[i].colour, c);
            lo[c] = std::min(lo[c], v);
            hi[c] = std::max(hi[c], v);
        }
    // Starting at -1 lets a spread of 0 still choose a channel. The strict comparison keeps the
    // earlier channel on a tie, red before green, blue and alpha.
    box.range = -1;
    for (int c = 0; c < 4; ++c)
        if (hi[c] - lo[c] > box.range) box.range = hi[c] - lo[c], box.channel = c;
}

// The box's own colour nearest to its weighted mean.
QRgb representative(const std::vector<TCount>& counts, const TBox& box) {
    // Red 0 counted three times and red 100 once have the mean 25, so red 0 is chosen. The result
    // is a colour of the source, never the mean itself. The box must not be empty.
    double sum[4] = {0, 0, 0, 0}, weight = 0;
    for (std::size_t i = box.from; i < box.to; ++i) {
        for (int c = 0; c < 4; ++c) sum[c] += double(comp(counts[i].colour, c)) * double(counts[i].count);
        weight += double(counts[i].count);
    }
    QRgb best = counts[box.from].colour;
    double bestD = -1;
    for (std::size_t i = box.from; i < box.to; ++i) {
        double d = 0;
        for (int c = 0; c < 4; ++c) {
            const double delta = comp(counts[i].colour, c) - sum[c] / weight;
            d += delta * delta;
        }
        if (bestD < 0 || d < bestD) bestD = d, best = counts[i].colour;
    }
    return best;
}

// Scratch space kept between calls: fresh large blocks cost a page fault per
// page, more than the cut itself.
std::vector<QRgb>& pixelScratch() {
    thread_local std::vector<QRgb> pixels;
    // Clearing keeps the capacity. The reference is to one buffer per thread, so its content lasts
    // only until the next call on that thread.
    pixels.clear();
    return pixels;
}

std::vector<QRgb> medianCut(std::vector<QRgb>& pixels, int maxColours) {
    // Sorting brings equal colours together, so one pass can count them. It reorders the caller's
    // vector.
    std::sort(pixels.begin(), pixels.end());
    thread_local std::vector<TCount> counts;
    counts.clear();
    for (QRgb p : pixels) {
        if (!counts.empty() && counts.back().colour == p) ++counts.back().count;
        else counts.push_back({p, 1});
    }
    std::vector<QRgb> out;
    if (counts.empty() || maxColours < 1) return out;
    // With few enough colours nothing is merged: the palette is exactly the source's colours.
    if (int(counts.size()) <= maxColours) {
        for (const TCount& c : counts) out.push_back(c.colour);
        return out;
    }
    std::vector<TBox> boxes{{0, counts.size()}};
    measure(counts, boxes[0]);
    while (int(boxes.size()) < maxColours) {
        // The box with the widest spread that still holds two colours.
        int pick = -1;
        for (int i = 0; i < int(boxes.size()); ++i)
            if (boxes[i].to - boxes[i].from > 1 && (pick < 0 || boxes[i].range > boxes[pick].range)) pick = i;
        if (pick < 0) break;
        // A copy, because the entry is overwritten by its left half below.
        TBox box = boxes[pick];
        const int ch = box.channel;
        // The middle colour of the box along its widest channel; a partial
        // order is enough to split there.
        const std::size_t cut = box.from + (box.to - box.from) / 2;
        std::nth_element(counts.begin() + std::ptrdiff_t(box.from), counts.begin() + std::ptrdiff_t(cut),
                         counts.begin() + std::ptrdiff_t(box.to),
                         [ch](const TCount& a, const TCount& b) { return comp(a.colour, ch) < comp(b.colour, ch); });
        TBox left{box.from, cut}, right{cut, box.to};
        // The halves are measured after the partial order, since only then are their colours
        // settled.
        measure(counts, left);
        measure(counts, right);
        boxes[pick] = left;
        boxes.push_back(right);
    }
    for (const TBox& b : boxes) out.push_back(representative(counts, b));
    return out;
}
}  // namespace

// The vector keeps the order of first arrival and the set answers the lookup; both must change
// together.
void TSharedPalette::Add(QRgb colour) {
    if (members.contains(colour)) return;
    members.insert(colour);
    colours.push_back(colour);
}

void TSharedPalette::Clear() {
    colours.clear();
    members.clear();
}

TColorQuantizer TColorQuantizer::FromImage(const QImage& image, int maxColours) {
    // A converted copy, so the caller's image stays as it is and each row can be read as QRgb.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    std::vector<QRgb>& pixels = pixelScratch();
    pixels.reserve(std::size_t(argb.width()) * std::size_t(argb.height()));
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) pixels.push_back(normal(row[x]));
    }
    TColorQuantizer q;
    q.palette = medianCut(pixels, maxColours);
    q.index();
    return q;
}

TColorQuantizer TColorQuantizer::FromColours(const std::vector<QRgb>& colours, int maxColours) {
    std::vector<QRgb>& pixels = pixelScratch();
    pixels.reserve(colours.size());
    // Each entry weighs one, so a colour listed twice weighs twice in the means.
    for (QRgb c : colours) pixels.push_back(normal(c));
    TColorQuantizer q;
    q.palette = medianCut(pixels, maxColours);
    q.index();
    return q;
}

void TColorQuantizer::index() {
    // The cells hold positions in the palette, so old lists would point at the wrong colours if
    // they outlived a new palette. There are 16 * 16 * 16 = 4096 cells.
    byGreen = palette;
    std::sort(byGreen.begin(), byGreen.end(), [](QRgb a, QRgb b) { return qGreen(a) < qGreen(b); });
    cells.assign(4096, {});
    cellMade.assign(4096, false);
}

const std::vector<std::uint16_t>& TColorQuantizer::candidates(int cell) const {
    std::vector<std::uint16_t>& list = cells[std::size_t(cell)];
    if (cellMade[std::size_t(cell)]) return list;
    cellMade[std::size_t(cell)] = true;
    // The cell number is the high four bits of red, green and blue in turn: cell 0x12A starts at
    // red 16, green 32, blue 160.
    const int lo[3] = {(cell >> 8) * 16, ((cell >> 4) & 15) * 16, (cell & 15) * 16};
    std::vector<std::int64_t> nearest(palette.size());
    std::int64_t bound = -1;
    for (std::size_t e = 0; e < palette.size(); ++e) {
        // For an opaque colour the alpha term is the same anywhere in the cell.
        const std::int64_t da = 255 - qAlpha(palette[e]);
        // These become the smallest and largest squared distance from the entry to the colours of
        // the cell. On a channel where the cell spans 32 to 47, a value of 100 adds 53 * 53 to
        // near and 68 * 68 to far.
        std::int64_t near = da * da, far = da * da;
        for (int c = 0; c < 3; ++c) {
            const int v = comp(palette[e], c), a = lo[c], b = lo[c] + 15;
            const std::int64_t in = v < a ? a - v : v > b ? v - b : 0;
            const std::int64_t out = std::max(std::abs(v - a), std::abs(v - b));
            near += in * in;
            far += out * out;
        }
        nearest[e] = near;
        // The smallest far is a distance that some entry keeps to for the whole cell.
        if (bound < 0 || far < bound) bound = far;
    }
    // An entry whose near exceeds the bound is beaten everywhere in the cell. The entry that set
    // the bound passes its own test, so a palette with colours never yields an empty list.
    for (std::size_t e = 0; e < palette.size(); ++e)
        if (nearest[e] <= bound) list.push_back(std::uint16_t(e));
    return list;
}

QRgb TColorQuantizer::Nearest(QRgb colour) const {
    if (byGreen.empty()) return colour;
    colour = normal(colour);
    // The cell lists assume alpha 255 and store 16-bit positions, so other alphas and larger
    // palettes take the green search.
    if (qAlpha(colour) != 255 || palette.size() > 65535) return nearestBySearch(colour);
    const std::vector<std::uint16_t>& list =
        candidates(int((qRed(colour) >> 4) << 8 | (qGreen(colour) >> 4) << 4 | (qBlue(colour) >> 4)));
    // Taking the front relies on candidates() returning at least one entry.
    QRgb best = palette[list.front()];
    std::int64_t bestD = distance(colour, best);
    for (std::uint16_t e : list) {
        const std::int64_t d = distance(colour, palette[e]);
        if (d < bestD) bestD = d, best = palette[e];
    }
    return best;
}

QRgb TColorQuantizer::nearestBySearch(QRgb colour) const {
    const int g = qGreen(colour);
    // Walk out from the first entry of the same green both ways; a side stops
    // once its green alone is farther than the best match.
    std::size_t hi = std::size_t(std::lower_bound(byGreen.begin(), byGreen.end(), colour,
                                                  [](QRgb a, QRgb b) { return qGreen(a) < qGreen(b); }) -
                                 byGreen.begin());
    // The entries from hi upwards and those below lo are still to be tried. The palette must hold
    // a colour, as Nearest() ensures.
    std::size_t lo = hi;
    QRgb best = byGreen[hi < byGreen.size() ? hi : hi - 1];
    std::int64_t bestD = distance(colour, best);
    while (bestD > 0 && (lo > 0 || hi < byGreen.size())) {
        bool moved = false;
        if (hi < byGreen.size()) {
            const std::int64_t dg = qGreen(byGreen[hi]) - g;
            // Green alone is a lower bound of the distance: with bestD 50, a green 8 away gives 64
            // and closes that side, since the greens beyond it lie at least as far.
            if (dg * dg < bestD) {
                const std::int64_t d = distance(colour, byGreen[hi]);
                if (d < bestD) bestD = d, best = byGreen[hi];
                ++hi;
                moved = true;
            } else {
                hi = byGreen.size();
            }
        }
        if (lo > 0) {
            const std::int64_t dg = g - qGreen(byGreen[lo - 1]);
            if (dg * dg < bestD) {
                const std::int64_t d = distance(colour, byGreen[lo - 1]);
                if (d < bestD) bestD = d, best = byGreen[lo - 1];
                --lo;
                moved = true;
            } else {
                lo = 0;
            }
        }
        if (!moved) break;
    }
    return best;
}

void TColorQuantizer::MapInPlace(QImage& image) const {
    // The conversion comes before the test for an empty palette, so the image is ARGB32 on return
    // in that case too.
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (palette.empty()) return;
    // Neighbouring pixels repeat: a small cache of recent answers.
    constexpr std::size_t kSlots = 4096;
    std::array<QRgb, kSlots> keys{}, values{};
    // A key of 0 is also a real colour, transparent black, so an unused slot needs its own mark.
    std::array<bool, kSlots> used{};
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = row[x];
            // The product wraps to 32 bits and the shift leaves its top 12, which give a slot from
            // 0 to 4095. Two colours sharing a slot replace each other and cost another search,
            // not a wrong answer.
            const std::size_t slot = (c * 2654435761u) >> 20 & (kSlots - 1);
            if (!used[slot] || keys[slot] != c) {
                used[slot] = true;
                keys[slot] = c;
                values[slot] = Nearest(c);
            }
            row[x] = values[slot];
        }
    }
}
