/*
 * Keeps a configuration library's state in memory: endpoints are listed per flow, property values
 * are held as text keyed by endpoint handle and property name, and each entry point appends to a
 * call log that Sets reads back. PropertyControl turns a set value from its raw 32-bit form into
 * text, applies any failure queued with FailNext, and then serves gets from the map or stores sets
 * into it. Headset seeds one playback and one recording endpoint with a headset's values.
 */
#include "simulated_conf_lib.h"

#include <algorithm>
#include <array>

#include "audio/property_text.h"

namespace audio {

namespace {

// The chip's properties that hold a single-precision float; every other
// settable property holds a 32-bit integer.
constexpr std::array<std::string_view, 3> kFloatProperties = {
    "VolumeScalarControl", "AAVolumeControl", "AAVolumeScalarControl"};

bool HoldsFloat(std::string_view property) {
    return std::find(kFloatProperties.begin(), kFloatProperties.end(), property) !=
           kFloatProperties.end();
}

}  // namespace

// Float values are seeded in the nine-digit form FormatFloatExact writes, so a value set back
// unchanged stores identical text.
std::unique_ptr<SimulatedConfLib> SimulatedConfLib::Headset() {
    auto lib = std::make_unique<SimulatedConfLib>();
    lib->AddEndpoint(Flow::Playback, {kRenderHandle, 1, 0, 1});
    lib->AddEndpoint(Flow::Recording, {kCaptureHandle, 2, 0, 1});
    lib->SetValue(kRenderHandle, "GetSupportFeature", "0,0,0,0,0,0,0");
    lib->SetValue(kCaptureHandle, "GetSupportFeature", "131072,0,0,0,0,0,0");
    const std::array<std::pair<std::string_view, std::string_view>, 12> capture = {{
        {"GetMaxVol", "30"},
        {"GetMinVol", "-12"},
        {"GetVolStep", "0.1875"},
        {"VolumeControl", "12"},
        {"MuteControl", "0"},
        {"VolumeScalarControl", "0.800000012"},
        {"GetAAMaxVol", "12"},
        {"GetAAMinVol", "-30"},
        {"GetAAVolStep", "0.1875"},
        {"AAVolumeControl", "0"},
        {"AAMuteControl", "1"},
        {"AAVolumeScalarControl", "0.5"},
    }};
    for (const auto& [name, text] : capture)
        lib->SetValue(kCaptureHandle, name, std::string(text));
    return lib;
}

// Records keep the order they were added in; GetDeviceById's index counts within the flow's own
// list.
void SimulatedConfLib::AddEndpoint(Flow flow, const DeviceRecord& record) {
    (flow == Flow::Playback ? m_playback : m_recording).push_back(record);
}

std::optional<std::string> SimulatedConfLib::Value(int32_t endpoint,
                                                   std::string_view property) const {
    const auto it = m_store.find(std::pair(endpoint, std::string(property)));
    if (it == m_store.end())
        return std::nullopt;
    return it->second;
}

// Overwrites any earlier value and bypasses both the call log and the scripted failures.
void SimulatedConfLib::SetValue(int32_t endpoint, std::string_view property, std::string text) {
    m_store[std::pair(endpoint, std::string(property))] = std::move(text);
}

void SimulatedConfLib::ClearValue(int32_t endpoint, std::string_view property) {
    m_store.erase(std::pair(endpoint, std::string(property)));
}

void SimulatedConfLib::FailNext(std::string_view property, PropertyOp op, PropertyResult result,
                                int times) {
    // Entries are matched in the order queued; a count of 0 or less still fails once, since it is
    // decremented before the test.
    m_failures.push_back({std::string(property), op, result, times});
}

std::vector<std::string> SimulatedConfLib::Sets() const {
    std::vector<std::string> sets;
    // Refused and scripted sets are listed too, because every PropertyControl call is logged;
    // setting VolumeControl to 12 reads "VolumeControl=12".
    for (const Call& call : m_calls) {
        if (call.entry == "PropertyControl" && call.op == PropertyOp::Set)
            sets.push_back(call.property + "=" + call.value);
    }
    return sets;
}

bool SimulatedConfLib::Load() {
    m_calls.push_back({"Load"});
    return m_loadable;
}

int32_t SimulatedConfLib::ConfLibInit() {
    m_calls.push_back({"ConfLibInit"});
    return m_initResult;
}

void SimulatedConfLib::CreateDeviceList() {
    m_calls.push_back({"CreateDeviceList"});
}

uint32_t SimulatedConfLib::GetDeviceCount(Flow flow) {
    m_calls.push_back({"GetDeviceCount"});
    return static_cast<uint32_t>((flow == Flow::Playback ? m_playback : m_recording).size());
}

std::optional<DeviceRecord> SimulatedConfLib::GetDeviceById(Flow flow, uint32_t index) {
    m_calls.push_back({"GetDeviceById"});
    const std::vector<DeviceRecord>& list = flow == Flow::Playback ? m_playback : m_recording;
    if (index >= list.size())
        return std::nullopt;
    return list[index];
}

std::optional<PropertyResult> SimulatedConfLib::TakeFailure(std::string_view property,
                                                            PropertyOp op) {
    // Only the first entry matching both property and op is used; it is removed once its count
    // runs out.
    for (auto it = m_failures.begin(); it != m_failures.end(); ++it) {
        if (it->property == property && it->op == op) {
            const PropertyResult result = it->result;
            if (--it->times <= 0)
                m_failures.erase(it);
            return result;
        }
    }
    return std::nullopt;
}

bool SimulatedConfLib::KnowsEndpoint(int32_t handle) const {
    auto has = [handle](const std::vector<DeviceRecord>& list) {
        return std::any_of(list.begin(), list.end(),
                           [handle](const DeviceRecord& r) { return r.handle == handle; });
    };
    return has(m_playback) || has(m_recording);
}

PropertyResult SimulatedConfLib::PropertyControl(const DeviceRecord& record,
                                                 std::string_view property, std::span<char> value,
                                                 const ParamBlock* params, PropertyOp op) {
    Call call{"PropertyControl", op, record.handle, std::string(property)};
    if (params != nullptr)
        call.params.assign(params->Words().begin(), params->Words().end());
    // Every path leaves through finish, so each call lands in the log once with its result.
    auto finish = [&](PropertyResult result) {
        call.result = result;
        m_calls.push_back(std::move(call));
        return result;
    };

    if (op == PropertyOp::Set) {
        if (HoldsFloat(property)) {
            // A buffer under four bytes leaves the value empty, which the check below turns into
            // Failed.
            const std::optional<float> v = ReadFloat(value);
            call.value = v ? FormatFloatExact(*v) : std::string();
        } else {
            const std::optional<int32_t> v = ReadInteger(value);
            call.value = v ? FormatInteger(*v) : std::string();
        }
    } else if (!value.empty()) {
        value[0] = '\0';
    }
    // A scripted result is returned before the endpoint is checked, so it comes back even for an
    // unknown handle and nothing is stored.
    if (const std::optional<PropertyResult> scripted = TakeFailure(property, op))
        return finish(*scripted);
    // For a get the formatted value is empty, since only Set fills it; any other op needs a
    // non-empty one, so an op other than Set or Get fails unless a scripted result came first.
    if (!KnowsEndpoint(record.handle) || call.value.empty() != (op == PropertyOp::Get))
        return finish(PropertyResult::Failed);

    const std::pair<int32_t, std::string> key(record.handle, std::string(property));
    if (op == PropertyOp::Set) {
        // The stored text is the formatted one, so setting 0.8f stores "0.800000012".
        m_store[key] = call.value;
        return finish(PropertyResult::Applied);
    }
    const auto it = m_store.find(key);
    if (it == m_store.end())
        return finish(PropertyResult::NoValue);
    // The terminator must fit too: a 3-character value needs a buffer of at least 4 bytes.
    if (!WriteText(value, it->second))
        return finish(PropertyResult::Failed);
    call.value = it->second;
    return finish(PropertyResult::Applied);
}

}  // namespace audio
