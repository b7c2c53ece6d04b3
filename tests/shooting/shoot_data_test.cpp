// The gun files and the shooting image: bullets in and out of a document of
// any shape, and the image's bytes as the mouse reads them, written out by
// hand.

#include "shooting/shoot_data.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "profiles/json_file.h"
#include "support/temp_env.h"

namespace shooting {
namespace {

namespace fs = std::filesystem;

// Parses text through the profile JSON reader and fails the running test, showing the text, unless
// it parsed. The value is returned either way so the test can go on to its own checks.
Json::Value Parse(const std::string& text) {
    const profiles::JsonFileContent content = profiles::CJsonFile::Parse(text);
    EXPECT_EQ(content.state, profiles::JsonFileState::kParsed) << text;
    return content.value;
}

// Builds one event object with the four members a gun file's events carry, so expected events can
// be compared as whole objects.
Json::Value Event(const char* action, int button, const Json::Value& delay, int type) {
    Json::Value e(Json::objectValue);
    e["Action"] = action;
    e["Button"] = button;
    e["Delay"] = delay;
    e["Type"] = type;
    return e;
}

// A gun whose 30 bullets move x = b, y = b + 1 and wait 100 + b.
Json::Value CompleteGun() {
    // Bullets are written in order from 0 up, so the list grows to 30 × 6 = 180 events with no
    // null gaps; even bullets move left.
    Json::Value gun(Json::objectValue);
    for (int b = 0; b < kBulletCount; ++b)
        WriteBullet(gun, b,
                    {.left = b % 2 == 0, .up = false, .x = b, .y = b + 1, .pauseMs = 100 + b});
    return gun;
}

TEST(ShootData, GunFilesAreNamedByNumber) {
    EXPECT_EQ(GunFileName(0), "ShootData_0.Shoot");
    EXPECT_EQ(GunFilePath("/x/mouse", 3), fs::path("/x/mouse/ShootData_3.Shoot"));
}

TEST(ShootData, ABulletIsSixEventsAsTheEditorWritesThem) {
    Json::Value gun(Json::objectValue);
    // Bullet b owns events 6b to 6b + 5, so writing bullet 1 into an object with no Events makes a
    // list of 12 and leaves the first six unfilled.
    WriteBullet(gun, 1, {.left = true, .up = false, .x = 12, .y = 34, .pauseMs = 56});
    const Json::Value& events = gun["Events"];
    ASSERT_EQ(events.size(), 12u);
    // Bullet 0 was never written: its elements are null.
    for (Json::ArrayIndex i = 0; i < 6; ++i)
        EXPECT_TRUE(events[i].isNull()) << i;
    // x is the third event's Button, and y and the pause are the fourth event's Button and Delay.
    const Json::Value expected[] = {
        Event("down", 1, 10, 1), Event("up", 1, 0, 1),   Event("down", 12, 5, 4),
        Event("up", 34, 56, 5),  Event("down", 0, 0, 4), Event("up", 0, 0, 5),
    };
    for (Json::ArrayIndex k = 0; k < 6; ++k)
        EXPECT_EQ(events[6 + k], expected[k]) << k;
    // Reading takes the same members back out, so a written bullet reads back as it was given.
    EXPECT_EQ(ReadBullet(gun, 1),
              (Bullet{.left = true, .up = false, .x = 12, .y = 34, .pauseMs = 56}));
}

TEST(ShootData, SavingABulletKeepsEverythingElse) {
    // A list of 12 events already holds two bullets; bullet 5 lies past them at events 30 to 35.
    Json::Value gun = Parse(R"({"Name": "mine", "Events": []})");
    for (int i = 0; i < 12; ++i)
        gun["Events"].append(Event("up", 3, 7, 5));
    gun["Events"][2]["Note"] = "kept";
    // Writing bullet 5 touches only its own six events and grows the list to 36 with nulls in
    // between. The Name member and a member the bullets do not use are kept.
    WriteBullet(gun, 5, {.up = true, .x = 1, .y = 2, .pauseMs = 3});
    EXPECT_EQ(gun["Name"], "mine");
    ASSERT_EQ(gun["Events"].size(), 36u);
    EXPECT_EQ(gun["Events"][2]["Note"], "kept");
    for (Json::ArrayIndex i = 12; i < 30; ++i)
        EXPECT_TRUE(gun["Events"][i].isNull()) << i;

    // Events beyond the thirty bullets stay too.
    Json::Value full = CompleteGun();
    full["Events"].append(Event("down", 9, 9, 4));
    // Bullet 29 is events 174 to 179 of the 181, so the extra event at index 180 lies outside
    // every bullet.
    WriteBullet(full, 29, {.x = 200});
    ASSERT_EQ(full["Events"].size(), 181u);
    EXPECT_EQ(full["Events"][180], Event("down", 9, 9, 4));
}

TEST(ShootData, NoBulletOutsideTheGunIsReadOrWritten) {
    Json::Value gun = CompleteGun();
    const Json::Value before = gun;
    // Negative numbers and numbers from kBulletCount up fall outside the gun. Writing them changes
    // nothing, and reading them gives a default Bullet without touching the document.
    for (int bullet : {-1, -6, kBulletCount, 1000}) {
        WriteBullet(gun, bullet, {.x = 1, .y = 1, .pauseMs = 1});
        EXPECT_EQ(gun, before) << bullet;
        EXPECT_EQ(ReadBullet(gun, bullet), Bullet{}) << bullet;
    }
}

TEST(ShootData, DocumentsOfAnyShapeReadAsSomething) {
    struct Case {
        const char* what;
        const char* text;
        Bullet bullet0;
    };
    // Bullet 0 is read from events 2 and 3; where they are missing or of the wrong type its fields
    // stay default. Text delays and whole-valued floats read as numbers. Values beyond a byte or
    // sixteen bits are clamped, so 300 becomes 255, -4 becomes 0 and 70000 becomes 65535.
    const Case cases[] = {
        {"not an object", "[1, 2, 3]", {}},
        {"events not a list", R"({"Events": {"a": 1}})", {}},
        {"events of numbers", R"({"Events": [1, 2, 3, 4, 5, 6]})", {}},
        {"members of other types",
         R"({"Events": [null, null, {"Action": 7, "Button": "12"},
                        {"Action": ["down"], "Button": {"x": 1}, "Delay": [5]}]})",
         {}},
        {"a delay as text, as macro files write it",
         R"({"Events": [null, null, {"Action": "DOWN", "Button": 4},
                        {"Action": "down", "Button": 9.0, "Delay": "250"}]})",
         {.left = true, .up = true, .x = 4, .y = 9, .pauseMs = 250}},
        {"numbers past the device's range",
         R"({"Events": [null, null, {"Button": 300}, {"Button": -4, "Delay": 70000}]})",
         {.x = 255, .y = 0, .pauseMs = 65535}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Json::Value gun = Parse(c.text);
        EXPECT_EQ(ReadBullet(gun, 0), c.bullet0);
        // Writing makes it a gun and keeps what it can.
        Json::Value written = gun;
        // Writing must work on each of these shapes, even a list or an Events object, so the
        // result holds at least bullet 0's six events.
        WriteBullet(written, 0, {.x = 7});
        EXPECT_EQ(ReadBullet(written, 0).x, 7);
        EXPECT_GE(GunEventCount(written), 6u);
    }
}

