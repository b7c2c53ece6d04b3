#pragma once

// What the audio recorder sends the main window for the audio-reactive
// lighting: the spectrum and the band levels, as copy-data blocks. A block is
// taken only whole; while blocks flow a timer watches for them to stop, so an
// idle window is not woken ten times a second for nothing.

#include <array>
#include <cstddef>
#include <cstdint>

#include "routing/window_part.h"

namespace platform {
struct CopyDataBlock;
}

namespace lighting {

inline constexpr size_t kSpectrumValues = 500;
inline constexpr size_t kBandValues = 6;
// After this long without a block the queued audio data is stale.
inline constexpr int64_t kAudioStaleMs = 500;
inline constexpr uint32_t kAudioWatchPeriodMs = 100;

class AudioFeed final : public routing::IWindowPart {
public:
    explicit AudioFeed(routing::IWindowContext& window) : m_window(window) {}

    void Bind(routing::Router& router) override;

    bool DataPending() const { return m_pending; }
    const std::array<int32_t, kSpectrumValues>& Spectrum() const { return m_spectrum; }
    const std::array<int32_t, kBandValues>& Bands() const { return m_bands; }

private:
    intptr_t OnCopyData(const platform::CopyDataBlock* block);
    void NoteData();
    void OnWatchTimer();

    routing::IWindowContext& m_window;
    bool m_pending = false;
    int64_t m_lastDataMs = 0;
    std::array<int32_t, kSpectrumValues> m_spectrum{};
    std::array<int32_t, kBandValues> m_bands{};
};

}  // namespace lighting
