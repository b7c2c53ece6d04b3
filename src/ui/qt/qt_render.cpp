/*
 * Draws the user interface with QPainter and keeps caches so that repeated repaints stay cheap.
 * ImageCache is one instance shared by every caller. It decodes bitmap files, renders SVG files at
 * a scale or an exact size, and applies colour-key masks. QtRenderEngine draws only between Begin
 * and End, through the painter it was given. DrawImage resolves the file, fetches the cached
 * picture, scales the destination and source rectangles, and then hands off to a plain, tiled,
 * nine-patch or exact-size SVG draw. Tinted pictures, pictures over an opaque colour and text
 * layouts are kept in bounded lists that KeepBounded refills in turn once they are full.
 */
#include "ui/qt/qt_render.h"

#include <QFontMetrics>
#include <QPainterPath>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace ui::qt {

namespace {

// QColor::fromRgba reads the value as 0xAARRGGBB, which is the layout every colour argument here
// uses.
QColor ToColor(uint32_t argb) {
    return QColor::fromRgba(argb);
}

// UiRect right and bottom are exclusive, so Width and Height give the QRect size directly.
QRect ToQRect(const UiRect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

QString FromUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

bool IsSvg(const QString& path) {
    return path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
}

// SVG renderers by file; they draw vector pictures straight into a target.
QSvgRenderer* SvgRenderer(const QString& path) {
    // The map outlives every window and is not emptied by ImageCache::Clear. A file that fails to
    // parse is stored as a null renderer, so it is not parsed again and callers get nullptr.
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    auto it = renderers.find(path);
    if (it == renderers.end()) {
        auto r = std::make_shared<QSvgRenderer>(path);
        if (!r->isValid())
            r.reset();
        it = renderers.insert(path, r);
    }
    return it->get();
}

// Colour keying turns every pixel whose RGB equals the mask's RGB fully transparent; alpha is
// ignored on both sides. For example, mask 0xFFFF00FF gives key 0xFF00FF, so a pixel 0x80FF00FF is
// cleared to 0.
void ApplyMask(QImage& img, uint32_t mask) {
    const QRgb key = mask & 0x00FFFFFFu;
    // Pixels are compared in non-premultiplied form: premultiplied channels are scaled by alpha
    // and would no longer equal the key.
    img = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if ((line[x] & 0x00FFFFFFu) == key)
                line[x] = 0;
        }
    }
}

// Smooth scaling turns Qt's fast blit into a filtered fill (spread over pool
// threads for tall pictures) even where nothing scales: it is on only for a
// part drawn at another size.
void DrawScaled(QPainter& painter, const QRect& dst, const QImage& img, const QRect& src) {
    // The hint is switched off afterwards rather than saved and restored, so callers are expected
    // to leave it off between draws.
    const bool scaled = dst.size() != src.size();
    if (scaled)
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(dst, img, src);
    if (scaled)
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

// Keeps an entry in a list at most `most` long: once it is full, each new
// entry replaces the one after the last replaced, in turn. The entry is moved
// in; its type comes from the list alone.
template <typename T>
T& KeepBounded(std::vector<T>& list, size_t& next, size_t most, std::type_identity_t<T>&& entry) {
    // Example with most 4: the first four entries are appended. The fifth replaces list[0] and
    // next becomes 1; the sixth replaces list[1]. The returned reference is into the vector and
    // stays valid only until the list changes again.
    if (list.size() < most) {
        list.push_back(std::move(entry));
        return list.back();
    }
    T& slot = list[next];
    next = (next + 1) % most;
    slot = std::move(entry);
    return slot;
}

}  // namespace

// Function-local static: one cache for the whole process, created on first use.
ImageCache& ImageCache::Instance() {
    static ImageCache cache;
    return cache;
}

// An empty size is cached as well, so an unreadable file keeps reporting an empty size until
// Clear.
QSize ImageCache::NaturalSize(const QString& path) {
    auto it = m_sizes.find(path);
    if (it != m_sizes.end())
        return *it;
    QSize size;
    if (IsSvg(path)) {
        if (QSvgRenderer* r = SvgRenderer(path))
            size = r->defaultSize();
    } else {
        // A bitmap's size comes from decoding it, which also puts the decoded picture in the image
        // cache.
        size = Get(path).size();
    }
    m_sizes.insert(path, size);
    return size;
}