TEST(ShootData, DistancesAndPausesAreClampedToTheDevice) {
    // x and y are held to 0..255 and the pause to 0..65535, both in the Bullet read back and in
    // the event members themselves. Values already at a limit pass through unchanged.
    const struct {
        Bullet in;
        Bullet out;
    } cases[] = {
        {{.x = 300, .y = 256, .pauseMs = 70000}, {.x = 255, .y = 255, .pauseMs = 65535}},
        {{.x = -1, .y = -300, .pauseMs = -5}, {.x = 0, .y = 0, .pauseMs = 0}},
        {{.x = 255, .y = 0, .pauseMs = 65535}, {.x = 255, .y = 0, .pauseMs = 65535}},
    };
    for (const auto& c : cases) {
        Json::Value gun;
        WriteBullet(gun, 0, c.in);
        EXPECT_EQ(ReadBullet(gun, 0), c.out);
        EXPECT_EQ(gun["Events"][2]["Button"].asInt(), c.out.x);
        EXPECT_EQ(gun["Events"][3]["Delay"].asInt(), c.out.pauseMs);
    }
}

TEST(ShootImage, BytesOfSmallGuns) {
    // Gun 0: a click; gun 1: no file; gun 2: one move with a text delay of
    // 300; gun 3: one null event.
    std::array<Json::Value, kGunCount> guns;
    guns[0] = Parse(R"({"Events": [{"Action": "down", "Button": 1, "Delay": 10, "Type": 1},
                                   {"Action": "up", "Button": 1, "Delay": 0, "Type": 1}]})");
    guns[2] = Parse(R"({"Events": [{"Action": "down", "Button": 5, "Delay": "300", "Type": 4}]})");
    guns[3] = Parse(R"({"Events": [null]})");
    // Each gun's record is a four-byte event count followed by four bytes per event. Gun 0 takes 4
    // + 2 × 4 = 12 bytes, a missing gun only its zero count, and a null event four zero bytes. The
    // 16-byte header is followed by four two-byte offsets, so the records start at 24.
    const std::vector<uint8_t> expected = {
        0xAA, 0x55, 0x38, 0x00, 0x04, 0x00, 0,    0,    0,    0,    0,    0,
        0,    0,    0,    0,                                                     // header, 56 bytes
        0x18, 0x00, 0x24, 0x00, 0x28, 0x00, 0x30, 0x00,                          // 24, 36, 40, 48
        0x02, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x81, 0x01, 0x00, 0x00, 0x01, 0x01,  // gun 0
        0x00, 0x00, 0x00, 0x00,                                                  // gun 1
        0x01, 0x00, 0x00, 0x00, 0x2C, 0x01, 0x84, 0x05,                          // gun 2
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                          // gun 3
    };
    // The result is optional; these small guns fit.
    const auto image = BuildShootImage(guns);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(*image, expected);
}

