// Every command of the protocol, byte for byte: the requests the host sends
// and the answers the device gives, over the cable (pieces of up to 56 bytes)
// and through the receiver (pieces of up to 24; shooting patterns and the
// status still in whole reports). The bytes are written out here from the
// protocol's description, computed by neither side's code: report id 4, the
// check word (the sum of bytes 3..63, low byte first), the command, the
// piece's length, its offset low byte then high byte, the status, the data.
// CDeviceProtocol must send exactly these requests, and the simulated device
// must give exactly these answers, to requests sent by the host's code and to
// these same bytes sent raw.
//
// The device's memory holds recognisable bytes before each case: the
// information block c0 c1 ..., settings 40 41 ... from offset 0x0128, the key
// matrix 90 91 ..., the LED slots 10 11 ..., page 1 of the colour pages
// 60 61 ..., the status a0 a1 ... from offset 2. What the host writes counts
// up from 00. The key tables are a block of 60 bytes.

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/simulated_device.h"
#include "support/temp_env.h"
#include "transport/device_protocol.h"

namespace {

using sim::Link;
using sim::Region;
using transport::CDeviceProtocol;

using Report = std::array<uint8_t, 64>;

// One report as text: the eight header bytes, a bar, the data bytes. Every
// byte not written is zero, as every frame starts as 64 zero bytes.
Report Parse(std::string_view text) {
    // Value-initialised to zeros, so a text of only the eight header bytes still yields a full
    // 64-byte report with 56 trailing zeros, and a data part shorter than 56 bytes leaves the tail
    // at zero.
    Report r{};
    std::size_t n = 0;
    // Walks the text two hex digits at a time; anything that is not a hex digit, the spaces and
    // the bar included, is skipped. The bar therefore only separates the text for the reader and
    // for DataOf.
    for (std::size_t i = 0; i < text.size();) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        // Both checks report a malformed text as a test failure without stopping the test: more
        // than 64 bytes, or a hex digit that has no partner.
        EXPECT_LT(n, r.size()) << text;
        EXPECT_TRUE(i + 1 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])))
            << text;
        // Stops instead of writing past the 64 bytes or reading past the end of the text, and
        // keeps what was parsed so far.
        if (n >= r.size() || i + 1 >= text.size()) {
            break;
        }
        // Each pair is read as one base-16 byte. For example, "04 25 00 03 22" gives r[0]=0x04,
        // r[1]=0x25, r[2]=0x00, r[3]=0x03 and r[4]=0x22.
        r[n++] = static_cast<uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16));
        i += 2;
    }
    return r;
}

// The data bytes of a report's text (after the bar).
std::vector<uint8_t> DataOf(std::string_view text) {
    // A text with no bar carries no data and gives an empty vector. This holds for the requests of
    // reads and for the answers of writes and of the bare commands.
    const std::size_t bar = text.find('|');
    if (bar == std::string_view::npos) {
        return {};
    }
    const Report r = Parse(text);
    // Byte 4 of the header is the piece's length, so the data ends where the header says and not
    // where the text does. For example, "04 50 02 05 04 60 01 00 | 78 79 7a 7b" gives a count of 4
    // and the bytes 78..7b. Every length in the table is at most 56 (0x38), so 8 + count stays
    // inside the 64 bytes.
    const std::size_t count = r[4];
    return {r.begin() + 8, r.begin() + 8 + static_cast<std::ptrdiff_t>(count)};
}

// Writes each byte as two lowercase hex digits followed by a space. Both sides of every comparison
// go through it, so failures print readable bytes while only the byte values decide equality.
std::string Hex(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += kDigits[b >> 4];
        s += kDigits[b & 0x0F];
        s += ' ';
    }
    return s;
}

// What the host writes: 00 01 02 ...
std::span<const uint8_t> Data(std::size_t n) {
    // Built once, on the first call, holding the bytes 00..3b. Data(n) hands out the first n of
    // them, so n must be at most 60, which is the largest amount any case writes.
    static const std::array<uint8_t, 60> kCounting = [] {
        std::array<uint8_t, 60> a{};
        for (std::size_t i = 0; i < a.size(); ++i) {
            a[i] = static_cast<uint8_t>(i);
        }
        return a;
    }();
    return std::span(kCounting).first(n);
}

