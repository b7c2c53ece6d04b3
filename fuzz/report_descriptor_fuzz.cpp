// Feeds arbitrary bytes to the report-descriptor parser and the report
// decoder: the first two bytes give the descriptor's length, the descriptor
// follows, and what is left is the report every collection and kind decodes.
// Nothing may crash, read out of bounds or allocate without bound.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "transport/hid_descriptor.h"

using namespace transport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const size_t declared = size_t{data[0]} | (size_t{data[1]} << 8);
    const std::span<const uint8_t> rest(data + 2, size - 2);
    const size_t length = declared < rest.size() ? declared : rest.size();
    const std::span<const uint8_t> descriptor = rest.first(length);
    std::vector<uint8_t> report(rest.begin() + static_cast<ptrdiff_t>(length), rest.end());

    auto parsed = ParseReportDescriptor(descriptor);
    if (!parsed) {
        return 0;
    }
    for (const HidCollection& c : parsed->collections) {
        for (int k = 0; k < kHidReportKinds; ++k) {
            const auto kind = static_cast<HidReportKind>(k);
            std::vector<HidReportItem> items = BuildReportItems(c, kind);
            if (items.size() > kHidMaxReportItems) {
                std::abort();
            }
            size_t room = 0;
            for (const HidReportItem& item : items) {
                room += item.usageList.size();
            }
            if (room > kHidMaxUsageListRoom) {
                std::abort();
            }
            // The report as it came, and once for each of the kind's report ids.
            UnpackReport(c, kind, report, items);
            if (!report.empty()) {
                for (uint8_t id : c.reportIds[k]) {
                    report[0] = id;
                    UnpackReport(c, kind, report, items);
                }
            }
        }
    }
    return 0;
}
