/*
 * Reduces images to a limited set of colours. FromImage and FromColours merge the fully
 * transparent colours, let medianCut choose the palette and index it by green; MapInPlace then
 * swaps each pixel for the answer of Nearest. Nearest searches only the green-sorted copy, so
 * index has to run after every change of the palette. TSharedPalette stands apart and collects
 * distinct colours in the order they first arrive.
 */
#include "shell/uPaletteUnifier.h"

#include <algorithm>
#include <array>

namespace {
// One distinct colour and the number of pixels that carry it, its weight in cuts and means.
struct TCount {
    QRgb colour;
    std::uint64_t count;
};

int comp(QRgb c, int channel) {
    switch (channel) {
    case 0: return qRed(c);
    case 1: return qGreen(c);
    case 2: return qBlue(c);
    default: return qAlpha(c);
    }
}

// Fully transparent pixels can still hold different red, green and blue values. Making them all 0
// keeps them from taking several palette entries: 0x00FF0000 becomes 0.
QRgb normal(QRgb c) { return qAlpha(c) == 0 ? 0u : c; }

// Squared, as only comparisons need it, with alpha weighing as much as a colour channel. The
// largest value is 4 * 255 * 255 = 260100.
std::int64_t distance(QRgb a, QRgb b) {
    const std::int64_t dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b),
                       da = qAlpha(a) - qAlpha(b);
    return dr * dr + dg * dg + db * db + da * da;
}

// channel and range mean something only after measure has run on the box.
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
    // Starting below 0 lets a box with no spread still get channel 0; on a tie the earlier channel
    // wins.
    box.range = -1;
    for (int c = 0; c < 4; ++c)
        if (hi[c] - lo[c] > box.range) box.range = hi[c] - lo[c], box.channel = c;
}

// The box's own colour nearest to its weighted mean.
QRgb representative(const std::vector<TCount>& counts, const TBox& box) {
    // Picks an existing colour, so no new one is invented. In one channel, value 10 with count 3
    // and value 50 with count 1 have the mean 80 / 4 = 20; the squared distances are 100 and 900,
    // so 10 is taken. The box must not be empty.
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

std::vector<QRgb> medianCut(std::vector<QRgb> pixels, int maxColours) {
    // Sorting puts equal pixels side by side, so one pass can count them.
    std::sort(pixels.begin(), pixels.end());
    std::vector<TCount> counts;
    for (QRgb p : pixels) {
        if (!counts.empty() && counts.back().colour == p) ++counts.back().count;
        else counts.push_back({p, 1});
    }
    std::vector<QRgb> out;
    // An empty palette makes Nearest return its input and MapInPlace keep the colours.
    if (counts.empty() || maxColours < 1) return out;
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
        TBox box = boxes[pick];
        const int ch = box.channel;
        // Reorders only this box's own stretch, so the bounds of the other boxes stay valid.
        std::sort(counts.begin() + std::ptrdiff_t(box.from), counts.begin() + std::ptrdiff_t(box.to),
                  [ch](const TCount& a, const TCount& b) { return comp(a.colour, ch) < comp(b.colour, ch); });
        std::uint64_t total = 0, half = 0;
        for (std::size_t i = box.from; i < box.to; ++i) total += counts[i].count;
        std::size_t cut = box.from + 1;
        // Cuts where half of the pixels, not of the colours, is reached. Counts 5, 1, 1, 1 total
        // 8, and 5 * 2 >= 8 cuts after the first. Stopping before the last colour keeps the right
        // box from being empty: counts 1, 1, 6 cut after the second.
        for (std::size_t i = box.from; i < box.to - 1; ++i) {
            half += counts[i].count;
            cut = i + 1;
            if (half * 2 >= total) break;
        }
        TBox left{box.from, cut}, right{cut, box.to};
        measure(counts, left);
        measure(counts, right);
        boxes[pick] = left;
        boxes.push_back(right);
    }
    for (const TBox& b : boxes) out.push_back(representative(counts, b));
    return out;
}
}  // namespace

void TSharedPalette::Add(QRgb colour) {
    // The set answers the lookup; the vector keeps the order.
    if (members.contains(colour)) return;
    members.insert(colour);
    colours.push_back(colour);
}

void TSharedPalette::Clear() {
    colours.clear();
    members.clear();
}

TColorQuantizer TColorQuantizer::FromImage(const QImage& image, int maxColours) {
    // Gives 32-bit pixels without premultiplied alpha, which the cast to QRgb below relies on.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    std::vector<QRgb> pixels;
    pixels.reserve(std::size_t(argb.width()) * std::size_t(argb.height()));
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) pixels.push_back(normal(row[x]));
    }
    TColorQuantizer q;
    q.palette = medianCut(std::move(pixels), maxColours);
    q.index();
    return q;
}

// Repeated colours count as weight, just as repeated pixels do.
TColorQuantizer TColorQuantizer::FromColours(const std::vector<QRgb>& colours, int maxColours) {
    std::vector<QRgb> pixels;
    pixels.reserve(colours.size());
    for (QRgb c : colours) pixels.push_back(normal(c));
    TColorQuantizer q;
    q.palette = medianCut(std::move(pixels), maxColours);
    q.index();
    return q;
}

void TColorQuantizer::index() {
    byGreen = palette;
    std::sort(byGreen.begin(), byGreen.end(), [](QRgb a, QRgb b) { return qGreen(a) < qGreen(b); });
}

QRgb TColorQuantizer::Nearest(QRgb colour) const {
    if (byGreen.empty()) return colour;
    colour = normal(colour);
    const int g = qGreen(colour);
    // Walk out from the first entry of the same green both ways; a side stops
    // once its green alone is farther than the best match.
    std::size_t hi = std::size_t(std::lower_bound(byGreen.begin(), byGreen.end(), colour,
                                                  [](QRgb a, QRgb b) { return qGreen(a) < qGreen(b); }) -
                                 byGreen.begin());
    // Entries in [lo, hi) have been looked at: hi is the next one upwards, lo - 1 the next one
    // downwards.
    std::size_t lo = hi;
    // When all greens are smaller, hi is past the end and the last entry is the starting guess.
    QRgb best = byGreen[hi < byGreen.size() ? hi : hi - 1];
    std::int64_t bestD = distance(colour, best);
    while (bestD > 0 && (lo > 0 || hi < byGreen.size())) {
        bool moved = false;
        if (hi < byGreen.size()) {
            const std::int64_t dg = qGreen(byGreen[hi]) - g;
            // The green difference squared can't exceed the full distance. With a best of 25, an
            // entry 5 away in green can't improve on it, nor can those beyond, so the side is
            // closed.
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
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (palette.empty()) return;
    // Neighbouring pixels repeat: a small cache of recent answers.
    constexpr std::size_t kSlots = 4096;
    std::array<QRgb, kSlots> keys{}, values{};
    // Needed because 0 is a real colour, so a zero key can't mark a free slot.
    std::array<bool, kSlots> used{};
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = row[x];
            // The product wraps at 32 bits and the shift keeps its top 12, giving 0 to 4095.
            // Colours sharing a slot replace each other, and the key comparison below prevents a
            // wrong answer.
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