// Where the operations read into.
struct Out {
    // A fresh Out is made for each case, so a read of fewer bytes leaves the rest at zero. 512 is
    // more than any length read here.
    std::array<uint8_t, 512> bytes{};
    std::span<uint8_t> First(std::size_t n) { return std::span(bytes).first(n); }
    // A fixed-size span of 34, the length of the information block that the ReadDeviceInfo cases
    // expect.
    std::span<uint8_t, 34> Info() { return std::span(bytes).first<34>(); }
};

// One request and the single answer expected to it, both in the text form that Parse reads. A data
// part after the bar appears only when that frame carries data.
struct Frame {
    const char* request;
    const char* answer;
};

// One host operation on one link. op must return 1. frames lists, in sending order, every report
// the device should log for the operation; it is empty when the operation sends nothing, as
// CheckLink does on the cable.
struct Case {
    const char* what;
    Link link;
    std::function<int(CDeviceProtocol&, Out&)> op;
    std::vector<Frame> frames;
};

// In the order a host would send them: the transfer opened first and closed
// last, so the device has nothing to object to.
// clang-format off
const std::vector<Case>& Cases() {
    // The check words can be verified by hand. For the request "04 25 00 03 22", bytes 3..63 sum
    // to 0x03 + 0x22 = 0x25, which is sent as 25 00. Offsets follow the pieces: 60 settings bytes
    // at 0x0128 travel over the cable as 56 bytes at 0x0128 and 4 at 0x0160. Through the receiver
    // they travel as 24 at 0x0128, 24 at 0x0140 and 12 at 0x0158. The paged offset is page × size,
    // so 1 × 512 gives 0x0200.
    static const std::vector<Case> cases = {
    {"BeginTransfer",
     Link::Cable,
     [](CDeviceProtocol& p, Out&) { return p.BeginTransfer(); },
     {
         {"04 01 00 01 00 00 00 00",
          "04 01 00 01 00 00 00 00"},
     }},
    {"ReadDeviceInfo, 34 bytes",
     Link::Cable,
     [](CDeviceProtocol& p, Out& out) { return p.ReadDeviceInfo(out.Info()); },
     {
         {"04 25 00 03 22 00 00 00",
          "04 d6 1b 03 22 00 00 00 | c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 ca cb cc cd ce cf d0 d1 d2 d3 d4 d5 d6 d7 d8 d9 da db dc dd de df e0 e1"},
     }},
    {"ReadSettings, 60 bytes at 0x0128",
     Link::Cable,
     [](CDeviceProtocol& p, Out& out) { return p.ReadSettings(out.First(60), 0x0128); },
     {
         {"04 66 00 05 38 28 01 00",
          "04 6a 14 05 38 28 01 00 | 40 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 51 52 53 54 55 56 57 58 59 5a 5b 5c 5d 5e 5f 60 61 62 63 64 65 66 67 68 69 6a 6b 6c 6d 6e 6f 70 71 72 73 74 75 76 77"},
         {"04 6a 00 05 04 60 01 00",
          "04 50 02 05 04 60 01 00 | 78 79 7a 7b"},
     }},
    {"WriteSettings, 60 bytes at 0x0128",
     Link::Cable,
     [](CDeviceProtocol& p, Out&) { return p.WriteSettings(Data(60), 0x0128); },
     {
         {"04 6b 06 06 38 28 01 00 | 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f 20 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f 30 31 32 33 34 35 36 37",
          "04 67 00 06 38 28 01 00"},
         {"04 51 01 06 04 60 01 00 | 38 39 3a 3b",
          "04 6b 00 06 04 60 01 00"},
     }},
    {"ReadKeyTable, a block of 60",
     Link::Cable,
     [](CDeviceProtocol& p, Out& out) { return p.ReadKeyTable(out.First(60)); },
     {
         {"04 3f 00 07 38 00 00 00",
          "04 c3 25 07 38 00 00 00 | 90 91 92 93 94 95 96 97 98 99 9a 9b 9c 9d 9e 9f a0 a1 a2 a3 a4 a5 a6 a7 a8 a9 aa ab ac ad ae af b0 b1 b2 b3 b4 b5 b6 b7 b8 b9 ba bb bc bd be bf c0 c1 c2 c3 c4 c5 c6 c7"},
         {"04 43 00 07 04 38 00 00",
          "04 69 03 07 04 38 00 00 | c8 c9 ca cb"},
     }},
    {"WriteKeyTable, a block of 60",
     Link::Cable,
     [](CDeviceProtocol& p, Out&) { return p.WriteKeyTable(Data(60), 0); },
     {
         {"04 45 06 09 38 00 00 00 | 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f 20 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f 30 31 32 33 34 35 36 37",
          "04 41 00 09 38 00 00 00"},
         {"04 2b 01 09 04 38 00 00 | 38 39 3a 3b",
          "04 45 00 09 04 38 00 00"},
     }},
    {"ReadPagedBlock, 30 bytes of page 1 of 512",
     Link::Cable,
     [](CDeviceProtocol& p, Out& out) { return p.ReadPagedBlock(out.First(30), 1, 512); },
     {
         {"04 2a 00 0a 1e 00 02 00",
          "04 1d 0d 0a 1e 00 02 00 | 60 61 62 63 64 65 66 67 68 69 6a 6b 6c 6d 6e 6f 70 71 72 73 74 75 76 77 78 79 7a 7b 7c 7d"},
     }},
    {"WritePagedBlock, 30 bytes of page 1 of 512",
     Link::Cable,
     [](CDeviceProtocol& p, Out&) { return p.WritePagedBlock(Data(30), 1, 512); },
     {
         {"04 de 01 0b 1e 00 02 00 | 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d",
          "04 2b 00 0b 1e 00 02 00"},
     }},
    {"StreamLightFrame, 30 bytes",
     Link::Cable,
     [](CDeviceProtocol& p, Out&) { return p.StreamLightFrame(Data(30)); },
     {
         {"04 e3 01 12 1e 00 00 00 | 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d",
          "04 30 00 12 1e 00 00 00"},
     }},
    {"WriteMacroData, 60 bytes",
     Link::Cable,
     [](CDeviceProtocol& p, Out&) { return p.WriteMacroData(Data(60)); },
     {
         {"04 51 06 15 38 00 00 00 | 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f 20 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f 30 31 32 33 34 35 36 37",
          "04 4d 00 15 38 00 00 00"},
         {"04 37 01 15 04 38 00 00 | 38 39 3a 3b",
          "04 51 00 15 04 38 00 00"},
     }},
    {"WriteShootData, 60 bytes",
     Link::Cable,
     [](CDeviceProtocol& p, Out&) { return p.WriteShootData(Data(60)); },
     {
         {"04 53 06 17 38 00 00 00 | 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f 20 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f 30 31 32 33 34 35 36 37",
          "04 4f 00 17 38 00 00 00"},
         {"04 39 01 17 04 38 00 00 | 38 39 3a 3b",
          "04 53 00 17 04 38 00 00"},
     }},
    {"ReadStatus, 6 bytes at 2",
     Link::Cable,
     [](CDeviceProtocol& p, Out& out) { return p.ReadStatus(out.First(6), 2); },
     {
         {"04 22 00 1a 06 02 00 00",
          "04 f1 03 1a 06 02 00 00 | a0 a1 a2 a3 a4 a5"},
     }},
    {"ReadKeyTableShort, a third of a block of 60",
     Link::Cable,
     [](CDeviceProtocol& p, Out& out) { return p.ReadKeyTableShort(out.First(20)); },
     {
         {"04 2f 00 1b 14 00 00 00",
          "04 2d 02 1b 14 00 00 00 | 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f 20 21 22 23"},
     }},
    {"EnableHostLighting",
     Link::Cable,
     [](CDeviceProtocol& p, Out&) { return p.EnableHostLighting(); },
     {
         {"04 1c 00 1c 00 00 00 00",
          "04 1c 00 1c 00 00 00 00"},
     }},
    {"WriteKeyTable2, a block of 60",
     Link::Cable,
     [](CDeviceProtocol& p, Out&) { return p.WriteKeyTable2(Data(60), 0); },
     {
         {"04 63 06 27 38 00 00 00 | 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f 20 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f 30 31 32 33 34 35 36 37",
          "04 5f 00 27 38 00 00 00"},
         {"04 49 01 27 04 38 00 00 | 38 39 3a 3b",
          "04 63 00 27 04 38 00 00"},
     }},
    {"WriteKeyTable3, a block of 60",
     Link::Cable,
     [](CDeviceProtocol& p, Out&) { return p.WriteKeyTable3(Data(60), 0); },
     {
         {"04 64 06 28 38 00 00 00 | 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f 20 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f 30 31 32 33 34 35 36 37",
          "04 60 00 28 38 00 00 00"},
         {"04 4a 01 28 04 38 00 00 | 38 39 3a 3b",
          "04 64 00 28 04 38 00 00"},
     }},
    {"CheckLink sends nothing on the cable",
     Link::Cable,
     [](CDeviceProtocol& p, Out&) { return p.CheckLink() ? 1 : 0; },
     {
     }},
    {"EndTransfer",
     Link::Cable,
     [](CDeviceProtocol& p, Out&) { return p.EndTransfer(); },
     {
         {"04 02 00 02 00 00 00 00",
          "04 02 00 02 00 00 00 00"},
     }},
    {"BeginTransfer",
     Link::Receiver,
     [](CDeviceProtocol& p, Out&) { return p.BeginTransfer(); },
     {
         {"04 01 00 01 00 00 00 00",
          "04 01 00 01 00 00 00 00"},
     }},
    {"ReadDeviceInfo, 34 bytes",
     Link::Receiver,
     [](CDeviceProtocol& p, Out& out) { return p.ReadDeviceInfo(out.Info()); },
     {
         {"04 1b 00 03 18 00 00 00",
          "04 2f 13 03 18 00 00 00 | c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 ca cb cc cd ce cf d0 d1 d2 d3 d4 d5 d6 d7"},
         {"04 25 00 03 0a 18 00 00",
          "04 c2 08 03 0a 18 00 00 | d8 d9 da db dc dd de df e0 e1"},
     }},
    {"ReadSettings, 60 bytes at 0x0128",
     Link::Receiver,
     [](CDeviceProtocol& p, Out& out) { return p.ReadSettings(out.First(60), 0x0128); },
     {
         {"04 46 00 05 18 28 01 00",
          "04 5a 07 05 18 28 01 00 | 40 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 51 52 53 54 55 56 57"},
         {"04 5e 00 05 18 40 01 00",
          "04 b2 09 05 18 40 01 00 | 58 59 5a 5b 5c 5d 5e 5f 60 61 62 63 64 65 66 67 68 69 6a 6b 6c 6d 6e 6f"},
         {"04 6a 00 05 0c 58 01 00",
          "04 ec 05 05 0c 58 01 00 | 70 71 72 73 74 75 76 77 78 79 7a 7b"},
     }},
    {"WriteSettings, 60 bytes at 0x0128",
     Link::Receiver,
     [](CDeviceProtocol& p, Out&) { return p.WriteSettings(Data(60), 0x0128); },
     {
         {"04 5b 01 06 18 28 01 00 | 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17",
          "04 47 00 06 18 28 01 00"},
         {"04 b3 03 06 18 40 01 00 | 18 19 1a 1b 1c 1d 1e 1f 20 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f",
          "04 5f 00 06 18 40 01 00"},
         {"04 ed 02 06 0c 58 01 00 | 30 31 32 33 34 35 36 37 38 39 3a 3b",
          "04 6b 00 06 0c 58 01 00"},
     }},
    {"ReadKeyTable, a block of 60",
     Link::Receiver,
     [](CDeviceProtocol& p, Out& out) { return p.ReadKeyTable(out.First(60)); },
     {
         {"04 1f 00 07 18 00 00 00",
          "04 b3 0e 07 18 00 00 00 | 90 91 92 93 94 95 96 97 98 99 9a 9b 9c 9d 9e 9f a0 a1 a2 a3 a4 a5 a6 a7"},
         {"04 37 00 07 18 18 00 00",
          "04 0b 11 07 18 18 00 00 | a8 a9 aa ab ac ad ae af b0 b1 b2 b3 b4 b5 b6 b7 b8 b9 ba bb bc bd be bf"},
         {"04 43 00 07 0c 30 00 00",
          "04 85 09 07 0c 30 00 00 | c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 ca cb"},
     }},
    {"WriteKeyTable, a block of 60",
     Link::Receiver,
     [](CDeviceProtocol& p, Out&) { return p.WriteKeyTable(Data(60), 0); },
     {
         {"04 35 01 09 18 00 00 00 | 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17",
          "04 21 00 09 18 00 00 00"},
         {"04 8d 03 09 18 18 00 00 | 18 19 1a 1b 1c 1d 1e 1f 20 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f",
          "04 39 00 09 18 18 00 00"},
         {"04 c7 02 09 0c 30 00 00 | 30 31 32 33 34 35 36 37 38 39 3a 3b",
          "04 45 00 09 0c 30 00 00"},
     }},
    {"ReadPagedBlock, 30 bytes of page 1 of 512",
     Link::Receiver,
     [](CDeviceProtocol& p, Out& out) { return p.ReadPagedBlock(out.First(30), 1, 512); },
     {
         {"04 24 00 0a 18 00 02 00",
          "04 38 0a 0a 18 00 02 00 | 60 61 62 63 64 65 66 67 68 69 6a 6b 6c 6d 6e 6f 70 71 72 73 74 75 76 77"},
         {"04 2a 00 0a 06 18 02 00",
          "04 09 03 0a 06 18 02 00 | 78 79 7a 7b 7c 7d"},
     }},
    {"WritePagedBlock, 30 bytes of page 1 of 512",
     Link::Receiver,
     [](CDeviceProtocol& p, Out&) { return p.WritePagedBlock(Data(30), 1, 512); },
     {
         {"04 39 01 0b 18 00 02 00 | 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17",
          "04 25 00 0b 18 00 02 00"},
         {"04 ca 00 0b 06 18 02 00 | 18 19 1a 1b 1c 1d",
          "04 2b 00 0b 06 18 02 00"},
     }},
    {"StreamLightFrame, 30 bytes",
     Link::Receiver,
     [](CDeviceProtocol& p, Out&) { return p.StreamLightFrame(Data(30)); },
     {
         {"04 3e 01 12 18 00 00 00 | 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17",
          "04 2a 00 12 18 00 00 00"},
         {"04 cf 00 12 06 18 00 00 | 18 19 1a 1b 1c 1d",
          "04 30 00 12 06 18 00 00"},
     }},
    {"WriteMacroData, 60 bytes",
     Link::Receiver,
     [](CDeviceProtocol& p, Out&) { return p.WriteMacroData(Data(60)); },
     {
         {"04 41 01 15 18 00 00 00 | 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17",
          "04 2d 00 15 18 00 00 00"},
         {"04 99 03 15 18 18 00 00 | 18 19 1a 1b 1c 1d 1e 1f 20 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f",
          "04 45 00 15 18 18 00 00"},
         {"04 d3 02 15 0c 30 00 00 | 30 31 32 33 34 35 36 37 38 39 3a 3b",
          "04 51 00 15 0c 30 00 00"},
     }},
    {"WriteShootData, 60 bytes",
     Link::Receiver,
     [](CDeviceProtocol& p, Out&) { return p.WriteShootData(Data(60)); },
     {
         {"04 53 06 17 38 00 00 00 | 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f 20 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f 30 31 32 33 34 35 36 37",
          "04 4f 00 17 38 00 00 00"},
         {"04 39 01 17 04 38 00 00 | 38 39 3a 3b",
          "04 53 00 17 04 38 00 00"},
     }},
    {"ReadStatus, 6 bytes at 2",
     Link::Receiver,
     [](CDeviceProtocol& p, Out& out) { return p.ReadStatus(out.First(6), 2); },
     {
         {"04 22 00 1a 06 02 00 00",
          "04 f1 03 1a 06 02 00 00 | a0 a1 a2 a3 a4 a5"},
     }},
    {"ReadKeyTableShort, a third of a block of 60",
     Link::Receiver,
     [](CDeviceProtocol& p, Out& out) { return p.ReadKeyTableShort(out.First(20)); },
     {
         {"04 2f 00 1b 14 00 00 00",
          "04 2d 02 1b 14 00 00 00 | 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f 20 21 22 23"},
     }},
    {"EnableHostLighting",
     Link::Receiver,
     [](CDeviceProtocol& p, Out&) { return p.EnableHostLighting(); },
     {
         {"04 1c 00 1c 00 00 00 00",
          "04 1c 00 1c 00 00 00 00"},
     }},
    {"WriteKeyTable2, a block of 60",
     Link::Receiver,
     [](CDeviceProtocol& p, Out&) { return p.WriteKeyTable2(Data(60), 0); },
     {
         {"04 53 01 27 18 00 00 00 | 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17",
          "04 3f 00 27 18 00 00 00"},
         {"04 ab 03 27 18 18 00 00 | 18 19 1a 1b 1c 1d 1e 1f 20 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f",
          "04 57 00 27 18 18 00 00"},
         {"04 e5 02 27 0c 30 00 00 | 30 31 32 33 34 35 36 37 38 39 3a 3b",
          "04 63 00 27 0c 30 00 00"},
     }},
    {"WriteKeyTable3, a block of 60",
     Link::Receiver,
     [](CDeviceProtocol& p, Out&) { return p.WriteKeyTable3(Data(60), 0); },
     {
         {"04 54 01 28 18 00 00 00 | 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17",
          "04 40 00 28 18 00 00 00"},
         {"04 ac 03 28 18 18 00 00 | 18 19 1a 1b 1c 1d 1e 1f 20 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f",
          "04 58 00 28 18 18 00 00"},
         {"04 e6 02 28 0c 30 00 00 | 30 31 32 33 34 35 36 37 38 39 3a 3b",
          "04 64 00 28 0c 30 00 00"},
     }},
    {"CheckLink",
     Link::Receiver,
     [](CDeviceProtocol& p, Out&) { return p.CheckLink() ? 1 : 0; },
     {
         {"04 aa 00 aa 00 00 00 00",
          "04 a9 01 aa 00 00 00 00 | ff"},
     }},
    {"EndTransfer",
     Link::Receiver,
     [](CDeviceProtocol& p, Out&) { return p.EndTransfer(); },
     {
         {"04 02 00 02 00 00 00 00",
          "04 02 00 02 00 00 00 00"},
     }},

    };
    // All cable cases come first, then all receiver cases, and each link's run is bracketed by its
    // own BeginTransfer and EndTransfer. The first test depends on this order, because the device
    // is built once per test and is not rebuilt between cases.
    return cases;
}
// clang-format on