const QImage& ImageCache::Get(const QString& path, int svgScale, uint32_t mask) {
    const bool svg = IsSvg(path);
    // Bitmaps ignore svgScale (the key uses 100), so every scale shares one entry. The size field
    // stays empty here, which keeps these keys apart from GetSvgAt's keys.
    const Key key{path, svg ? svgScale : 100, mask, {}};
    auto it = m_images.find(key);
    if (it != m_images.end())
        return *it;
    QImage img;
    if (svg) {
        if (QSvgRenderer* r = SvgRenderer(path)) {
            const QSize natural = r->defaultSize();
            // Example: a 24x24 SVG at svgScale 150 renders at 36x36. The one-pixel minimum keeps
            // tiny scales from producing an empty image.
            const QSize size(std::max(1, natural.width() * svgScale / 100),
                             std::max(1, natural.height() * svgScale / 100));
            img = QImage(size, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            QPainter p(&img);
            r->render(&p);
        }
    } else {
        img.load(path);
        // Decoded bitmaps are stored premultiplied, the format QPainter blends fastest.
        if (!img.isNull())
            img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    if (!img.isNull() && mask != 0) {
        // ApplyMask leaves the picture non-premultiplied, so it is converted back for drawing.
        ApplyMask(img, mask);
        img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    if (img.isNull())
        return m_null;  // not cached: the file may appear later
    return *m_images.insert(key, img);
}

const QImage& ImageCache::GetSvgAt(const QString& path, QSize size) {
    // Scale 0 with a non-empty size marks an exact-size render, so these keys never collide with
    // Get's keys.
    const Key key{path, 0, 0, size};
    auto it = m_images.find(key);
    if (it != m_images.end())
        return *it;
    QSvgRenderer* r = SvgRenderer(path);
    // An empty size or unreadable file returns the shared null image and is not cached.
    if (r == nullptr || size.isEmpty())
        return m_null;
    // Sizes come and go (a window resized by hand): keep the cache bounded.
    if (m_images.size() > 512)
        m_images.clear();
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The painter is scoped so it finishes before the image is copied into the hash.
        QPainter p(&img);
        r->render(&p);
    }
    return *m_images.insert(key, img);
}

void ImageCache::Clear() {
    // Only decoded pictures and sizes are dropped; the parsed SVG renderers stay.
    m_images.clear();
    m_sizes.clear();
}

// A name found in the resource index takes precedence over the literal file. A relative result is
// then prefixed with the current resource folder; a path starting with '/' is kept as it stands.
QString ResolveImagePath(const std::string& file) {
    std::string path = file;
    const std::string named = CResourceManager::GetInstance()->GetImagePath(file);
    if (!named.empty())
        path = named;
    path = NormalizePath(path);
    if (!path.empty() && path.front() != '/')
        path = CPaintManagerUI::GetResourcePath() + path;
    return QString::fromStdString(path);
}

// The pixel size is font.size times scale over 100, at least 1: for example 12 at scale 150 gives
// 18. A scale of zero or less counts as 100.
QFont MakeFont(const FontInfo& font, int scale) {
    QFont f(font.face.empty() ? QStringLiteral("Sans") : QString::fromStdString(font.face));
    f.setPixelSize(std::max(1, font.size * (scale > 0 ? scale : 100) / 100));
    f.setBold(font.bold);
    f.setUnderline(font.underline);
    f.setItalic(font.italic);
    f.setHintingPreference(QFont::PreferVerticalHinting);
    return f;
}

const QString& QtRenderEngine::ResolvedPath(const std::string& file) {
    // When the skin folder changes, every resolved path may point elsewhere, so the whole map is
    // dropped.
    if (m_resourcePath != CPaintManagerUI::GetResourcePath()) {
        m_resourcePath = CPaintManagerUI::GetResourcePath();
        m_paths.clear();
    }
    auto it = m_paths.find(file);
    if (it == m_paths.end())
        it = m_paths.emplace(file, ResolveImagePath(file)).first;
    // Elements of an unordered_map keep their address when others are inserted, so the returned
    // reference stays valid until the map is cleared.
    return it->second;
}

const QFont& QtRenderEngine::Font(const FontInfo& font, int scale) {
    // Linear search is enough for at most 64 entries. The returned reference lives only until a
    // later call adds a font, which may clear or regrow the vector.
    for (const CachedFont& f : m_fonts) {
        if (f.scale == scale && f.info == font)
            return f.font;
    }
    if (m_fonts.size() >= 64)
        m_fonts.clear();
    m_fonts.push_back({font, scale, MakeFont(font, scale)});
    return m_fonts.back().font;
}

void QtRenderEngine::Begin(QPainter& painter, int scale) {
    m_painter = &painter;
    // Clip depth counts only the saves made by PushClip in this session; End uses it to undo them.
    m_clipDepth = 0;
    SetScale(scale);
}

void QtRenderEngine::End() {
    // Clips left pushed by the tree are popped here, so the painter's save and restore calls stay
    // balanced.
    while (m_clipDepth > 0)
        PopClip();
    m_painter = nullptr;
}

void QtRenderEngine::PushClip(const UiRect& rect) {
    if (m_painter == nullptr)
        return;
    m_painter->save();
    // The first clip replaces any existing clip; each later push intersects with the one in force.
    // The save above lets PopClip return to the outer clip exactly.
    m_painter->setClipRect(ToQRect(rect),
                           m_painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    ++m_clipDepth;
}

void QtRenderEngine::PopClip() {
    if (m_painter == nullptr || m_clipDepth == 0)
        return;
    m_painter->restore();
    --m_clipDepth;
}

void QtRenderEngine::FillRect(const UiRect& rect, uint32_t argb) {
    if (m_painter == nullptr || rect.IsEmpty())
        return;
    m_painter->fillRect(ToQRect(rect), ToColor(argb));
}

void QtRenderEngine::FillRoundRect(const UiRect& rect, uint32_t argb, int round) {
    if (m_painter == nullptr || rect.IsEmpty())
        return;
    m_painter->save();
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->setPen(Qt::NoPen);
    m_painter->setBrush(ToColor(argb));
    // round is treated as a diameter: round 8 gives corner radii of 4.
    m_painter->drawRoundedRect(QRectF(ToQRect(rect)), round / 2.0, round / 2.0);
    m_painter->restore();
}

void QtRenderEngine::DrawBorder(const UiRect& rect, int width, uint32_t argb, int round) {
    if (m_painter == nullptr || rect.IsEmpty() || width <= 0)
        return;
    QPen pen(ToColor(argb));
    pen.setWidth(width);
    pen.setJoinStyle(Qt::MiterJoin);
    m_painter->save();
    m_painter->setPen(pen);
    m_painter->setBrush(Qt::NoBrush);
    // The pen is centred on the path: inset by half a pen so it stays inside.
    const qreal half = width / 2.0;
    // Example: width 3 on a rect from 0 to 100 strokes the path at 1.5 to 98.5, so the ink covers
    // exactly 0 to 100.
    const QRectF r = QRectF(ToQRect(rect)).adjusted(half, half, -half, -half);
    if (round > 0) {
        m_painter->setRenderHint(QPainter::Antialiasing, true);
        m_painter->drawRoundedRect(r, round / 2.0, round / 2.0);
    } else {
        m_painter->drawRect(r);
    }
    m_painter->restore();
}

void QtRenderEngine::DrawLine(UiPoint from, UiPoint to, int width, uint32_t argb) {
    if (m_painter == nullptr)
        return;
    QPen pen(ToColor(argb));
    // A width of zero or less is drawn as a one-pixel line.
    pen.setWidth(std::max(1, width));
    m_painter->save();
    m_painter->setPen(pen);
    m_painter->drawLine(from.x, from.y, to.x, to.y);
    m_painter->restore();
}

void QtRenderEngine::FillGradient(const UiRect& rect, uint32_t from, uint32_t to, bool horizontal) {
    if (m_painter == nullptr || rect.IsEmpty())
        return;
    // The gradient runs from the left edge to the right edge when horizontal, otherwise from top
    // to bottom.
    QLinearGradient g(rect.left, rect.top, horizontal ? rect.right : rect.left,
                      horizontal ? rect.top : rect.bottom);
    g.setColorAt(0, ToColor(from));
    g.setColorAt(1, ToColor(to));
    m_painter->fillRect(ToQRect(rect), g);
}

// Draws through m_painter without checking it; DrawImage calls this only after confirming a
// painter, or with m_painter pointed at a temporary one.
void QtRenderEngine::DrawPart(const QImage& img, const QRect& dst, const QRect& src, bool xTiled,
                              bool yTiled) {
    if (dst.isEmpty() || src.isEmpty())
        return;
    if (!xTiled && !yTiled) {
        DrawScaled(*m_painter, dst, img, src);
        return;
    }
    // A tiled axis repeats the part at its own size; the other axis stretches.
    const int tileW = xTiled ? src.width() : dst.width();
    const int tileH = yTiled ? src.height() : dst.height();
    m_painter->save();
    m_painter->setClipRect(dst, Qt::IntersectClip);
    // Example: dst 100 wide with a 30-wide tiled source draws at x offsets 0, 30, 60 and 90. The
    // clip set above cuts the last tile at 100.
    for (int y = dst.top(); y < dst.top() + dst.height(); y += tileH) {
        for (int x = dst.left(); x < dst.left() + dst.width(); x += tileW)
            DrawScaled(*m_painter, QRect(x, y, tileW, tileH), img, src);
    }
    m_painter->restore();
}

void QtRenderEngine::DrawNinePatch(const QImage& img, const QRect& dst, const QRect& src,
                                   const UiRect& corner, int svgScale, bool hole) {
    // Source borders are in picture pixels (scaled like the picture for SVG);
    // destination borders follow the window's DPI.
    auto s = [&](int v) { return v * svgScale / 100; };
    // Example: corner left and right 10 at m_scale 150 give dl and dr of 15 each. The source
    // borders stay at 10 for a bitmap and follow svgScale for an SVG.
    auto d = [&](int v) { return v * m_scale / 100; };
    int sl = s(corner.left);
    int st = s(corner.top);
    int sr = s(corner.right);
    int sb = s(corner.bottom);
    int dl = d(corner.left);
    int dt = d(corner.top);
    int dr = d(corner.right);
    int db = d(corner.bottom);
    // Borders wider than the target shrink together.
    if (dl + dr > dst.width() && dl + dr > 0) {
        const int w = dst.width();
        dl = dl * w / (dl + dr);
        dr = w - dl;
    }
    if (dt + db > dst.height() && dt + db > 0) {
        const int h = dst.height();
        dt = dt * h / (dt + db);
        db = h - dt;
    }
    // The right border is clamped to what the left leaves, so the source cells never overlap or
    // run past the part.
    sl = std::min(sl, src.width());
    sr = std::min(sr, src.width() - sl);
    st = std::min(st, src.height());
    sb = std::min(sb, src.height() - st);
    // Four edges per axis bound the three columns or rows: the outer edge, two inner edges and the
    // far edge. Cell i lies between edges i and i+1.
    const int sx[4] = {src.left(), src.left() + sl, src.left() + src.width() - sr,
                       src.left() + src.width()};
    const int sy[4] = {src.top(), src.top() + st, src.top() + src.height() - sb,
                       src.top() + src.height()};
    const int dx[4] = {dst.left(), dst.left() + dl, dst.left() + dst.width() - dr,
                       dst.left() + dst.width()};
    const int dy[4] = {dst.top(), dst.top() + dt, dst.top() + dst.height() - db,
                       dst.top() + dst.height()};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // With hole set, the centre cell is skipped and only the frame is drawn.
            if (hole && row == 1 && col == 1)
                continue;
            const QRect sp(sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]);
            const QRect dp(dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]);
            if (!sp.isEmpty() && !dp.isEmpty())
                DrawScaled(*m_painter, dp, img, sp);
        }
    }
}

