#pragma once

// The mouse's shooting patterns ("guns") as files and as the image the mouse
// takes. Each gun is a JSON file in the mouse's folder, "ShootData_<g>.Shoot",
// whose "Events" hold six macro events per bullet: a left click, a
// horizontal and a vertical move, then two empty moves. The image has the
// layout of the macro image with one record per gun.

#include <json/value.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace shooting {

inline constexpr int kGunCount = 4;
inline constexpr int kBulletCount = 30;
inline constexpr int kEventsPerBullet = 6;
inline constexpr int kEventsPerGun = kBulletCount * kEventsPerBullet;

// What one bullet's move and pause may be on the device: a move is one byte,
// a pause sixteen bits.
inline constexpr int kMaxDistance = 255;
inline constexpr int kMaxPauseMs = 65535;

// The image's lengths and offsets are sixteen bits.
inline constexpr size_t kMaxImageLength = 0xFFFF;
inline constexpr size_t kImageFixedLength = 16 + 2 * kGunCount + 4 * kGunCount;

// "ShootData_<g>.Shoot".
std::string GunFileName(int gun);
std::filesystem::path GunFilePath(const std::filesystem::path& folder, int gun);

// One bullet as the editor shows it.
struct Bullet {
    bool left = false;  // the horizontal move goes to the left, else to the right
    bool up = false;    // the vertical move goes upwards, else downwards
    int x = 0;
    int y = 0;
    int pauseMs = 0;
    bool operator==(const Bullet&) const = default;
};

// Whether a number is a bullet of a gun.
constexpr bool IsBullet(int bullet) {
    return bullet >= 0 && bullet < kBulletCount;
}

// The bullet as the gun document holds it. Any shape reads: missing or
// wrongly typed members give 0 and "to the right, downwards"; distances and
// the pause read as the device will take them (a pause written as text, as
// macro files write delays, reads by its digits).
Bullet ReadBullet(const Json::Value& gun, int bullet);
// Writes the bullet's six events into the document (made an object with an
// "Events" array when it is anything else; missing elements below the bullet
// become null; other members and events stay). Distances and the pause are
// clamped to what the device takes. Nothing for a number that is no bullet.
void WriteBullet(Json::Value& gun, int bullet, const Bullet& value);
// The bullet with its distances and pause within the device's range.
Bullet Clamped(Bullet value);

// Events a gun document sends: the size of its "Events" array, 0 otherwise.
size_t GunEventCount(const Json::Value& gun);
// The image's length for guns of these event counts.
size_t ShootImageLength(std::span<const size_t, kGunCount> eventCounts);
// The image of the four guns, or nothing when it would not fit its sixteen
// bit lengths (more than about 16,000 events).
std::optional<std::vector<uint8_t>> BuildShootImage(std::span<const Json::Value, kGunCount> guns);

// Whether an outside file may become a gun: a JSON object whose "Events", if
// there, is an array. The file's bytes when it may, else why not.
platform::Result<std::string> ReadGunFileText(const std::filesystem::path& path);

}  // namespace shooting