class GoldenFrames : public ::testing::Test {
protected:
    // Runs before each test. One simulated device serves both links on two sockets under the
    // environment's runtime folder, and each link gets its own CDeviceProtocol, so the two tests
    // share no device state.
    void SetUp() override {
        const std::filesystem::path folder = m_env.RuntimeDir() / "vhid";
        std::filesystem::create_directories(folder);
        auto device = sim::SimulatedDevice::ServeBothLinks(sim::KeyboardModel(), folder / "kb.sock",
                                                           folder / "kbrx.sock");
        ASSERT_TRUE(device) << device.error().message;
        m_device = std::move(*device);
        // A failed ASSERT here ends SetUp, and the test body is then not run.
        for (Link link : {Link::Cable, Link::Receiver}) {
            CDeviceProtocol& p = Protocol(link);
            ASSERT_TRUE(p.Connect(link == Link::Cable ? transport::ConnectionMode::Cable
                                                      : transport::ConnectionMode::Receiver,
                                  m_device->CommandPath(link)));
            // 60 matches the key-table block that the key cases move; ReadKeyTableShort reads 20
            // bytes, a third of that block.
            ASSERT_TRUE(p.SetBlockSize(60));
        }
    }

    CDeviceProtocol& Protocol(Link link) { return link == Link::Cable ? m_cable : m_receiver; }