bool QtRenderEngine::DrawImage(const UiRect& rect, const ImageDescription& image, uint32_t tint,
                               uint8_t alpha) {
    // Returns false only when there is no description or the picture cannot be loaded. Everything
    // drawn or skipped after that returns true, which lets callers tell a missing file from an
    // invisible one.
    if (image.IsEmpty())
        return false;
    const QString& path = ResolvedPath(image.file);
    const bool svg = IsSvg(path);
    const bool nine = image.corner != UiRect{};
    // Only a whole SVG, untiled and without nine-patch corners, is rendered straight at the target
    // size. Every other SVG goes through the cached raster at m_scale.
    const bool simpleSvg = svg && image.source.IsEmpty() && !nine && !image.xTiled && !image.yTiled;
    QSvgRenderer* vector = simpleSvg ? SvgRenderer(path) : nullptr;
    const QImage* img = nullptr;
    if (vector == nullptr) {
        img = &ImageCache::Instance().Get(path, svg ? m_scale : 100, image.mask);
        if (img->isNull())
            return false;
    }
    // Without a painter the call only checks that the picture loads.
    if (m_painter == nullptr)
        return true;

    QRect dst = ToQRect(rect);
    if (!image.dest.IsEmpty()) {
        const UiRect& d = image.dest;
        // The dest offsets and size are in unscaled units: dest left 4 at m_scale 150 lands 6
        // pixels into rect.
        dst = QRect(rect.left + d.left * m_scale / 100, rect.top + d.top * m_scale / 100,
                    d.Width() * m_scale / 100, d.Height() * m_scale / 100);
    }
    if (dst.isEmpty())
        return true;
    QRect src;
    if (img != nullptr) {
        // The raster of an SVG is m_scale percent of its natural size, so the source part is
        // scaled by the same factor. It is then clipped to the picture.
        const int s = svg ? m_scale : 100;
        src = image.source.IsEmpty()
                  ? img->rect()
                  : QRect(image.source.left * s / 100, image.source.top * s / 100,
                          image.source.Width() * s / 100, image.source.Height() * s / 100)
                        .intersected(img->rect());
        if (src.isEmpty())
            return true;
    }
    // Example: fade 255 and alpha 128 give an opacity of about 0.502. Either value at 0 skips the
    // draw.
    const qreal opacity = (image.fade / 255.0) * (alpha / 255.0);
    if (opacity <= 0.0)
        return true;

    // The lambda swaps m_painter so DrawNinePatch and DrawPart, which always draw through
    // m_painter, can draw into a temporary image. It restores the painter when done.
    auto paint = [&](QPainter& p, const QRect& target) {
        QPainter* saved = m_painter;
        m_painter = &p;
        if (vector != nullptr) {
            const QImage& sized = ImageCache::Instance().GetSvgAt(path, target.size());
            p.drawImage(target.topLeft(), sized);
        } else if (nine) {
            DrawNinePatch(*img, target, src, image.corner, svg ? m_scale : 100, image.hole);
        } else {
            DrawPart(*img, target, src, image.xTiled, image.yTiled);
        }
        m_painter = saved;
    };

    // Only a faded picture changes the painter's opacity (a saved state per
    // picture costs more than the blit of a small one).
    const qreal opacityBefore = m_painter->opacity();
    // A tinted draw does not use the painter's opacity; its opacity is built into the tinted
    // pixels instead.
    const bool faded = tint == 0 && opacity < 1.0;
    if (faded)
        m_painter->setOpacity(opacityBefore * opacity);
    if (tint == 0) {
        paint(*m_painter, dst);
    } else {
        // Tinting: the picture's coverage in the tint's colour.
        const QSize size = dst.size();
        TintMask* mask = nullptr;
        // A coverage mask is reused only when every input that shapes its pixels matches: file,
        // part, corners, hole, tiling, colour key, scale and size.
        for (TintMask& m : m_tintMasks) {
            if (m.size == size && m.scale == m_scale && m.source == src &&
                m.corner == image.corner && m.hole == image.hole && m.xTiled == image.xTiled &&
                m.yTiled == image.yTiled && m.colourKey == image.mask && m.path == path) {
                mask = &m;
                break;
            }
        }
        if (mask == nullptr) {
            QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
            drawn.fill(Qt::transparent);
            {
                QPainter p(&drawn);
                // The picture is drawn once at the origin of an offscreen image. Only its alpha is
                // kept, as Format_Alpha8 coverage.
                paint(p, QRect(QPoint(0, 0), size));
            }
            TintMask made{path,         src,
                          image.corner, image.hole,
                          image.xTiled, image.yTiled,
                          image.mask,   m_scale,
                          size,         drawn.convertToFormat(QImage::Format_Alpha8)};
            mask = &KeepBounded(m_tintMasks, m_nextTintMask, kTintMasks, std::move(made));
        }
        // Keys of one size often share a colour and an alpha (a column of a
        // wave, a breathing keyboard): the recent ones are kept.
        const auto level = static_cast<uint32_t>(std::lround(opacity * 255.0));
        const uint32_t key = level << 24 | (tint & 0x00FFFFFFu);
        Tinted* tinted = nullptr;
        for (Tinted& t : mask->tinted) {
            if (t.key == key) {
                tinted = &t;
                break;
            }
        }
        if (tinted == nullptr) {
            const size_t pixels = static_cast<size_t>(size.width()) * size.height();
            // The number of colours kept per mask falls with the picture's area. A 40x40 picture
            // (1600 pixels) keeps 24576/1600 = 15, a huge one keeps 1, and a tiny one at most 32.
            const size_t most = std::clamp<size_t>(
                kTintedPixelsPerMask / std::max<size_t>(pixels, 1), 1, kMostTintedPerMask);
            if (mask->tinted.size() < most) {
                mask->tinted.push_back({key, QImage(size, QImage::Format_ARGB32_Premultiplied)});
                tinted = &mask->tinted.back();
            } else {
                // Once the list is full, entries are overwritten in turn, and only the key and
                // pixels are rewritten.
                tinted = &mask->tinted[mask->nextTinted % mask->tinted.size()];
                tinted->key = key;
                mask->nextTinted = (mask->nextTinted + 1) % mask->tinted.size();
            }
            const uint32_t red = (key >> 16) & 0xFF;
            const uint32_t green = (key >> 8) & 0xFF;
            const uint32_t blue = key & 0xFF;
            for (int y = 0; y < size.height(); ++y) {
                const uchar* in = mask->coverage.constScanLine(y);
                auto* out = reinterpret_cast<QRgb*>(tinted->image.scanLine(y));
                for (int x = 0; x < size.width(); ++x) {
                    // Each pixel's alpha is its coverage times the level, and each colour channel
                    // is premultiplied by that alpha, with rounding. Example: coverage 255 at
                    // level 128 gives a = 128, and red 255 becomes 128.
                    const uint32_t a = (in[x] * level + 127) / 255;
                    out[x] = a << 24 | (red * a + 127) / 255 << 16 | (green * a + 127) / 255 << 8 |
                             (blue * a + 127) / 255;
                }
            }
        }
        // The premultiplied result is blitted at the painter's current opacity with no extra fade.
        m_painter->drawImage(dst.topLeft(), tinted->image);
    }
    if (faded)
        m_painter->setOpacity(opacityBefore);
    return true;
}

