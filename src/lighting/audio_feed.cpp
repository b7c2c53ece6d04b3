/*
 * Receives audio spectrum and band blocks sent to the window as copy-data messages and copies each
 * into its fixed buffer. Each accepted block marks the feed pending and records its time. A
 * repeating watch timer stops itself and clears the pending state once no block has come for
 * longer than kAudioStaleMs. Bind must run first to route both here.
 */
#include "lighting/audio_feed.h"

#include <cstring>

#include "platform/messages.h"
#include "platform/trace.h"
#include "routing/window_messages.h"
#include "ui/paint_manager.h"

namespace lighting {

void AudioFeed::Bind(routing::Router& router) {
    router.Bind(routing::WindowMessage::CopyData, [this](uintptr_t, intptr_t lParam, bool&) {
        return OnCopyData(reinterpret_cast<const platform::CopyDataBlock*>(lParam));
    });
    router.Bind(routing::WindowTimer::AudioQueues, [this] { OnWatchTimer(); });
}

intptr_t AudioFeed::OnCopyData(const platform::CopyDataBlock* block) {
    // A block claiming bytes with no data pointer is refused like a missing block.
    if (block == nullptr || (block->cbData > 0 && block->lpData == nullptr))
        return 0;
    // A block larger than its buffer is refused whole: half a spectrum is no spectrum.
    auto take = [block](auto& buffer, const char* what) {
        const size_t capacity = sizeof(buffer);
        if (block->cbData > capacity) {
            platform::TraceF("AUDIO refused %s block of %u bytes (at most %zu)", what,
                             block->cbData, capacity);
            return false;
        }
        // Zeroed first so a shorter block leaves the rest of the buffer at zero rather than old
        // data.
        buffer.fill(0);
        std::memcpy(buffer.data(), block->lpData, block->cbData);
        return true;
    };
    switch (block->dwData) {
        case routing::kCopyDataSpectrum:
            if (!take(m_spectrum, "spectrum"))
                return 0;
            NoteData();
            return 1;
        case routing::kCopyDataBands:
            if (!take(m_bands, "band"))
                return 0;
            NoteData();
            return 1;
        // Returns 1 only for an accepted block; unknown kinds and refused blocks return 0.
        default:
            return 0;
    }
}

void AudioFeed::NoteData() {
    // The timer starts only on the first block after the feed went idle; later blocks just move
    // the last-data time forward.
    if (!m_pending)
        m_window.SetTimer(routing::WindowTimer::AudioQueues, kAudioWatchPeriodMs,
                          platform::TimerMode::Repeating);
    m_pending = true;
    m_lastDataMs = m_window.PaintManager().NowMs();
}

void AudioFeed::OnWatchTimer() {
    if (m_pending && m_window.PaintManager().NowMs() - m_lastDataMs > kAudioStaleMs) {
        m_pending = false;
        m_window.KillTimer(routing::WindowTimer::AudioQueues);
    }
}

}  // namespace lighting