    // The recognisable bytes the reads find.
    void Preload() {
        // Rewrites the bytes each read expects, which also undoes what earlier write cases left
        // behind. For example, cable WriteSettings leaves 00..3b at 0x0128 before the receiver's
        // ReadSettings runs.
        sim::Firmware& fw = m_device->Core();
        auto counting = [](uint8_t first, std::size_t n) {
            std::vector<uint8_t> v(n);
            for (std::size_t i = 0; i < n; ++i) {
                v[i] = static_cast<uint8_t>(first + i);
            }
            return v;
        };
        // The lengths match the reads: 34 information bytes, 60 settings bytes from 0x0128, one
        // 60-byte key block, 20 LED bytes (the 10..23 that ReadKeyTableShort answers with), 30
        // paged bytes at 0x0200, and 6 status bytes from offset 2.
        fw.WriteRegion(Region::Info, 0, counting(0xC0, 34));
        fw.WriteRegion(Region::Settings, 0x0128, counting(0x40, 60));
        fw.WriteRegion(Region::KeyMatrix, 0, counting(0x90, 60));
        fw.WriteRegion(Region::LedTable, 0, counting(0x10, 20));
        fw.WriteRegion(Region::Paged, 0x0200, counting(0x60, 30));
        fw.WriteRegion(Region::Status, 2, counting(0xA0, 6));
        // Done last, so that ReceivedFrames afterwards holds only the frames of the operation
        // under test.
        fw.ClearLog();
    }