bool QtRenderEngine::DrawImageOnColour(const UiRect& rect, const ImageDescription& image,
                                       uint32_t argb) {
    // Only an opaque colour can be flattened into an RGB32 picture. Translucent colours, empty
    // rects and calls with no painter go to the base implementation.
    if (m_painter == nullptr || rect.IsEmpty() || (argb >> 24) != 0xFF)
        return IRenderEngine::DrawImageOnColour(rect, image, argb);
    const QSize size(rect.Width(), rect.Height());
    OnColour* kept = nullptr;
    for (OnColour& c : m_onColours) {
        if (c.size == size && c.colour == argb && c.scale == m_scale && c.image == image) {
            kept = &c;
            break;
        }
    }
    if (kept == nullptr) {
        // The picture is composed once over the colour in an opaque image. Later calls with the
        // same picture, colour, scale and size only copy it.
        OnColour made{image, argb, m_scale, size, QImage(size, QImage::Format_RGB32), false};
        made.composed.fill(ToColor(argb));
        {
            QPainter p(&made.composed);
            QPainter* saved = m_painter;
            const int depth = m_clipDepth;
            m_painter = &p;
            // The nested draw starts from depth 0, and the outer depth is put back afterwards, so
            // the outer painter's clip count is not disturbed.
            m_clipDepth = 0;
            // DrawImage's result is kept with the picture, so a missing file goes on returning
            // false without another load attempt.
            made.loaded = DrawImage(UiRect{0, 0, size.width(), size.height()}, image, 0, 255);
            m_painter = saved;
            m_clipDepth = depth;
        }
        kept = &KeepBounded(m_onColours, m_nextOnColour, kOnColours, std::move(made));
    }
    m_painter->drawImage(QPoint(rect.left, rect.top), kept->composed);
    return kept->loaded;
}

