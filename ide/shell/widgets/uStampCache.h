// Small smoothed looks drawn again and again (a list cell's dots, rings of
// one size and colour, state pills, labels): each is drawn antialiased once
// into a picture with alpha and from then on only copied. At most limit are
// kept; when full, the cache starts again.
#pragma once

#include <QImage>
#include <QPainter>
#include <QSize>
#include <cstddef>
#include <map>
#include <type_traits>
#include <utility>

template <class TKey>
class TStampCache {
public:
    explicit TStampCache(std::size_t limit = 256) : limit(limit) {}

    // The stamp of key. The first time, a transparent picture of size (a
    // QSize, or a callable giving one, so a size that costs a measurement is
    // only taken then) is made and draw(QPainter&) paints it, antialiased.
    // The reference holds until the next Get.
    template <class TSize, class TDraw>
    const QImage& Get(const TKey& key, TSize&& size, TDraw&& draw) {
        auto it = stamps.find(key);
        if (it != stamps.end()) return it->second;
        if (stamps.size() >= limit) stamps.clear();
        QSize side;
        if constexpr (std::is_invocable_v<TSize&>)
            side = size();
        else
            side = size;
        QImage image(side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter q(&image);
            q.setRenderHint(QPainter::Antialiasing, true);
            draw(q);
        }
        return stamps.emplace(key, std::move(image)).first->second;
    }

private:
    std::map<TKey, QImage> stamps;
    std::size_t limit;
};