TEST(ShootImage, FourCompleteGuns) {
    std::array<Json::Value, kGunCount> guns;
    // fill copies one 180-event gun into all four.
    guns.fill(CompleteGun());
    const auto image = BuildShootImage(guns);
    ASSERT_TRUE(image.has_value());
    // Each record is 4 + 180 × 4 = 724 bytes, so the total is 24 + 4 × 724 = 2920. The records
    // start at 24, 748, 1472 and 2196; the header holds these offsets and the total length in
    // bytes 2 and 3, low byte first.
    ASSERT_EQ(image->size(), 2920u);
    const std::vector<uint8_t> head(image->begin(), image->begin() + 24);
    EXPECT_EQ(head, (std::vector<uint8_t>{0xAA, 0x55, 0x68, 0x0B, 0x04, 0x00, 0,    0,
                                          0,    0,    0,    0,    0,    0,    0,    0,
                                          0x18, 0x00, 0xEC, 0x02, 0xC0, 0x05, 0x94, 0x08}));
    // Gun 3's record: 180 events, then bullet 0 (to the left) and bullet 1.
    const std::vector<uint8_t> gun3(image->begin() + 2196, image->begin() + 2196 + 4 + 48);
    EXPECT_EQ(gun3, (std::vector<uint8_t>{
                        0xB4, 0x00, 0x00, 0x00,                          //
                        0x0A, 0x00, 0x81, 0x01, 0x00, 0x00, 0x01, 0x01,  // click
                        0x05, 0x00, 0x84, 0x00, 0x64, 0x00, 0x05, 0x01,  // 0 left, 1 down, 100 ms
                        0x00, 0x00, 0x84, 0x00, 0x00, 0x00, 0x05, 0x00,  //
                        0x0A, 0x00, 0x81, 0x01, 0x00, 0x00, 0x01, 0x01,  // bullet 1
                        0x05, 0x00, 0x04, 0x01, 0x65, 0x00, 0x05, 0x02,  // 1 right, 2 down, 101 ms
                        0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x05, 0x00}));
}

