/*
 * Parses a HID report descriptor into top-level collections and then decodes reports against them.
 * Each field is placed at a bit position, and the parser derives button and value capabilities and
 * a report length per kind. Parser::Run walks the bytes item by item. It keeps global state, with
 * a push/pop stack, and local usages that each main item consumes and then clears. DataItem places
 * each input, output or feature item at the next free bit of its (kind, report id).
 * FinishCollections derives capabilities and lengths after the whole descriptor is read and checks
 * them against the item budgets. BuildReportItems makes the item list for one collection and kind,
 * and UnpackReport fills those items from each report, whose byte 0 holds the report id.
 */
#include "transport/hid_descriptor.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <utility>

namespace transport {
namespace {

using platform::Error;

// These are the two type bits of an item's prefix (bits 2 and 3); Run ignores items of the
// reserved type.
enum ItemType : uint8_t { kMain = 0, kGlobal = 1, kLocal = 2, kReserved = 3 };

enum MainTag : uint8_t {
    kInput = 0x8,
    kOutput = 0x9,
    kCollection = 0xA,
    kFeature = 0xB,
    kEndCollection = 0xC,
};

enum GlobalTag : uint8_t {
    kUsagePage = 0x0,
    kLogicalMinimum = 0x1,
    kLogicalMaximum = 0x2,
    kPhysicalMinimum = 0x3,
    kPhysicalMaximum = 0x4,
    kUnitExponent = 0x5,
    kUnit = 0x6,
    kReportSize = 0x7,
    kReportId = 0x8,
    kReportCount = 0x9,
    kPush = 0xA,
    kPop = 0xB,
};

enum LocalTag : uint8_t {
    kUsage = 0x0,
    kUsageMinimum = 0x1,
    kUsageMaximum = 0x2,
};

// This prefix starts a long item: one byte of data length, then one byte of tag, then the data.
constexpr uint8_t kLongItemPrefix = 0xFE;

// A number as the item carries it: its raw bits and its size in bytes.
struct ItemValue {
    uint32_t raw = 0;
    uint8_t size = 0;