void QtRenderEngine::DrawText(const UiRect& rect, std::string_view text, const FontInfo& font,
                              int scale, uint32_t argb, uint32_t align) {
    if (m_painter == nullptr || rect.IsEmpty() || text.empty())
        return;
    const QFont& f = Font(font, scale);
    int flags = 0;
    // Centre wins over right, and vertical centre over bottom. With neither flag set, text goes
    // left and top.
    flags |= (align & kAlignCenter)  ? Qt::AlignHCenter
             : (align & kAlignRight) ? Qt::AlignRight
                                     : Qt::AlignLeft;
    flags |= (align & kAlignVCenter)  ? Qt::AlignVCenter
             : (align & kAlignBottom) ? Qt::AlignBottom
                                      : Qt::AlignTop;
    const QRect r = ToQRect(rect);
    // Single-line overrides word break; ellipsis applies only to unwrapped text.
    const bool wrap = (align & kAlignWordBreak) != 0 && (align & kAlignSingleLine) == 0;
    flags |= wrap ? Qt::TextWordWrap : Qt::TextSingleLine;
    const bool elide = !wrap && (align & kAlignEndEllipsis) != 0;
    // Font and pen are saved and restored by hand instead of with a painter save, which would copy
    // the whole painter state.
    const QFont oldFont = m_painter->font();
    const QPen oldPen = m_painter->pen();
    m_painter->setFont(f);
    m_painter->setPen(ToColor(argb));
    // The same captions are drawn again and again (an animated keyboard
    // repaints every key many times a second): their layout is kept.
    if (const CachedText* cached = LaidOutText(text, font, scale, flags, elide, r.size())) {
        m_painter->drawStaticText(r.topLeft() + cached->offset, cached->layout);
    } else {
        // Text larger than its box: drawText clips it to the box.
        QString s = FromUtf8(text);
        if (elide)
            s = QFontMetrics(f).elidedText(s, Qt::ElideRight, r.width());
        m_painter->drawText(r, flags, s);
    }
    m_painter->setFont(oldFont);
    m_painter->setPen(oldPen);
}

