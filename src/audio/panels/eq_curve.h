#pragma once

// CEqCurveUI: the equaliser's graph. Its children are the band sliders
// (vertical, side by side); behind them it draws a faint grid, the zero line
// and one smooth curve through the thumbs of the sliders, with a soft glow
// between the curve and the zero line, so the bands read as one sound shape.
// It draws only through the UI library's render interface.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "ui/base.h"
#include "ui/container.h"

namespace audio::panels {

inline constexpr std::string_view kEqCurveClass = "EqCurveUI";
inline constexpr std::string_view kEqCurveTag = "EqCurve";

class CEqCurveUI : public ui::CHorizontalLayoutUI {
public:
    static constexpr int kMaxBands = 10;
    // Points of the curve between two bands.
    static constexpr int kStepsPerSegment = 12;
    static constexpr int kMaxCurvePoints = (kMaxBands - 1) * kStepsPerSegment + 3;

    std::string_view GetClass() const override { return kEqCurveClass; }
    ui::AttrResult SetAttribute(std::string_view name, std::string_view value) override;
    void PaintStatusImage(ui::IRenderEngine& render) override;

    // Where the thumbs of the band sliders are now, in window pixels; returns
    // how many bands there are (the direct children that are sliders).
    int BandPoints(std::array<ui::UiPoint, kMaxBands>& points) const;
    // The curve through the band points, from the left edge to the right
    // edge (flat beyond the outer bands); returns the number of points.
    int CurvePoints(std::array<ui::UiPoint, kMaxCurvePoints>& points) const;
    // The height of the zero line (value 0 of the sliders) in window pixels;
    // the vertical middle without sliders.
    int ZeroLine() const;

    uint32_t GetLineColor() const { return m_lineColor; }

private:
    uint32_t m_lineColor = 0xFFE8364F;
    uint32_t m_fillColor = 0x66E8364F;
    uint32_t m_gridColor = 0xFF232832;
    uint32_t m_zeroColor = 0xFF3A4252;
    int m_lineWidth = 2;
    int m_gridStep = 6;  // a grid line every this many slider units
};

}  // namespace audio::panels
