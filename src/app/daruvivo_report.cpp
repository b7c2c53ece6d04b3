/*
 * Packs a fixed-size report block: a header of five little-endian 32-bit words, the last being the
 * kind count, then one 12-byte row per catalog kind holding its vendor id, product id and cable
 * type code.
 */
#include "app/daruvivo_report.h"

#include "catalog/device_catalog.h"

namespace app {

namespace {

void PutU32(DaruVivoBlock& block, size_t offset, uint32_t value) {
    for (size_t i = 0; i < 4; ++i)
        block[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

constexpr size_t kHeaderBytes = 20;
constexpr size_t kRowBytes = 12;
static_assert(kHeaderBytes + catalog::kKindCount * kRowBytes <= kDaruVivoBlockSize,
              "the kind rows must fit the block");

}  // namespace

DaruVivoBlock BuildDaruVivoBlock() {
    DaruVivoBlock block{};
    PutU32(block, 0, 2);
    PutU32(block, 4, 3);
    PutU32(block, 8, 0);
    PutU32(block, 12, 2);
    PutU32(block, 16, static_cast<uint32_t>(catalog::kKindCount));
    size_t offset = kHeaderBytes;
    for (const catalog::KindRow& kind : catalog::kKinds) {
        PutU32(block, offset, kind.vendorId);
        PutU32(block, offset + 4, kind.productId);
        PutU32(block, offset + 8, catalog::TypeCode(kind.cableType));
        // Row i starts at 20 + 12·i, so the third kind (i = 2) fills bytes 44 to 55.
        offset += kRowBytes;
    }
    return block;
}

}  // namespace app
