#pragma once

// A simulated headset chip behind the configuration library: a property store
// per endpoint, scripted failures and a log of every call. Tests drive it
// directly; devsim and a program started without the headset use it to show
// the audio panels working. It keeps its own list of which properties hold a
// float, so a value written with the wrong type reads back wrong.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/conf_lib.h"

namespace audio {

class SimulatedConfLib final : public IAudioConfLib {
public:
    struct Call {
        std::string entry;  // "ConfLibInit", "PropertyControl", ...
        PropertyOp op = PropertyOp::Get;
        int32_t endpoint = 0;  // the record's handle
        std::string property;
        std::string value;  // a set's value, or a get's answer, as text
        std::vector<int32_t> params;
        PropertyResult result = PropertyResult::Failed;
    };

    SimulatedConfLib() = default;

    // A headset as it comes out of the box: one usable playback endpoint
    // (handle 1) and one recording endpoint (handle 2) with the voice changer.
    static std::unique_ptr<SimulatedConfLib> Headset();
    static constexpr int32_t kRenderHandle = 1;
    static constexpr int32_t kCaptureHandle = 2;

    void SetLoadable(bool loadable) { m_loadable = loadable; }
    void SetInitResult(int32_t result) { m_initResult = result; }
    // Endpoints in list order; handles identify them in the store.
    void AddEndpoint(Flow flow, const DeviceRecord& record);

    // The stored text of a property; nothing when it has no value.
    std::optional<std::string> Value(int32_t endpoint, std::string_view property) const;
    void SetValue(int32_t endpoint, std::string_view property, std::string text);
    void ClearValue(int32_t endpoint, std::string_view property);

    // The next `times` calls of `op` on the property answer `result` instead.
    void FailNext(std::string_view property, PropertyOp op, PropertyResult result, int times = 1);

    const std::vector<Call>& Calls() const { return m_calls; }
    // The property calls of one kind, in order, as "name=value".
    std::vector<std::string> Sets() const;
    void ClearCalls() { m_calls.clear(); }

    bool Load() override;
    int32_t ConfLibInit() override;
    void CreateDeviceList() override;
    uint32_t GetDeviceCount(Flow flow) override;
    std::optional<DeviceRecord> GetDeviceById(Flow flow, uint32_t index) override;
    PropertyResult PropertyControl(const DeviceRecord& record, std::string_view property,
                                   std::span<char> value, const ParamBlock* params,
                                   PropertyOp op) override;
    bool ReachesChipEffects() const override { return true; }

private:
    struct Failure {
        std::string property;
        PropertyOp op;
        PropertyResult result;
        int times;
    };
    std::optional<PropertyResult> TakeFailure(std::string_view property, PropertyOp op);
    bool KnowsEndpoint(int32_t handle) const;

    bool m_loadable = true;
    int32_t m_initResult = 0;
    std::vector<DeviceRecord> m_playback;
    std::vector<DeviceRecord> m_recording;
    std::map<std::pair<int32_t, std::string>, std::string, std::less<>> m_store;
    std::vector<Failure> m_failures;
    std::vector<Call> m_calls;
};

}  // namespace audio