TEST(ShootImage, NumbersPastTheDeviceAreClampedNotCut) {
    // Written by hand outside the editor: 300 would go out as 44 and 70000
    // as 4464 if only their low bits were sent.
    std::array<Json::Value, kGunCount> guns;
    guns[0] = Parse(R"({"Events": [{"Action": "up", "Button": 300, "Delay": 70000, "Type": 4},
                                   {"Action": "up", "Button": 2, "Delay": "70000", "Type": 5}]})");
    const auto image = BuildShootImage(guns);
    ASSERT_TRUE(image.has_value());
    // Gun 0's two events start after the 24-byte header and its own 4-byte count. The three empty
    // records after them take the last 12 bytes.
    EXPECT_EQ(std::vector<uint8_t>(image->begin() + 28, image->end() - 12),
              (std::vector<uint8_t>{0xFF, 0xFF, 0x04, 0xFF, 0xFF, 0xFF, 0x05, 0x02}));
}

TEST(ShootImage, MoreEventsThanSixteenBitsCarryAreRefused) {
    // 40 + 4 * 16373 = 65532 fits; one event more would wrap the length.
    std::array<Json::Value, kGunCount> guns;
    // Gun 1 gets 16373 null events; the other guns are absent and add only their four-byte counts.
    guns[1] = Json::Value(Json::objectValue);
    guns[1]["Events"] = Json::Value(Json::arrayValue);
    guns[1]["Events"].resize(16373);
    const auto fits = BuildShootImage(guns);
    ASSERT_TRUE(fits.has_value());
    EXPECT_EQ(fits->size(), 65532u);
    EXPECT_EQ((*fits)[2] | (*fits)[3] << 8, 65532);
    // One null event in gun 3 brings the total to 65536, which no longer fits in sixteen bits, so
    // no image is built.
    guns[3] = Parse(R"({"Events": [null]})");
    EXPECT_FALSE(BuildShootImage(guns).has_value());
}

class GunFileText : public ::testing::Test {
protected:
    // Writes the text to a file of the given name in the temporary root and returns its path. The
    // stream truncates, so each case replaces what the previous case left there.
    fs::path Write(const std::string& name, const std::string& text) {
        const fs::path path = env.Root() / name;
        std::ofstream(path) << text;
        return path;
    }
    testsupport::TempEnv env;
};

TEST_F(GunFileText, OnlyGunsAreTaken) {
    struct Case {
        const char* what;
        std::string text;
        bool taken;
    };
    // A file is taken when it parses as a JSON object whose Events member, if present, is a list.
    // The text returned is the file's content unchanged.
    const Case cases[] = {
        {"a gun", R"({"Events": [null]})", true},
        {"an object without events", R"({"Other": 1})", true},
        {"empty", "", false},
        {"malformed", "{\"Events\": [", false},
        {"a list", "[1]", false},
        {"events that are no list", R"({"Events": 5})", false},
    };
    for (const Case& c : cases) {
        const fs::path path = Write("gun.shoot", c.text);
        const platform::Result<std::string> read = ReadGunFileText(path);
        EXPECT_EQ(read.ok(), c.taken) << c.what;
        if (read.ok()) {
            EXPECT_EQ(*read, c.text) << c.what;
        }
    }
    // A missing path and a directory are both refused.
    EXPECT_FALSE(ReadGunFileText(env.Root() / "none.shoot").ok());
    EXPECT_FALSE(ReadGunFileText(env.Root()).ok());  // a folder
}

}  // namespace
}  // namespace shooting