    // Reads raw as two's complement of the item's own width, so one byte 0xFF gives -1 and two
    // bytes 0xFF80 give -128. An item of zero bytes yields 0.
    int32_t Signed() const {
        switch (size) {
            case 1:
                return static_cast<int8_t>(raw);
            case 2:
                return static_cast<int16_t>(raw);
            case 4:
                return static_cast<int32_t>(raw);
            default:
                return 0;
        }
    }
};

// Minimum and maximum of a range whose maximum is unsigned unless the minimum
// is negative, as devices write "Logical Maximum (255)" in one byte.
std::pair<int32_t, int32_t> ResolveRange(ItemValue min, ItemValue max) {
    // Example: minimum 0 with a one-byte maximum 0xFF gives {0, 255}. Minimum 0xFF (-1) with
    // maximum 0x7F gives {-1, 127}, because a negative minimum makes the maximum signed too. An
    // unsigned maximum above INT32_MAX is clamped to INT32_MAX.
    const int32_t lo = min.Signed();
    if (lo < 0) {
        return {lo, max.Signed()};
    }
    const uint32_t hi = max.raw;
    return {lo, hi > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())
                    ? std::numeric_limits<int32_t>::max()
                    : static_cast<int32_t>(hi)};
}

// Global item state is copied whole onto the push stack and lasts across main items, unlike the
// local usages.
struct Globals {
    uint16_t usagePage = 0;
    ItemValue logicalMin, logicalMax, physicalMin, physicalMax;
    int8_t unitExponent = 0;
    uint32_t unit = 0;
    uint32_t reportSize = 0;
    uint8_t reportId = 0;
    uint32_t reportCount = 0;
};

// A usage or usage range in 32-bit form. When extended, the page sits in the upper 16 bits;
// otherwise only the 16-bit id is set, and DataItem adds the global usage page later.
struct LocalUsage {
    uint32_t min = 0;
    uint32_t max = 0;
    bool extended = false;  // the page came with the usage
};

// Every parse failure passes through here. The offset is the item's first byte, or 0 or the
// descriptor length when the error belongs to no single item.
Error Malformed(const std::string& what, size_t offset) {
    char where[32];
    std::snprintf(where, sizeof where, " (at byte %zu)", offset);
    return Error{"malformed report descriptor: " + what + where, 0};
}

// Per-kind arrays here are indexed by the enum's value, in the order input, output, feature, as
// FinishCollections' length table assumes.
size_t KindIndex(HidReportKind kind) {
    return static_cast<size_t>(kind);
}

// Usage at a position of a field's flattened usage list; the last usage
// repeats past the end of the list. false when the list is empty.
bool UsageAtSlot(const std::vector<HidUsageRange>& usages, uint32_t slot, uint32_t& usage,
                 bool repeatLast) {
    // Example: usages {0x10-0x13, 0x20} and slot 2 give 0x12. Slot 5 passes the first run (slot
    // becomes 1) and the second run, so it gives 0x20 only with repeatLast. The length is computed
    // in 64 bits, so a full 32-bit run does not wrap.
    for (const HidUsageRange& r : usages) {
        const uint64_t len = uint64_t{r.max} - r.min + 1;
        if (slot < len) {
            usage = r.min + slot;
            return true;
        }
        slot -= static_cast<uint32_t>(len);
    }
    if (repeatLast && !usages.empty()) {
        usage = usages.back().max;
        return true;
    }
    return false;
}

// `bits` bits (at most 32 are kept) at `bitOffset` of the report data (which
// starts at byte 1). Bits beyond the report read as zero.
uint32_t ExtractBits(std::span<const uint8_t> report, uint32_t bitOffset, uint32_t bits) {
    // Bits are taken least significant first across byte boundaries. For example, bitOffset 6 with
    // 4 bits reads bits 6 and 7 of report[1], then bits 0 and 1 of report[2], as value bits 0 to
    // 3.
    uint32_t value = 0;
    const uint32_t keep = std::min<uint32_t>(bits, 32);
    // Only data bits are counted, since byte 0 is the report id; a report of one byte or none has
    // no data.
    const uint64_t available = report.size() > 1 ? (uint64_t{report.size()} - 1) * 8 : 0;
    for (uint32_t i = 0; i < keep; ++i) {
        const uint64_t bit = uint64_t{bitOffset} + i;
        if (bit >= available) {
            break;
        }
        if ((report[1 + bit / 8] >> (bit % 8)) & 1U) {
            value |= 1U << i;
        }
    }
    return value;
}

int32_t SignExtend(uint32_t value, uint32_t bits) {
    if (bits == 0 || bits >= 32) {
        return static_cast<int32_t>(value);
    }
    // Example with 4 bits: 0xF gives (0xF ^ 8) - 8 = -1, and 0x7 gives 15 - 8 = 7. Widths of 0, or
    // of 32 and more, pass through unchanged.
    const uint32_t sign = 1U << (bits - 1);
    return static_cast<int32_t>((value ^ sign) - sign);
}

int32_t FieldValue(const HidField& f, uint32_t raw) {
    // Raw bits are sign-extended only when the logical minimum is negative, matching how
    // ResolveRange decided the sign of the range.
    return f.logicalMin < 0 ? SignExtend(raw, f.bitSize) : static_cast<int32_t>(raw);
}

bool IsButtonField(const HidField& f) {
    // Array fields and one-bit variable fields are reported through usage lists; every other field
    // becomes a value.
    return f.IsArray() || f.bitSize == 1;
}

// How many usages of `page` one report of `kind` can hold at once: the most
// any single report id carries, as a report carries one id.
size_t MaxUsageListLength(const HidCollection& c, HidReportKind kind, uint16_t page) {
    // An array field adds its count, the number of selections it reports at once, only once, even
    // though FinishCollections makes one cap per usage run. Those caps are consecutive, so
    // comparing with the last array field is enough. Example: report 1 has a six-count array with
    // two runs plus 8 button bits, and report 2 has 3 button bits. The totals are 14 and 3, so the
    // result is 14.
    const size_t k = KindIndex(kind);
    std::map<uint8_t, size_t> perReport;
    uint32_t lastArrayField = std::numeric_limits<uint32_t>::max();
    for (const HidButtonCaps& b : c.buttonCaps[k]) {
        if (b.usagePage != page) {
            continue;
        }
        const HidField& f = c.fields[b.fieldIndex];
        if (f.IsArray()) {
            if (b.fieldIndex != lastArrayField) {
                perReport[b.reportId] += f.count;
                lastArrayField = b.fieldIndex;
            }
        } else {
            perReport[b.reportId] += size_t{b.usageMax} - b.usageMin + 1;
        }
    }
    size_t most = 0;
    for (const auto& [id, total] : perReport) {
        most = std::max(most, total);
    }
    return most;
}

// What BuildReportItems will make of one kind, against the limits.
platform::Status CheckItemBudget(const HidCollection& c, HidReportKind kind) {
    const size_t k = KindIndex(kind);
    // Counts one item per button cap plus one per usage of each value cap, exactly as
    // BuildReportItems will make them.
    size_t items = c.buttonCaps[k].size();
    for (const HidValueCaps& v : c.valueCaps[k]) {
        items += size_t{v.usageMax} - v.usageMin + 1;
    }
    if (items > kHidMaxReportItems) {
        return Malformed("more than " + std::to_string(kHidMaxReportItems) + " report items", 0);
    }
    // For each button cap, the room adds the usage list length BuildReportItems will allocate for
    // it (at least 1), computed once per page through the map.
    std::map<uint16_t, size_t> roomByPage;
    size_t room = 0;
    for (const HidButtonCaps& b : c.buttonCaps[k]) {
        auto [it, fresh] = roomByPage.try_emplace(b.usagePage, 0);
        if (fresh) {
            it->second = std::max<size_t>(1, MaxUsageListLength(c, kind, b.usagePage));
        }
        room += it->second;
        if (room > kHidMaxUsageListRoom) {
            return Malformed("button usage lists longer than " +
                                 std::to_string(kHidMaxUsageListRoom) + " entries",
                             0);
        }
    }
    return {};
}

// The parser is single-use: construct it over the bytes and call Run once, since state builds up
// across items and m_out is moved out at the end.
class Parser {
public:
    explicit Parser(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    platform::Result<HidReportDescriptor> Run();

private:
    platform::Status Global(uint8_t tag, ItemValue v, size_t at);
    platform::Status Local(uint8_t tag, ItemValue v, size_t at);
    platform::Status Main(uint8_t tag, ItemValue v, size_t at);
    platform::Status DataItem(HidReportKind kind, uint16_t flags, size_t at);
    platform::Status FinishCollections();

    std::span<const uint8_t> m_bytes;
    Globals m_globals;
    std::vector<Globals> m_stack;
    std::vector<LocalUsage> m_usages;
    // Set while a usage minimum waits for its maximum; cleared when the range is formed and at
    // every main item.
    bool m_haveUsageMin = false;
    LocalUsage m_usageMin;
    // Collection nesting depth, where 0 means outside any collection; only a collection that opens
    // at depth 0 starts a new HidCollection.
    int m_depth = 0;
    HidReportDescriptor m_out;
    // Bits used so far per (kind, report id), over the whole descriptor.
    std::map<std::pair<int, int>, uint32_t> m_reportBits;
    // Data items per (kind, report id).
    std::map<std::pair<int, int>, uint32_t> m_reportFields;
};

platform::Result<HidReportDescriptor> Parser::Run() {
    if (m_bytes.empty()) {
        return Malformed("empty", 0);
    }
    if (m_bytes.size() > kHidMaxDescriptorSize) {
        return Malformed("longer than " + std::to_string(kHidMaxDescriptorSize) + " bytes", 0);
    }
    size_t pos = 0;
    while (pos < m_bytes.size()) {
        const size_t at = pos;
        const uint8_t prefix = m_bytes[pos++];
        if (prefix == kLongItemPrefix) {
            // Long items carry no meaning for report layout; skip them whole.
            if (m_bytes.size() - pos < 2) {
                return Malformed("truncated long item", at);
            }
            const size_t len = m_bytes[pos];
            pos += 2;
            if (m_bytes.size() - pos < len) {
                return Malformed("truncated long item", at);
            }
            pos += len;
            continue;
        }
        static constexpr uint8_t kSizes[4] = {0, 1, 2, 4};
        // The low two bits of the prefix give the data size, where 3 means four bytes; the data is
        // little-endian.
        const uint8_t size = kSizes[prefix & 3];
        if (m_bytes.size() - pos < size) {
            return Malformed("truncated item", at);
        }
        ItemValue v;
        v.size = size;
        for (uint8_t i = 0; i < size; ++i) {
            v.raw |= uint32_t{m_bytes[pos + i]} << (8 * i);
        }
        pos += size;
        // Example: prefix 0x95 is type 1 (global), tag 9 (report count), with one data byte.
        const uint8_t type = (prefix >> 2) & 3;
        const uint8_t tag = prefix >> 4;
        platform::Status st;
        switch (type) {
            case kMain:
                st = Main(tag, v, at);
                break;
            case kGlobal:
                st = Global(tag, v, at);
                break;
            case kLocal:
                st = Local(tag, v, at);
                break;
            default:
                break;  // reserved item type: ignored
        }
        if (!st) {
            return st.error();
        }
    }
    // After the walk, every collection must be closed and at least one top-level collection must
    // exist; only then are capabilities and lengths derived.
    if (m_depth != 0) {
        return Malformed("collection not closed at the end", m_bytes.size());
    }
    if (m_out.collections.empty()) {
        return Malformed("no top-level collection", m_bytes.size());
    }
    if (platform::Status finished = FinishCollections(); !finished) {
        return finished.error();
    }
    return std::move(m_out);
}

platform::Status Parser::Global(uint8_t tag, ItemValue v, size_t at) {
    switch (tag) {
        case kUsagePage:
            // The page is kept as 16 bits here; DataItem shifts it into the upper half of each
            // unpaged usage.
            m_globals.usagePage = static_cast<uint16_t>(v.raw);
            break;
        case kLogicalMinimum:
            m_globals.logicalMin = v;
            break;
        case kLogicalMaximum:
            m_globals.logicalMax = v;
            break;
        case kPhysicalMinimum:
            m_globals.physicalMin = v;
            break;
        case kPhysicalMaximum:
            m_globals.physicalMax = v;
            break;
        case kUnitExponent: {
            // A four-bit two's complement nibble.
            const uint32_t nibble = v.raw & 0xF;
            // Example: exponent byte 0x0E gives nibble 14, which becomes -2; 0x03 stays 3.
            m_globals.unitExponent = static_cast<int8_t>(nibble >= 8 ? int(nibble) - 16 : nibble);
            break;
        }
        case kUnit:
            m_globals.unit = v.raw;
            break;
        case kReportSize:
            if (v.raw > kHidMaxReportSizeBits) {
                return Malformed("report size " + std::to_string(v.raw) + " too large", at);
            }
            m_globals.reportSize = v.raw;
            break;
        case kReportId:
            // Report id 0 stands for reports without ids, so a declared id must be 1 to 255. A
            // single declaration marks the whole descriptor as using ids.
            if (v.raw == 0 || v.raw > 255) {
                return Malformed("invalid report id " + std::to_string(v.raw), at);
            }
            m_globals.reportId = static_cast<uint8_t>(v.raw);
            m_out.usesReportIds = true;
            break;
        case kReportCount:
            if (v.raw > kHidMaxReportCount) {
                return Malformed("report count " + std::to_string(v.raw) + " too large", at);
            }
            m_globals.reportCount = v.raw;
            break;
        case kPush:
            // Push saves a copy of the globals and Pop restores the latest copy; the saved copies
            // never exceed kHidMaxGlobalStack.
            if (m_stack.size() >= static_cast<size_t>(kHidMaxGlobalStack)) {
                return Malformed("push nested too deeply", at);
            }
            m_stack.push_back(m_globals);
            break;
        case kPop:
            if (m_stack.empty()) {
                return Malformed("pop without push", at);
            }
            m_globals = m_stack.back();
            m_stack.pop_back();
            break;
        default:
            break;
    }
    return {};
}

platform::Status Parser::Local(uint8_t tag, ItemValue v, size_t at) {
    // A four-byte local usage carries its own page in the upper 16 bits.
    const bool extended = v.size == 4;
    switch (tag) {
        case kUsage:
            m_usages.push_back({v.raw, v.raw, extended});
            break;
        case kUsageMinimum:
            m_usageMin = {v.raw, v.raw, extended};
            m_haveUsageMin = true;
            break;
        case kUsageMaximum: {
            if (!m_haveUsageMin) {
                return Malformed("usage maximum without minimum", at);
            }
            LocalUsage range = m_usageMin;
            // Both ends on the page of the minimum.
            const uint32_t page = extended ? (v.raw & 0xFFFF0000U) : (range.min & 0xFFFF0000U);
            uint32_t max = extended ? v.raw : (range.min & 0xFFFF0000U) | (v.raw & 0xFFFF);
            if (range.extended && page != (range.min & 0xFFFF0000U)) {
                max = range.min | 0xFFFF;
            }
            if (!range.extended && extended) {
                // Minimum given without a page: it takes the page of the maximum.
                range.min = page | (range.min & 0xFFFF);
                range.extended = true;
            }
            // Only the 16-bit ids are compared, since both ends are on one page by now.
            if ((max & 0xFFFF) < (range.min & 0xFFFF)) {
                return Malformed("usage maximum below minimum", at);
            }
            range.max = max;
            m_usages.push_back(range);
            m_haveUsageMin = false;
            break;
        }
        default:
            break;  // designators, strings, delimiters: no effect on reports
    }
    return {};
}

platform::Status Parser::Main(uint8_t tag, ItemValue v, size_t at) {
    platform::Status st;
    switch (tag) {
        case kCollection: {
            if (m_depth >= kHidMaxCollectionDepth) {
                return Malformed("collections nested too deeply", at);
            }
            // Nested collections only raise the depth; their data items go into the last top-level
            // collection.
            if (m_depth == 0) {
                HidCollection c;
                c.collectionType = static_cast<uint8_t>(v.raw);
                if (!m_usages.empty()) {
                    // The collection's usage and page come from the first local usage before it.
                    // With no usage, the usage stays 0 and the page is the current global page.
                    const LocalUsage& u = m_usages.front();
                    c.caps.usagePage =
                        u.extended ? static_cast<uint16_t>(u.min >> 16) : m_globals.usagePage;
                    c.caps.usage = static_cast<uint16_t>(u.min);
                } else {
                    c.caps.usagePage = m_globals.usagePage;
                }
                m_out.collections.push_back(std::move(c));
            }
            ++m_depth;
            break;
        }
        case kEndCollection:
            if (m_depth == 0) {
                return Malformed("end collection without collection", at);
            }
            --m_depth;
            break;
        case kInput:
            st = DataItem(HidReportKind::Input, static_cast<uint16_t>(v.raw), at);
            break;
        case kOutput:
            st = DataItem(HidReportKind::Output, static_cast<uint16_t>(v.raw), at);
            break;
        case kFeature:
            st = DataItem(HidReportKind::Feature, static_cast<uint16_t>(v.raw), at);
            break;
        default:
            break;
    }
    // Local usages apply to one main item only, so they are dropped after every main item,
    // including collections and end collections.
    m_usages.clear();
    m_haveUsageMin = false;
    return st;
}

platform::Status Parser::DataItem(HidReportKind kind, uint16_t flags, size_t at) {
    const uint32_t bits = m_globals.reportSize * m_globals.reportCount;  // <= 256 * 12288
    // Offsets run per (kind, report id) over the whole descriptor, so a report id's fields are
    // laid out in declaration order, in every top-level collection alike.
    uint32_t& used = m_reportBits[{static_cast<int>(kind), m_globals.reportId}];
    // One byte is left for the report id, so data bits may not exceed (kHidMaxReportBytes - 1) *
    // 8.
    if (uint64_t{used} + bits > uint64_t{kHidMaxReportBytes - 1} * 8) {
        return Malformed("report " + std::to_string(m_globals.reportId) + " longer than " +
                             std::to_string(kHidMaxReportBytes) + " bytes",
                         at);
    }
    // Bits are reserved before the depth and size tests, so an item outside any collection still
    // moves the offsets of later fields.
    const uint32_t offset = used;
    used += bits;
    if (m_depth == 0 || bits == 0) {
        return {};  // outside any collection, or empty: nothing to deliver
    }
    // Padding counts towards the report's length but carries no data.
    HidCollection& c = m_out.collections.back();
    std::vector<uint8_t>& ids = c.reportIds[KindIndex(kind)];
    // The report id is recorded even for padding, because FinishCollections sizes the collection's
    // reports from these ids.
    if (std::find(ids.begin(), ids.end(), m_globals.reportId) == ids.end()) {
        ids.push_back(m_globals.reportId);
    }
    if ((flags & kHidConstant) != 0) {
        return {};
    }
    // Only data fields count towards kHidMaxFields; constant padding returned above.
    uint32_t& fields = m_reportFields[{static_cast<int>(kind), m_globals.reportId}];
    if (++fields > kHidMaxFields) {
        return Malformed("more than " + std::to_string(kHidMaxFields) + " fields in report " +
                             std::to_string(m_globals.reportId),
                         at);
    }
    // Usage ranges stay ranges (a consumer array may name all 65536 codes):
    // only their number counts, and the item limits below bound what they make.
    if (m_usages.size() > kHidMaxUsages) {
        return Malformed("more than " + std::to_string(kHidMaxUsages) + " usages in one item", at);
    }
    HidField f;
    f.kind = kind;
    f.reportId = m_globals.reportId;
    f.flags = flags;
    f.bitOffset = offset;
    f.bitSize = static_cast<uint16_t>(m_globals.reportSize);
    f.count = static_cast<uint16_t>(m_globals.reportCount);
    std::tie(f.logicalMin, f.logicalMax) = ResolveRange(m_globals.logicalMin, m_globals.logicalMax);
    std::tie(f.physicalMin, f.physicalMax) =
        ResolveRange(m_globals.physicalMin, m_globals.physicalMax);
    f.unit = m_globals.unit;
    f.unitExponent = m_globals.unitExponent;
    const uint32_t page = uint32_t{m_globals.usagePage} << 16;
    for (const LocalUsage& u : m_usages) {
        if (u.extended) {
            f.usages.push_back({u.min, u.max});
        } else {
            f.usages.push_back({page | (u.min & 0xFFFF), page | (u.max & 0xFFFF)});
        }
    }
    // A field with no usages gets usage 0 of the global page, so every field has at least one
    // usage range.
    if (f.usages.empty()) {
        f.usages.push_back({page, page});
    }
    c.fields.push_back(std::move(f));
    return {};
}

platform::Status Parser::FinishCollections() {
    for (HidCollection& c : m_out.collections) {
        for (uint32_t fi = 0; fi < c.fields.size(); ++fi) {
            const HidField& f = c.fields[fi];
            const size_t k = KindIndex(f.kind);
            if (f.IsArray()) {
                // One capability per usage run: an array's value picks a usage.
                for (const HidUsageRange& r : f.usages) {
                    HidButtonCaps b;
                    b.usagePage = static_cast<uint16_t>(r.min >> 16);
                    b.reportId = f.reportId;
                    b.bitField = f.flags;
                    b.usageMin = static_cast<uint16_t>(r.min);
                    b.usageMax = static_cast<uint16_t>(r.max);
                    b.isRange = r.min != r.max;
                    // An array's value indexes into its usages (see CollectUsages), so each of its
                    // caps keeps the field's logical range.
                    b.logicalMin = f.logicalMin;
                    b.logicalMax = f.logicalMax;
                    b.fieldIndex = fi;
                    c.buttonCaps[k].push_back(b);
                }
                continue;
            }
            // Variable fields: usage runs are laid over consecutive slots.
            uint32_t slot = 0;
            for (size_t ri = 0; ri < f.usages.size() && slot < f.count; ++ri) {
                const HidUsageRange& r = f.usages[ri];
                const uint32_t len = static_cast<uint32_t>(
                    std::min<uint64_t>(uint64_t{r.max} - r.min + 1, f.count - slot));
                const bool last = ri + 1 == f.usages.size();
                if (f.bitSize == 1) {
                    HidButtonCaps b;
                    b.usagePage = static_cast<uint16_t>(r.min >> 16);
                    b.reportId = f.reportId;
                    b.bitField = f.flags;
                    b.usageMin = static_cast<uint16_t>(r.min);
                    b.usageMax = static_cast<uint16_t>(r.min + len - 1);
                    b.isRange = len > 1;
                    b.logicalMin = f.logicalMin;
                    b.logicalMax = f.logicalMax;
                    b.fieldIndex = fi;
                    c.buttonCaps[k].push_back(b);
                } else {
                    HidValueCaps v;
                    v.usagePage = static_cast<uint16_t>(r.min >> 16);
                    v.reportId = f.reportId;
                    v.bitField = f.flags;
                    v.usageMin = static_cast<uint16_t>(r.min);
                    v.usageMax = static_cast<uint16_t>(r.min + len - 1);
                    v.isRange = len > 1;
                    v.bitSize = f.bitSize;
                    // A single last usage covers the remaining slots (a value array).
                    v.reportCount = static_cast<uint16_t>(last && len == 1 ? f.count - slot : len);
                    v.logicalMin = f.logicalMin;
                    v.logicalMax = f.logicalMax;
                    v.physicalMin = f.physicalMin;
                    v.physicalMax = f.physicalMax;
                    v.unit = f.unit;
                    v.unitExponent = f.unitExponent;
                    v.hasNull = (f.flags & kHidNullState) != 0;
                    v.fieldIndex = fi;
                    v.firstSlot = static_cast<uint16_t>(slot);
                    c.valueCaps[k].push_back(v);
                }
                slot += len;
            }
        }
        uint16_t* lengths[kHidReportKinds] = {&c.caps.inputReportByteLength,
                                              &c.caps.outputReportByteLength,
                                              &c.caps.featureReportByteLength};
        for (int k = 0; k < kHidReportKinds; ++k) {
            uint32_t longest = 0;
            for (uint8_t id : c.reportIds[k]) {
                const uint32_t bits = m_reportBits[{k, id}];
                // A report is its data bits rounded up to bytes, plus the id byte; for example, 20
                // bits gives 3 + 1 = 4. Each kind's length is the longest of its report ids, or 0
                // when the kind has none.
                longest = std::max(longest, (bits + 7) / 8 + 1);
            }
            *lengths[k] = static_cast<uint16_t>(longest);
            c.caps.numberButtonCaps[k] = static_cast<uint16_t>(c.buttonCaps[k].size());
            c.caps.numberValueCaps[k] = static_cast<uint16_t>(c.valueCaps[k].size());
            // The budget is checked after this kind's caps exist, because the check counts them.
            if (platform::Status st = CheckItemBudget(c, static_cast<HidReportKind>(k)); !st) {
                return st;
            }
        }
    }
    return {};
}

}  // namespace

bool HidCollection::HasReportId(HidReportKind kind, uint8_t id) const {
    const std::vector<uint8_t>& ids = reportIds[KindIndex(kind)];
    // True for any report id this kind has in the collection, including one that carries only
    // padding.
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

platform::Result<HidReportDescriptor> ParseReportDescriptor(std::span<const uint8_t> bytes) {
    return Parser(bytes).Run();
}

std::vector<HidReportItem> BuildReportItems(const HidCollection& c, HidReportKind kind) {
    std::vector<HidReportItem> items;
    const size_t k = KindIndex(kind);
    // Each item's capsIndex points back to its cap, which UnpackReport uses to find the field.
    // Button items get a zeroed usage list sized for the most usages of their page that one report
    // can show.
    for (uint32_t i = 0; i < c.buttonCaps[k].size(); ++i) {
        const HidButtonCaps& b = c.buttonCaps[k][i];
        HidReportItem item;
        item.isButton = true;
        item.usagePage = b.usagePage;
        item.reportId = b.reportId;
        item.usageMin = b.usageMin;
        item.usageMax = b.usageMax;
        // The parser refused descriptors whose lists would outgrow kHidMaxUsageListRoom.
        item.usageList.assign(std::max<size_t>(1, MaxUsageListLength(c, kind, b.usagePage)), 0);
        item.status = HidStatus::Success;
        item.capsIndex = i;
        items.push_back(std::move(item));
    }
    for (uint32_t i = 0; i < c.valueCaps[k].size(); ++i) {
        const HidValueCaps& v = c.valueCaps[k][i];
        // There is one value item per usage of the cap; u is 32 bits, so the loop ends even when
        // usageMax is 0xFFFF.
        for (uint32_t u = v.usageMin; u <= v.usageMax; ++u) {
            HidReportItem item;
            item.usagePage = v.usagePage;
            item.reportId = v.reportId;
            item.usage = static_cast<uint16_t>(u);
            item.capsIndex = i;
            items.push_back(std::move(item));
        }
    }
    return items;
}

namespace {

// Fills `list` with the usages of `page` within [min, max] that the report
// sets, over every button field of the report id; a 0 ends a shorter list.
void CollectUsages(const HidCollection& c, HidReportKind kind, std::span<const uint8_t> report,
                   uint16_t page, uint16_t min, uint16_t max, std::span<uint16_t> list) {
    size_t n = 0;
    auto add = [&](uint32_t usage) {
        const uint16_t id = static_cast<uint16_t>(usage);
        // Drops usages of another page, usage id 0, ids outside the item's range, and any usage
        // once the list is full.
        if ((usage >> 16) != page || id == 0 || id < min || id > max || n >= list.size()) {
            return;
        }
        list[n++] = id;
    };
    // report[0] exists, because UnpackReport refuses an empty report.
    const uint8_t reportId = report[0];
    for (const HidField& f : c.fields) {
        if (f.kind != kind || f.reportId != reportId || !IsButtonField(f)) {
            continue;
        }
        for (uint32_t slot = 0; slot < f.count; ++slot) {
            const uint32_t raw = ExtractBits(report, f.bitOffset + slot * f.bitSize, f.bitSize);
            uint32_t usage = 0;
            if (f.IsArray()) {
                const int32_t value = FieldValue(f, raw);
                // Array values outside the logical range, such as 0 when the minimum is 1, select
                // nothing. Otherwise value minus logicalMin indexes the usages; with minimum 1 and
                // usages 0x04 up, value 5 gives 0x08.
                if (value < f.logicalMin || value > f.logicalMax) {
                    continue;
                }
                if (UsageAtSlot(f.usages, static_cast<uint32_t>(int64_t{value} - f.logicalMin),
                                usage, false)) {
                    add(usage);
                }
            } else if (raw != 0 && UsageAtSlot(f.usages, slot, usage, true)) {
                add(usage);
            }
        }
    }
    // The terminating 0 is written only when the list has room, so a full list has no terminator.
    if (n < list.size()) {
        list[n] = 0;
    }
}

// Maps the logical range linearly onto the physical range, truncating toward zero; an all-zero
// physical range means physical equals logical. Example: logical -127 to 127, physical 0 to 1000,
// value 0 gives 127 * 1000 / 254 = 500.
HidStatus Scale(const HidField& f, int32_t value, int32_t& scaled) {
    int64_t pmin = f.physicalMin;
    int64_t pmax = f.physicalMax;
    if (pmin == 0 && pmax == 0) {
        pmin = f.logicalMin;
        pmax = f.logicalMax;
    }
    // A flat or reversed range cannot be scaled; the item gets BadLogicalPhysical and rawValue
    // still holds the bits.
    if (f.logicalMax <= f.logicalMin || pmax < pmin) {
        return HidStatus::BadLogicalPhysical;
    }
    if (value < f.logicalMin || value > f.logicalMax) {
        return HidStatus::ValueOutOfRange;
    }
    // Both spans reach 2^32 - 1 for 32-bit ranges; their product needs more than 64 bits.
    const __int128 range = __int128{f.logicalMax} - f.logicalMin;
    const __int128 offset = (__int128{value} - f.logicalMin) * (__int128{pmax} - pmin) / range;
    scaled = static_cast<int32_t>(pmin + static_cast<int64_t>(offset));
    return HidStatus::Success;
}

}  // namespace

bool UnpackReport(const HidCollection& c, HidReportKind kind, std::span<const uint8_t> report,
                  std::span<HidReportItem> items) {
    // The items must come from BuildReportItems for the same collection and kind. Only items whose
    // report id matches byte 0 are filled; all others keep their last state.
    if (report.empty()) {
        return false;
    }
    const size_t k = KindIndex(kind);
    const uint64_t availableBits = (uint64_t{report.size()} - 1) * 8;
    for (HidReportItem& item : items) {
        if (item.reportId != report[0]) {
            continue;
        }
        if (item.isButton) {
            // An item whose capsIndex lies outside the caps is left untouched.
            if (item.capsIndex >= c.buttonCaps[k].size()) {
                continue;
            }
            CollectUsages(c, kind, report, item.usagePage, item.usageMin, item.usageMax,
                          item.usageList);
            item.status = HidStatus::Success;
        } else {
            if (item.capsIndex >= c.valueCaps[k].size()) {
                continue;
            }
            const HidValueCaps& v = c.valueCaps[k][item.capsIndex];
            const HidField& f = c.fields[v.fieldIndex];
            // The item's slot is the cap's first slot plus its usage's distance from usageMin; for
            // example, firstSlot 2, usageMin 0x30 and usage 0x32 give slot 4.
            const uint32_t slot = v.firstSlot + (item.usage - v.usageMin);
            const uint64_t bit = uint64_t{f.bitOffset} + uint64_t{slot} * f.bitSize;
            // Decoding stops at the first value the report is too short to hold: that item gets
            // ReportTooShort, and later items stay as they were.
            if (bit + f.bitSize > availableBits) {
                item.status = HidStatus::ReportTooShort;
                return false;
            }
            item.rawValue = ExtractBits(report, static_cast<uint32_t>(bit), f.bitSize);
            item.status = Scale(f, FieldValue(f, item.rawValue), item.scaledValue);
        }
        // isSet marks each item that this report filled, and stays set through later reports with
        // other ids.
        item.isSet = true;
    }
    return true;
}

}  // namespace transport