    testsupport::TempEnv m_env;
    std::unique_ptr<sim::SimulatedDevice> m_device;
    // One protocol object per link, connected once in SetUp and reused by every case of that link.
    CDeviceProtocol m_cable;
    CDeviceProtocol m_receiver;
};

// Each operation of the host, on each link: the requests it sends and the
// answers the device gives, byte for byte, and what the host makes of them.
TEST_F(GoldenFrames, TheHostSendsTheseRequestsAndTheDeviceGivesTheseAnswers) {
    // Cases run in table order against one device, and nothing but Preload happens between them.
    for (const Case& c : Cases()) {
        SCOPED_TRACE(std::string(c.what) + (c.link == Link::Cable ? " (cable)" : " (receiver)"));
        Preload();
        Out out;
        // The cable CheckLink returns true without sending anything, which is why its expected
        // frame list is empty while the op still must yield 1.
        EXPECT_EQ(c.op(Protocol(c.link), out), 1);
        const std::vector<sim::LoggedFrame> seen = m_device->Core().ReceivedFrames();
        // A different count ends the whole test and not only this case, because the loop below
        // indexes both lists with the same index.
        ASSERT_EQ(seen.size(), c.frames.size());
        std::vector<uint8_t> read;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            const Report request = Parse(c.frames[i].request);
            const Report answer = Parse(c.frames[i].answer);
            EXPECT_EQ(seen[i].link, c.link);
            // Every request goes out as a full 64-byte report, whatever the length of its piece.
            EXPECT_EQ(seen[i].length, 64u);
            EXPECT_EQ(Hex(seen[i].bytes), Hex(request));
            // Each request must get exactly one answer report. That answer is compared whole,
            // header and check word included.
            ASSERT_EQ(seen[i].reply.count, 1u);
            EXPECT_EQ(Hex(seen[i].reply.reports[0].View()), Hex(answer));
            // Collects the answers' data in order. For a read split into pieces this rebuilds the
            // whole block; for example, the receiver's 60-byte settings read gives 24 + 24 + 12
            // bytes.
            const std::vector<uint8_t> data = DataOf(c.frames[i].answer);
            read.insert(read.end(), data.begin(), data.end());
        }
        // What a read hands its caller is the answers' data.
        if (!read.empty()) {
            EXPECT_EQ(Hex(std::span(out.bytes).first(read.size())), Hex(read));
        }
        // Any violation the device's core reports after the operation fails this case.
        EXPECT_TRUE(m_device->Core().Violations().empty());
    }
    // After every case of both links no transfer may remain open. This holds only if each link's
    // EndTransfer case ran last for that link.
    EXPECT_FALSE(m_device->Core().TransferOpen());
}

// The same requests sent raw: the device answers them with exactly these
// bytes, as the host receives them.
TEST_F(GoldenFrames, TheDeviceAnswersTheseRequestsWithTheseBytes) {
    // No host operation is involved here. Each request text goes to the device through Exchange
    // exactly as written, and the reply must match the expected text byte for byte.
    for (const Case& c : Cases()) {
        SCOPED_TRACE(std::string(c.what) + (c.link == Link::Cable ? " (cable)" : " (receiver)"));
        for (const Frame& f : c.frames) {
            // Called before every frame rather than every case, so each piece, including the later
            // pieces of a write, meets the memory the expected answers were written against.
            Preload();
            const Report request = Parse(f.request);
            transport::Answer answer;
            // Exchange is expected to return 1 and to fill answer with the device's reply to this
            // one request.
            EXPECT_EQ(Protocol(c.link).Exchange(request, answer), 1);
            // The reply must be a full 64-byte report, so the comparison below covers all of it,
            // the zero tail included.
            EXPECT_EQ(answer.received, 64u);
            EXPECT_EQ(Hex(answer.bytes), Hex(Parse(f.answer)));
        }
    }
}

}  // namespace
