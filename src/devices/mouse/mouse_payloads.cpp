/*
 * Converts between the mouse's raw bytes and the program's records. It decodes the information
 * block into limits, maps slider values to DPI, and packs and unpacks the 71-byte settings block.
 * It also finds the buttons in the device's key table, rewrites that table with macro image
 * indices, and picks light preview rows and event meanings. MacrosInUse and BuildKeyTable walk the
 * mapped buttons through the same helper and give out image indices with the same first-use rule,
 * so the indices in the table match the order of the macro list.
 */
#include "devices/mouse/mouse_payloads.h"

#include <algorithm>

namespace devices::mouse {

namespace bo = block_offset;

namespace {

uint16_t Le16(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

template <size_t N>
void PutLe16(std::array<uint8_t, N>& bytes, size_t at, int value) {
    // Out-of-range values saturate: -5 stores 0 and 70000 stores 0xFFFF. A value of 1600 (0x0640)
    // stores 0x40, then 0x06.
    const auto v = static_cast<uint16_t>(std::clamp(value, 0, 0xFFFF));
    bytes[at] = static_cast<uint8_t>(v & 0xFF);
    bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}

bool IsMacroKey(const profiles::KeyCode& code) {
    return code.type == kMacroKeyType || code.type == kMacroKeyTypeRepeat;
}

// The image index of macro `number`, appended to `order` when new.
uint8_t ImageIndex(std::vector<uint8_t>& order, uint8_t number) {
    // A number already seen keeps its position, so a macro used by two buttons gets one index.
    // With order {5, 2}, number 2 gives 1, while number 9 is appended and gives 2.
    const auto found = std::find(order.begin(), order.end(), number);
    if (found != order.end())
        return static_cast<uint8_t>(found - order.begin());
    order.push_back(number);
    return static_cast<uint8_t>(order.size() - 1);
}

// The mapped positions, in position order: the one order the button table
// and the macro image both follow.
template <class F>
void ForEachMappedButton(std::span<const profiles::KeyAssignEntry> keys, const ButtonMap& map,
                         F f) {
    // Positions past the profile's key list are skipped, and unmapped positions never reach `f`.
    const size_t count = std::min(keys.size(), kButtonPositions);
    for (size_t p = 0; p < count; ++p) {
        if (map[p] != kNoDeviceIndex)
            f(keys[p], map[p]);
    }
}

}  // namespace

// ---- Information block ----

DeviceLimits DecodeDeviceInfo(std::span<const uint8_t, kInfoSize> info) {
    DeviceLimits l;
    l.keyCount = info[info_byte::kKeyCount];
    // The capacity byte counts 128-byte units, so 32 gives 4096 bytes.
    l.macroCapacity = size_t{info[info_byte::kMacroCapacity]} * kMacroCapacityUnit;
    l.sensor = Le16(info, info_byte::kSensorLow);
    l.dpiStep = info[info_byte::kDpiStep];
    l.sliderMax = Le16(info, info_byte::kSliderMaxLow);
    l.minDpi = Le16(info, info_byte::kMinDpiLow);
    return l;
}

// ---- DPI conversion ----

int SliderToDpi(const DeviceLimits& limits, int slider) {
    const int b = std::max(slider, 0);
    const int m = limits.minDpi;
    const int s = limits.dpiStep;
    // On the coarse sensor the first kCoarseFrom slider units move by the device step and the rest
    // by kCoarseStep. With minDpi 100 and step 50, slider 60 gives 100 + 48×50 + 12×200 = 4900.
    if (limits.sensor == kCoarseSensor && b > kCoarseFrom)
        return m + kCoarseFrom * s + (b - kCoarseFrom) * kCoarseStep;
    return m + b * s;
}

int DpiToSlider(const DeviceLimits& limits, int dpi) {
    if (limits.dpiStep == 0)
        return 0;
    const int m = limits.minDpi;
    const int s = limits.dpiStep;
    const int v = std::max(dpi, m);
    const int coarseStart = m + kCoarseFrom * s;
    // Integer division rounds down to the slider below, and a DPI under minDpi counts as minDpi.
    // With minDpi 100 and step 50, 175 DPI gives 1. On the coarse sensor 4900 gives 48 + 2400/200
    // = 60, inverting the example above.
    const int slider = limits.sensor == kCoarseSensor && v > coarseStart
                           ? kCoarseFrom + (v - coarseStart) / kCoarseStep
                           : (v - m) / s;
    return std::clamp(slider, 0, static_cast<int>(limits.sliderMax));
}

int MaxDpi(const DeviceLimits& limits) {
    return SliderToDpi(limits, limits.sliderMax);
}

// ---- Settings block ----

SettingsBlock EncodeSettingsBlock(const SettingsInput& in) {
    SettingsBlock b{};
    b[bo::kFirst] = in.firstByte;
    const size_t item = in.light.selectItem > kLastBlockMode ? 0 : in.light.selectItem;
    // A mode list shorter than the modes sends the first mode's value, not
    // whatever lies beyond it.
    const int32_t value = item < in.modeValues.size() ? in.modeValues[item] : 0;
    // A mode value that does not fit in a byte sends 0 rather than a truncated value.
    b[bo::kMode] = value >= 0 && value <= 0xFF ? static_cast<uint8_t>(value) : 0;
    b[bo::kBrightness] = in.light.brightness;
    // The block stores speed inverted: profile speed 1 becomes 3. Any speed above kMaxSpeed is
    // capped first, so the byte never wraps.
    b[bo::kSpeed] = static_cast<uint8_t>(kMaxSpeed - std::min(in.light.speed, kMaxSpeed));
    b[bo::kDirection] = in.light.direction;
    b[bo::kMultiColour] = in.light.multiColour;
    b[bo::kRed] = in.light.red;
    b[bo::kGreen] = in.light.green;
    b[bo::kBlue] = in.light.blue;
    b[bo::kReportRate] = static_cast<uint8_t>(in.system.reportStage & 0xFF);
    // An active stage outside 0..4 sends stage 0.
    b[bo::kActiveStage] = in.activeStage >= 0 && in.activeStage < static_cast<int>(kDeviceStages)
                              ? static_cast<uint8_t>(in.activeStage)
                              : 0;
    // Stages beyond five are dropped; a shorter list leaves the remaining stage bytes zero.
    const size_t stages = std::min(in.stages.size(), kDeviceStages);
    for (size_t i = 0; i < stages; ++i) {
        const profiles::DpiStageRecord& s = in.stages[i];
        const size_t at = bo::kStages + i * kStageBytes;
        b[at] = s.enabled;
        b[at + 1] = s.separateXY;
        PutLe16(b, at + 2, s.dpiX);
        PutLe16(b, at + 4, s.dpiY);
        b[at + 6] = s.red;
        b[at + 7] = s.green;
        b[at + 8] = s.blue;
    }
    b[bo::kFlag] = in.flagByte;
    PutLe16(b, bo::kScreenWidth, in.screenWidth);
    PutLe16(b, bo::kScreenHeight, in.screenHeight);
    // Only the first selected correction preset is written; with none selected both correction
    // bytes stay zero.
    const auto chosen =
        std::find_if(in.corrections.begin(), in.corrections.end(),
                     [](const profiles::CorrectionPreset& p) { return p.selected; });
    if (chosen != in.corrections.end()) {
        b[bo::kCorrectMinSq] = chosen->minSquare;
        b[bo::kCorrectPixThresh] = chosen->pixelThreshold;
    }
    return b;
}

BlockState DecodeSettingsBlock(SettingsBlock& block, std::span<const int32_t> modeValues) {
    const uint8_t mode = block[bo::kMode];
    const auto found = std::find(modeValues.begin(), modeValues.end(), mode);
    // The mode byte is replaced by its index in `modeValues`: with values {3, 7, 9}, a byte of 7
    // becomes 1. A byte matching no value stays raw and is also what modeIndex reports.
    if (found != modeValues.end() && found - modeValues.begin() <= 0xFF)
        block[bo::kMode] = static_cast<uint8_t>(found - modeValues.begin());
    block[bo::kCleared] = 0;
    BlockState s;
    s.modeIndex = block[bo::kMode];
    s.brightness = block[bo::kBrightness];
    // A speed byte beyond the mouse's range reads as the slowest.
    s.speed = static_cast<uint8_t>(kMaxSpeed - std::min(block[bo::kSpeed], kMaxSpeed));
    s.multiColour = block[bo::kMultiColour];
    s.red = block[bo::kRed];
    s.green = block[bo::kGreen];
    s.blue = block[bo::kBlue];
    if (block[bo::kActiveStage] < kDeviceStages)
        s.activeStage = block[bo::kActiveStage];
    return s;
}

// ---- Buttons ----

const std::array<ButtonCode, kButtonPositions>& ButtonIdentities() {
    static constexpr std::array<ButtonCode, kButtonPositions> kCodes = {{
        {16, 1, 0},    // left
        {16, 2, 0},    // right
        {16, 4, 0},    // middle
        {16, 16, 0},   // forward
        {16, 8, 0},    // back
        {19, 1, 0},    // DPI up
        {19, 2, 0},    // DPI down
        {19, 3, 0},    // DPI cycle
        {160, 27, 0},  // game-mode key
        {22, 144, 1},
        {20, 120, 2},  // fire key: interval 120, two shots
    }};
    return kCodes;
}

ButtonMap MapButtons(std::span<const uint8_t> keyTable, size_t keyCount) {
    ButtonMap map{};
    map.fill(kNoDeviceIndex);
    // The key count is bounded by kMaxKeyCount and by the whole triples the span holds, so an
    // oversized count cannot read past the table.
    const size_t keys = std::min({keyCount, kMaxKeyCount, keyTable.size() / 3});
    // Each position takes the first key whose three bytes equal its identity code. Positions with
    // no match keep kNoDeviceIndex, which no real index reaches because keys stop below 170.
    for (size_t p = 0; p < kButtonPositions; ++p) {
        const ButtonCode& code = ButtonIdentities()[p];
        for (size_t k = 0; k < keys; ++k) {
            if (keyTable[k * 3] == code.type && keyTable[k * 3 + 1] == code.param1 &&
                keyTable[k * 3 + 2] == code.param2) {
                map[p] = static_cast<uint8_t>(k);
                break;
            }
        }
    }
    return map;
}

std::vector<uint8_t> MacrosInUse(std::span<const profiles::KeyAssignEntry> keys,
                                 const ButtonMap& map, size_t macroCount) {
    std::vector<uint8_t> order;
    ForEachMappedButton(keys, map, [&](const profiles::KeyAssignEntry& key, uint8_t) {
        // Only the normal code is checked, and macro numbers at or above macroCount are left out,
        // matching the default-code fallback in BuildKeyTable.
        if (IsMacroKey(key.normal) && key.normal.param1 < macroCount)
            ImageIndex(order, key.normal.param1);
    });
    return order;
}

KeyTable BuildKeyTable(std::span<const profiles::KeyAssignEntry> keys, const ButtonMap& map,
                       std::span<const uint8_t> deviceTable, size_t keyCount, size_t macroCount) {
    KeyTable table;
    table.size = std::min(keyCount, kMaxKeyCount) * 3;
    // Starting from the device's table keeps every unmapped key's code as the mouse reported it.
    std::copy_n(deviceTable.begin(), std::min(table.size, deviceTable.size()), table.bytes.begin());
    std::vector<uint8_t> order;
    ForEachMappedButton(keys, map, [&](const profiles::KeyAssignEntry& key, uint8_t k) {
        // A key whose triple would fall past the table size is skipped, leaving those bytes as
        // copied.
        if (size_t{k} * 3 + 2 >= table.size)
            return;
        profiles::KeyCode code = key.normal;
        // Macro codes get the image index in param1, so the mouse sees the image order rather than
        // the profile's macro number; other codes go unchanged.
        if (IsMacroKey(code)) {
            if (code.param1 < macroCount)
                code.param1 = ImageIndex(order, code.param1);
            else
                code = key.defaultCode;
        }
        table.bytes[size_t{k} * 3] = code.type;
        table.bytes[size_t{k} * 3 + 1] = code.param1;
        table.bytes[size_t{k} * 3 + 2] = code.param2;
    });
    return table;
}

// ---- Preview ----

namespace {

struct PreviewRow {
    PreviewMode mode;
    std::array<uint8_t, 5> passes;
};

// clang-format off
constexpr std::array<PreviewRow, 11> kPreviewRows = {{
    {PreviewMode::Wave,         {8, 6, 4, 2, 1}},
    {PreviewMode::Spectrum,     {8, 6, 4, 2, 1}},
    {PreviewMode::Breathing,    {8, 6, 4, 2, 1}},
    {PreviewMode::Static,       {8, 6, 4, 2, 1}},
    {PreviewMode::Flash,        {8, 6, 4, 2, 1}},
    {PreviewMode::Chase,        {16, 12, 8, 4, 2}},
    {PreviewMode::Reactive,     {8, 6, 4, 2, 1}},
    {PreviewMode::Breathing4,   {8, 6, 4, 2, 1}},
    {PreviewMode::Flash4,       {8, 6, 4, 2, 1}},
    {PreviewMode::EffectPlayer, {0, 0, 0, 0, 0}},
    {PreviewMode::Off,          {8, 6, 4, 2, 1}},
}};
// clang-format on

}  // namespace

PreviewMode PreviewOf(uint8_t mode) {
    // Rows are indexed by light mode index, which is not the enum's order: row 9 is EffectPlayer
    // and row 10 is Off.
    return mode < kPreviewRows.size() ? kPreviewRows[mode].mode : PreviewMode::EffectPlayer;
}

int PreviewPasses(PreviewMode mode, uint8_t speed) {
    // A speed above kMaxSpeed uses the last column: Chase at speed 0 gives 16 and at speed 9 gives
    // 2. A mode with no row gives 0.
    const size_t level = std::min<size_t>(speed, kMaxSpeed);
    for (const PreviewRow& row : kPreviewRows) {
        if (row.mode == mode)
            return row.passes[level];
    }
    return 0;
}

// ---- Events ----

DeviceEvent DecodeEventCode(uint16_t code, EventLink link) {
    constexpr uint16_t kReread = 0x0401;
    constexpr uint16_t kRereadProfile = 0x0402;
    constexpr uint16_t kPress = 0x0403;
    if (code == kReread || code == kRereadProfile)
        return RefreshEvent{};
    if (code == kPress)
        return link == EventLink::Cable ? DeviceEvent{PressEvent{}} : DeviceEvent{};
    const uint16_t kind = code & 0xFF00;
    if (kind != 0x1000 && kind != 0x1100)
        return std::monostate{};
    // The low nibble is the slot and the next nibble the stage. 0x1123 gives slot 3 with stage 2,
    // and 0x1023 gives slot 3 with no stage. 0x1163 has no stage, since 6 is beyond the five
    // stages.
    SlotEvent e{static_cast<uint8_t>(code & 0x0F), std::nullopt};
    // The upper nibble can say 0..15; the mouse has five stages.
    const auto stage = static_cast<uint8_t>((code >> 4) & 0x0F);
    if (kind == 0x1100 && stage < kDeviceStages)
        e.activeStage = stage;
    return e;
}

}  // namespace devices::mouse
