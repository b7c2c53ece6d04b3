/*
 * Converts between the editor's view of a bullet and the six macro events each bullet has in a
 * gun's JSON document, and packs the four gun documents into one byte image for the mouse.
 * ReadBullet and WriteBullet find an event by bullet times kEventsPerBullet plus the step
 * constant, so both depend on the same step order. BuildShootImage first sizes the image from each
 * gun's event count and refuses anything above kMaxImageLength. It then writes a header, one
 * record offset per gun, and for each record a count followed by the encoded events.
 * ReadGunFileText checks an outside file before it may become a gun.
 */
#include "shooting/shoot_data.h"

#include <algorithm>
#include <cctype>

#include "macros/macro_event.h"
#include "platform/file_io.h"
#include "platform/json_document.h"
#include "profiles/json_access.h"
#include "profiles/json_file.h"

namespace shooting {

namespace {

namespace json = profiles::json;

constexpr const char* kEvents = "Events";
constexpr std::string_view kDown = "down";
constexpr std::string_view kUp = "up";

// Steps of a bullet, by their place among its six events.
constexpr int kPressStep = 0;
constexpr int kReleaseStep = 1;
constexpr int kMoveXStep = 2;
constexpr int kMoveYStep = 3;
constexpr int kRestXStep = 4;
constexpr int kRestYStep = 5;

constexpr int kLeftButton = 1;
constexpr int kPressDelayMs = 10;
constexpr int kMoveXDelayMs = 5;

// Only the input is lower-cased, since kDown is already lower case; std::equal with both ranges
// also needs equal lengths, so "Down" and "DOWN" match but "downward" does not.
bool IsDownIgnoringCase(const std::string& text) {
    return std::equal(text.begin(), text.end(), kDown.begin(), kDown.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

// The index is computed in 64 bits; for example, bullet 2 at kMoveYStep gives 2 * 6 + 3 = 15.
const Json::Value& EventOf(const Json::Value& gun, int bullet, int step) {
    return json::At(json::Get(gun, kEvents),
                    static_cast<uint64_t>(bullet) * kEventsPerBullet + static_cast<uint64_t>(step));
}

// Sets the four members of one event, keeping any others it has.
void SetEvent(Json::Value& events, uint32_t index, std::string_view action, int button, int delay,
              macros::StepType type) {
    Json::Value& event = json::AsObject(json::Element(events, index));
    event["Action"] = std::string(action);
    event["Button"] = button;
    event["Delay"] = delay;
    event["Type"] = static_cast<int>(type);
}

// Writes value as two little-endian bytes and drops any bits above sixteen, which is why
// BuildShootImage checks the length before writing anything.
void PutU16(std::vector<uint8_t>& out, size_t at, size_t value) {
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

std::string GunFileName(int gun) {
    return "ShootData_" + std::to_string(gun) + ".Shoot";
}

std::filesystem::path GunFilePath(const std::filesystem::path& folder, int gun) {
    return folder / GunFileName(gun);
}

Bullet Clamped(Bullet value) {
    value.x = std::clamp(value.x, 0, kMaxDistance);
    value.y = std::clamp(value.y, 0, kMaxDistance);
    value.pauseMs = std::clamp(value.pauseMs, 0, kMaxPauseMs);
    return value;
}

Bullet ReadBullet(const Json::Value& gun, int bullet) {
    Bullet out;
    if (!IsBullet(bullet))
        return out;
    // Only the two move events are read: the directions come from their Action, the distances from
    // their Button, and the pause from the vertical move's delay.
    const Json::Value& moveX = EventOf(gun, bullet, kMoveXStep);
    const Json::Value& moveY = EventOf(gun, bullet, kMoveYStep);
    // The device's reading of the numbers: one byte for a distance, a delay
    // by its text form.
    const macros::MacroEvent x = macros::MacroEvent::FromJson(moveX);
    const macros::MacroEvent y = macros::MacroEvent::FromJson(moveY);
    out.left = IsDownIgnoringCase(json::Text(json::Get(moveX, "Action")));
    out.up = IsDownIgnoringCase(json::Text(json::Get(moveY, "Action")));
    out.x = x.button;
    out.y = y.button;
    // The pause lives on the vertical move, the same event WriteBullet gives b.pauseMs.
    out.pauseMs = y.delayMs;
    return out;
}

void WriteBullet(Json::Value& gun, int bullet, const Bullet& value) {
    if (!IsBullet(bullet))
        return;
    // Clamping first keeps a distance within one byte and the pause within sixteen bits; for
    // example, x = 300 is written as 255.
    const Bullet b = Clamped(value);
    const std::string_view xa = b.left ? kDown : kUp;
    const std::string_view ya = b.up ? kDown : kUp;
    Json::Value& events = json::Member(gun, kEvents);
    // Bullet 3 starts at event 3 * 6 = 18, and its six steps fill events 18 to 23.
    const auto first = static_cast<uint32_t>(bullet * kEventsPerBullet);
    using macros::StepType;
    SetEvent(events, first + kPressStep, kDown, kLeftButton, kPressDelayMs, StepType::MouseButton);
    SetEvent(events, first + kReleaseStep, kUp, kLeftButton, 0, StepType::MouseButton);
    SetEvent(events, first + kMoveXStep, xa, b.x, kMoveXDelayMs, StepType::MouseMoveX);
    SetEvent(events, first + kMoveYStep, ya, b.y, b.pauseMs, StepType::MouseMoveY);
    // The two rest moves repeat the bullet's directions with distance 0 and no delay.
    SetEvent(events, first + kRestXStep, xa, 0, 0, StepType::MouseMoveX);
    SetEvent(events, first + kRestYStep, ya, 0, 0, StepType::MouseMoveY);
}

size_t GunEventCount(const Json::Value& gun) {
    return json::Size(json::Get(gun, kEvents));
}

// With event counts of 180, 0, 0 and 0, the length is the fixed 40 bytes plus 180 *
// kImageEventSize.
size_t ShootImageLength(std::span<const size_t, kGunCount> eventCounts) {
    size_t length = kImageFixedLength;
    for (size_t count : eventCounts)
        length += macros::kImageEventSize * count;
    return length;
}

std::optional<std::vector<uint8_t>> BuildShootImage(std::span<const Json::Value, kGunCount> guns) {
    std::array<size_t, kGunCount> counts{};
    for (int g = 0; g < kGunCount; ++g)
        counts[g] = GunEventCount(guns[g]);
    // Refused before anything is decoded: a length past sixteen bits would
    // wrap in the header and the offsets, and the mouse would take garbage.
    const size_t length = ShootImageLength(counts);
    if (length > kMaxImageLength)
        return std::nullopt;
    std::vector<uint8_t> image(length, 0);
    PutU16(image, 0, macros::kImageMagic);
    PutU16(image, 2, length);
    PutU16(image, 4, kGunCount);
    // The first record begins after the header and one two-byte offset per gun.
    size_t record = macros::kImageHeaderSize + size_t{2} * kGunCount;
    for (int g = 0; g < kGunCount; ++g) {
        // The gun's offset slot points at its record, and record then moves past this gun's
        // events, so the next record follows directly.
        PutU16(image, macros::kImageHeaderSize + 2 * static_cast<size_t>(g), record);
        PutU16(image, record, counts[g]);
        size_t at = record + macros::kImageRecordHeaderSize;
        const Json::Value& events = json::Get(guns[g], kEvents);
        for (size_t e = 0; e < counts[g]; ++e) {
            const std::array<uint8_t, 4> bytes =
                macros::EncodeMacroEvent(macros::MacroEvent::FromJson(json::At(events, e)));
            std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<ptrdiff_t>(at));
            at += macros::kImageEventSize;
        }
        record = at;
    }
    return image;
}

platform::Result<std::string> ReadGunFileText(const std::filesystem::path& path) {
    // At most platform::kMaxJsonBytes are read; a failed read reports the path.
    std::optional<std::string> text = platform::ReadFile(path, platform::kMaxJsonBytes);
    if (!text)
        return platform::Error{"cannot read " + path.string()};
    const profiles::JsonFileContent content = profiles::CJsonFile::Parse(*text);
    if (content.state != profiles::JsonFileState::kParsed || !content.value.isObject())
        return platform::Error{path.string() + " holds no gun"};
    const Json::Value& events = json::Get(content.value, kEvents);
    // A missing "Events" is accepted, and such a gun counts 0 events; any other value that is not
    // an array is refused.
    if (!events.isNull() && !events.isArray())
        return platform::Error{path.string() + " holds no gun: \"Events\" is no list"};
    // The file's own text is returned rather than the parsed value, so its bytes stay as they were
    // written.
    return std::move(*text);
}

}  // namespace shooting