const QtRenderEngine::CachedText* QtRenderEngine::LaidOutText(std::string_view text,
                                                              const FontInfo& font, int scale,
                                                              int flags, bool elide, QSize box) {
    // The hash is compared first, so most non-matching entries are rejected without comparing
    // strings.
    const size_t hash = std::hash<std::string_view>{}(text);
    for (CachedText& t : m_texts) {
        if (t.hash == hash && t.flags == flags && t.box == box && t.scale == scale &&
            t.elide == elide && t.text == text && t.font == font)
            return t.fits ? &t : nullptr;
    }
    const QFont& f = Font(font, scale);
    QString s = FromUtf8(text);
    // The ellipsis is cut before layout, so the cached layout already holds the shortened string.
    if (elide)
        s = QFontMetrics(f).elidedText(s, Qt::ElideRight, box.width());
    CachedText made;
    made.hash = hash;
    made.text = std::string(text);
    made.font = font;
    made.scale = scale;
    made.flags = flags;
    made.elide = elide;
    made.box = box;
    made.layout.setText(s);
    made.layout.setTextFormat(Qt::PlainText);
    // A single line is placed by its offset, not aligned inside the layout:
    // an aligned static text draws its underline from the box's left edge.
    const bool wrap = (flags & Qt::TextWordWrap) != 0;
    QTextOption option(wrap ? static_cast<Qt::Alignment>(flags & Qt::AlignHorizontal_Mask)
                            : Qt::AlignLeft);
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    made.layout.setTextOption(option);
    made.layout.setTextWidth(box.width());
    made.layout.prepare(QTransform(), f);
    const QSizeF size = made.layout.size();
    // With wrapping, the layout width is the measure. For one line, the layout is as wide as the
    // box, so the text's own advance measures the line instead.
    const qreal natural =
        (flags & Qt::TextWordWrap) != 0 ? size.width() : QFontMetrics(f).horizontalAdvance(s);
    made.fits = natural <= box.width() && size.height() <= box.height();
    int y = 0;
    if ((flags & Qt::AlignVCenter) != 0)
        y = static_cast<int>((box.height() - size.height()) / 2);
    else if ((flags & Qt::AlignBottom) != 0)
        y = static_cast<int>(box.height() - size.height());
    int x = 0;
    if (!wrap && (flags & Qt::AlignHCenter) != 0)
        x = static_cast<int>((box.width() - natural) / 2);
    else if (!wrap && (flags & Qt::AlignRight) != 0)
        x = static_cast<int>(box.width() - natural);
    made.offset = QPoint(x, y);
    // Even a text that does not fit is stored, with fits false.
    const CachedText& kept = KeepBounded(m_texts, m_nextText, kCachedTexts, std::move(made));
    return kept.fits ? &kept : nullptr;
}

UiSize QtRenderEngine::MeasureText(std::string_view text, const FontInfo& font, int scale) {
    const QFontMetrics fm(Font(font, scale));
    // Width is the unwrapped advance of the whole string; height is one line of the font.
    return {fm.horizontalAdvance(FromUtf8(text)), fm.height()};
}

}  // namespace ui::qt
