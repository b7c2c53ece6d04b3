/*
 * Draws the equaliser graph behind the band sliders and takes its colours, line width and grid
 * step from layout attributes. PaintStatusImage paints the base layout first. It then draws grid
 * lines spaced in the first visible slider's value units, one vertical line per band, the zero
 * line from ZeroLine, and a curve from CurvePoints with a gradient glow reaching to the zero line.
 * CurvePoints builds on BandPoints, which reads the thumb positions of the visible slider
 * children, and joins them with Catmull-Rom segments. Nothing is cached, so every paint recomputes
 * the points from the sliders' current values.
 */
#include "audio/panels/eq_curve.h"

#include <algorithm>
#include <cmath>

#include "ui/attributes.h"
#include "ui/controls.h"
#include "ui/render.h"

namespace audio::panels {

namespace {

// A Catmull-Rom point between p1 and p2 at t (0..1): the curve passes through
// every band point and turns smoothly at each.
double CatmullRom(double p0, double p1, double p2, double p3, double t) {
    const double t2 = t * t;
    const double t3 = t2 * t;
    // At t = 0 this reduces to p1 and at t = 1 to p2, so neighbouring segments meet exactly at the
    // band points; for example, p0..p3 = 0, 10, 20, 30 at t = 0.5 gives 15.
    return 0.5 * ((2.0 * p1) + (-p0 + p2) * t + (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * t2 +
                  (-p0 + 3.0 * p1 - 3.0 * p2 + p3) * t3);
}

uint32_t WithAlpha(uint32_t argb, uint32_t alpha) {
    // Keeps the red, green and blue bytes and replaces the top (alpha) byte; for example,
    // 0xFFE8364F with 0x60 gives 0x60E8364F.
    return (argb & 0x00FFFFFFu) | (alpha << 24);
}

}  // namespace

ui::AttrResult CEqCurveUI::SetAttribute(std::string_view name, std::string_view value) {
    using C = CEqCurveUI;
    // A function-local static, built on the first call and shared by every instance; each entry
    // writes into the control it is handed, never into a captured one.
    static const ui::AttributeTable<C> kTable = {
        {"linecolor",
         [](C& c, std::string_view v) {
             return ui::WithColor(v, [&](uint32_t x) { c.m_lineColor = x; });
         }},
        {"fillcolor",
         [](C& c, std::string_view v) {
             return ui::WithColor(v, [&](uint32_t x) { c.m_fillColor = x; });
         }},
        {"gridcolor",
         [](C& c, std::string_view v) {
             return ui::WithColor(v, [&](uint32_t x) { c.m_gridColor = x; });
         }},
        {"zerocolor",
         [](C& c, std::string_view v) {
             return ui::WithColor(v, [&](uint32_t x) { c.m_zeroColor = x; });
         }},
        {"linewidth",
         [](C& c, std::string_view v) {
             // The width is kept at least 1, while gridstep is stored as given; a step of zero or
             // less makes PaintStatusImage skip the horizontal grid.
             return ui::WithCount(v, [&](int x) { c.m_lineWidth = std::max(1, x); });
         }},
        {"gridstep",
         [](C& c, std::string_view v) {
             return ui::WithCount(v, [&](int x) { c.m_gridStep = x; });
         }},
    };
    const ui::AttrResult r = kTable.Apply(*this, name, value);
    // Names the table does not know fall through to the base layout, so ordinary layout attributes
    // still apply; any other result returns without consulting the base.
    if (r != ui::AttrResult::Unknown)
        return r;
    return ui::CHorizontalLayoutUI::SetAttribute(name, value);
}

int CEqCurveUI::BandPoints(std::array<ui::UiPoint, kMaxBands>& points) const {
    int count = 0;
    // Non-slider children and hidden sliders are skipped, and collection stops at kMaxBands, so an
    // eleventh visible slider is ignored.
    for (int i = 0; i < GetChildCount() && count < kMaxBands; ++i) {
        const auto* slider = dynamic_cast<const ui::CSliderUI*>(GetChildAt(i));
        if (slider == nullptr || !slider->IsVisible())
            continue;
        // Each point is where the slider draws its thumb for its current value.
        points[static_cast<size_t>(count++)] = slider->PointOfValue(slider->GetValue());
    }
    return count;
}

int CEqCurveUI::ZeroLine() const {
    for (int i = 0; i < GetChildCount(); ++i) {
        const auto* slider = dynamic_cast<const ui::CSliderUI*>(GetChildAt(i));
        // The first visible slider stands for all of them: its position for value 0 is taken as
        // the zero line of the whole graph.
        if (slider != nullptr && slider->IsVisible())
            return slider->PointOfValue(0).y;
    }
    return (m_rcItem.top + m_rcItem.bottom) / 2;
}

int CEqCurveUI::CurvePoints(std::array<ui::UiPoint, kMaxCurvePoints>& points) const {
    std::array<ui::UiPoint, kMaxBands> bands{};
    const int n = BandPoints(bands);
    if (n == 0)
        return 0;
    // The output is the left edge, (n - 1) * kStepsPerSegment spline points, the last band and the
    // right edge; n = 3 gives 1 + 24 + 2 = 27 points, and n = 10 fills kMaxCurvePoints exactly.
    const auto last = static_cast<size_t>(n - 1);
    size_t count = 0;
    points[count++] = {m_rcItem.left, bands[0].y};
    for (size_t s = 0; s < last; ++s) {
        // The outer segments have no neighbour beyond the end, so the end band is repeated as p0
        // or p3 by clamping the index.
        const ui::UiPoint p0 = bands[s == 0 ? 0 : s - 1];
        const ui::UiPoint p1 = bands[s];
        const ui::UiPoint p2 = bands[s + 1];
        const ui::UiPoint p3 = bands[std::min(last, s + 2)];
        for (int k = 0; k < kStepsPerSegment; ++k) {
            // t runs from 0 to 11/12 and never reaches 1; the next segment starts at that band,
            // and the last band is added on its own afterwards.
            const double t = static_cast<double>(k) / kStepsPerSegment;
            // x moves linearly between the two bands while only y follows the spline.
            const double x = p1.x + (p2.x - p1.x) * t;
            const double y = CatmullRom(p0.y, p1.y, p2.y, p3.y, t);
            points[count++] = {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
        }
    }
    points[count++] = bands[last];
    points[count++] = {m_rcItem.right, bands[last].y};
    return static_cast<int>(count);
}

void CEqCurveUI::PaintStatusImage(ui::IRenderEngine& render) {
    ui::CHorizontalLayoutUI::PaintStatusImage(render);
    const ui::UiRect area = m_rcItem;
    if (area.IsEmpty())
        return;
    // Scaling may round to zero, so grid lines stay at least one pixel thick.
    const int thin = std::max(1, Scale(1));

    // The grid: a line every few units above and below zero, one line per band.
    const ui::CSliderUI* first = nullptr;
    for (int i = 0; i < GetChildCount() && first == nullptr; ++i) {
        first = dynamic_cast<const ui::CSliderUI*>(GetChildAt(i));
        if (first != nullptr && !first->IsVisible())
            first = nullptr;
    }
    if (first != nullptr && m_gridStep > 0) {
        // Lines go up from 0 to the maximum, then down from -step to the minimum, so 0 is drawn
        // once; with step 6 and range -12..12 they fall at 0, 6, 12, -6 and -12.
        for (int v = 0; v <= first->GetMaxValue(); v += m_gridStep) {
            const int y = first->PointOfValue(v).y;
            render.DrawLine({area.left, y}, {area.right, y}, thin, m_gridColor);
        }
        for (int v = -m_gridStep; v >= first->GetMinValue(); v -= m_gridStep) {
            const int y = first->PointOfValue(v).y;
            render.DrawLine({area.left, y}, {area.right, y}, thin, m_gridColor);
        }
    }
    std::array<ui::UiPoint, kMaxBands> bands{};
    const int n = BandPoints(bands);
    for (size_t b = 0; b < static_cast<size_t>(n); ++b) {
        const int x = bands[b].x;
        render.DrawLine({x, area.top}, {x, area.bottom}, thin, m_gridColor);
    }
    const int zero = ZeroLine();
    render.DrawLine({area.left, zero}, {area.right, zero}, thin, m_zeroColor);

    std::array<ui::UiPoint, kMaxCurvePoints> curve{};
    const auto count = static_cast<size_t>(CurvePoints(curve));
    // Zero bands give no points; a single band still gives 3 points, a flat line through it.
    if (count < 2)
        return;
    const bool enabled = IsEnabled();
    // When disabled, the line drops to alpha 0x60 and the glow to 0x20, while the faint end is
    // fully transparent in both states.
    const uint32_t line = enabled ? m_lineColor : WithAlpha(m_lineColor, 0x60);
    const uint32_t strong = enabled ? m_fillColor : WithAlpha(m_fillColor, 0x20);
    const uint32_t faint = WithAlpha(m_fillColor, 0x00);

    // The glow between the curve and the zero line: strongest at the curve.
    for (size_t i = 0; i + 1 < count; ++i) {
        const ui::UiPoint a = curve[i];
        const ui::UiPoint b = curve[i + 1];
        // Steps that do not move right would give rectangles of no width, so they are skipped.
        if (b.x <= a.x)
            continue;
        // Each step fills from its mid height to the zero line, strong at the curve and faint at
        // zero; a step lying exactly on zero fills nothing.
        const int y = (a.y + b.y) / 2;
        if (y < zero) {
            render.FillGradient({a.x, y, b.x, zero}, strong, faint, false);
        } else if (y > zero) {
            render.FillGradient({a.x, zero, b.x, y}, faint, strong, false);
        }
    }
    const int width = std::max(1, Scale(m_lineWidth));
    // The curve is drawn last so it lies over the glow and the grid.
    for (size_t i = 0; i + 1 < count; ++i)
        render.DrawLine(curve[i], curve[i + 1], width, line);
}

}  // namespace audio::panels
