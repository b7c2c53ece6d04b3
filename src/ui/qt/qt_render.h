#pragma once
// Paints a control tree with QPainter: colours, borders, pictures by their
// description strings (source parts, nine-patch corners, masks, tiling, fade,
// tint) and text through the window's font table.
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <QString>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ui/render.h"

namespace ui::qt {

// Decoded pictures by file, shared by every window. SVG files are drawn at the
// size they are shown at, so they stay sharp at every DPI.
class ImageCache {
public:
    static ImageCache& Instance();

    // The whole picture at its own size (SVG: at `svgScale` percent of its
    // natural size); null image when the file cannot be read.
    const QImage& Get(const QString& path, int svgScale = 100, uint32_t mask = 0);
    // An SVG drawn at exactly this size (pictures stretched over a control).
    const QImage& GetSvgAt(const QString& path, QSize size);
    // The natural size of a picture (SVG: its view box); empty when unreadable.
    QSize NaturalSize(const QString& path);
    void Clear();
    int Size() const { return static_cast<int>(m_images.size()); }

private:
    struct Key {
        QString path;
        int scale;
        uint32_t mask;
        QSize size;  // SVGs drawn at a given size; empty otherwise
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& k, size_t seed) {
        return qHashMulti(seed, k.path, k.scale, k.mask, k.size.width(), k.size.height());
    }
    QHash<Key, QImage> m_images;
    QHash<QString, QSize> m_sizes;
    QImage m_null;
};

// Where a description's file lives: a logical image name of the resource
// index, an absolute path, or a path relative to the skin folder.
QString ResolveImagePath(const std::string& file);

// The Qt font for a font table entry at a DPI scale (percent).
QFont MakeFont(const FontInfo& font, int scale);

class QtRenderEngine : public IRenderEngine {
public:
    QtRenderEngine() = default;
    // Paints through `painter` until End(); `scale` is the window's DPI factor in
    // percent (image destinations and corners follow it).
    void Begin(QPainter& painter, int scale);
    void End();
    void SetScale(int scale) { m_scale = scale > 0 ? scale : 100; }

    void PushClip(const UiRect& rect) override;
    void PopClip() override;
    void FillRect(const UiRect& rect, uint32_t argb) override;
    void FillRoundRect(const UiRect& rect, uint32_t argb, int round) override;
    void DrawBorder(const UiRect& rect, int width, uint32_t argb, int round) override;
    void DrawLine(UiPoint from, UiPoint to, int width, uint32_t argb) override;
    void FillGradient(const UiRect& rect, uint32_t from, uint32_t to, bool horizontal) override;
    bool DrawImage(const UiRect& rect, const ImageDescription& image, uint32_t tint,
                   uint8_t alpha) override;
    bool DrawImageOnColour(const UiRect& rect, const ImageDescription& image,
                           uint32_t argb) override;
    void DrawText(const UiRect& rect, std::string_view text, const FontInfo& font, int scale,
                  uint32_t argb, uint32_t align) override;
    UiSize MeasureText(std::string_view text, const FontInfo& font, int scale) override;

private:
    // Repaints look up the same files and fonts again and again: keep them.
    const QString& ResolvedPath(const std::string& file);
    const QFont& Font(const FontInfo& font, int scale);
    struct CachedFont {
        FontInfo info;
        int scale;
        QFont font;
    };
    std::unordered_map<std::string, QString> m_paths;
    std::vector<CachedFont> m_fonts;
    std::string m_resourcePath;  // the paths above belong to this skin folder
    void DrawPart(const QImage& img, const QRect& dst, const QRect& src, bool xTiled, bool yTiled);
    void DrawNinePatch(const QImage& img, const QRect& dst, const QRect& src, const UiRect& corner,
                       int svgScale, bool hole);
    QPainter* m_painter = nullptr;
    int m_scale = 100;
    int m_clipDepth = 0;

    // A tinted picture is its coverage in the tint's colour at the light's
    // alpha. The coverage of each picture at each size is kept, and the
    // coverage in its recent colours and alphas, so an animated light costs at
    // most one pass over its pixels and one plain blit (no blend at an opacity).
    struct Tinted {
        uint32_t key = 0;  // alpha << 24 | colour
        QImage image;      // Format_ARGB32_Premultiplied
    };
    struct TintMask {
        QString path;
        QRect source;
        UiRect corner;
        bool hole = false;
        bool xTiled = false;
        bool yTiled = false;
        uint32_t colourKey = 0;
        int scale = 100;
        QSize size;
        QImage coverage;  // Format_Alpha8
        std::vector<Tinted> tinted;
        size_t nextTinted = 0;  // the one replaced next once there are enough
    };
    static constexpr size_t kTintMasks = 64;
    // Per picture, enough colours for the columns of a wave over a keyboard,
    // within this many pixels.
    static constexpr size_t kMostTintedPerMask = 32;
    static constexpr size_t kTintedPixelsPerMask = size_t{24} * 1024;

    // A caption laid out once for its font and box; `fits` false when it is
    // larger than its box (drawn the slow way, clipped).
    struct CachedText {
        size_t hash = 0;
        std::string text;
        FontInfo font;
        int scale = 100;
        int flags = 0;
        bool elide = false;
        QSize box;
        QStaticText layout;
        QPoint offset;
        bool fits = false;
    };
    const CachedText* LaidOutText(std::string_view text, const FontInfo& font, int scale, int flags,
                                  bool elide, QSize box);
    static constexpr size_t kCachedTexts = 512;
    std::vector<CachedText> m_texts;
    size_t m_nextText = 0;
    std::vector<TintMask> m_tintMasks;
    size_t m_nextTintMask = 0;  // the entry replaced next once the list is full

    // A picture over an opaque colour, kept as one opaque picture: repainting
    // a part of it (the lights over a device's picture) is a copy, not a fill
    // and a blend.
    struct OnColour {
        ImageDescription image;
        uint32_t colour = 0;
        int scale = 100;
        QSize size;
        QImage composed;  // Format_RGB32
        bool loaded = false;
    };
    static constexpr size_t kOnColours = 4;
    std::vector<OnColour> m_onColours;
    size_t m_nextOnColour = 0;
};

}  // namespace ui::qt
