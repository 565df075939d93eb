// A lock-free single-producer/single-consumer ring of interleaved stereo float frames.
//
// Threading: one producer thread calls writable()/commitWrite(), one consumer thread calls
// readable()/commitRead(). reset() may only be called while neither side is using the ring
// (the caller guarantees that; see Voice for how).
#pragma once

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <span>
#include <vector>

namespace reduduz::audio {

class FrameRing {
public:
    /// `capacityFrames` must be a power of two.
    explicit FrameRing(std::size_t capacityFrames)
        : samples_(capacityFrames * 2), mask_(capacityFrames - 1)
    {
        assert(capacityFrames > 0 && (capacityFrames & mask_) == 0);
    }

    [[nodiscard]] std::size_t capacity() const noexcept { return mask_ + 1; }

    /// Producer: frames that can be written now.
    [[nodiscard]] std::size_t freeFrames() const noexcept
    {
        return capacity() - (write_.load(std::memory_order_relaxed) - read_.load(std::memory_order_acquire));
    }

    /// Producer: the contiguous writable area (may be shorter than freeFrames() at the wrap).
    [[nodiscard]] std::span<float> writable() noexcept
    {
        const std::size_t w = write_.load(std::memory_order_relaxed);
        const std::size_t start = w & mask_;
        const std::size_t n = std::min(freeFrames(), capacity() - start);
        return {samples_.data() + start * 2, n * 2};
    }

    void commitWrite(std::size_t frames) noexcept
    {
        write_.store(write_.load(std::memory_order_relaxed) + frames, std::memory_order_release);
    }

    /// Consumer: frames that can be read now.
    [[nodiscard]] std::size_t availableFrames() const noexcept
    {
        return write_.load(std::memory_order_acquire) - read_.load(std::memory_order_relaxed);
    }

    /// Consumer: the contiguous readable area (may be shorter than availableFrames()).
    [[nodiscard]] std::span<const float> readable() const noexcept
    {
        const std::size_t r = read_.load(std::memory_order_relaxed);
        const std::size_t start = r & mask_;
        const std::size_t n = std::min(availableFrames(), capacity() - start);
        return {samples_.data() + start * 2, n * 2};
    }

    void commitRead(std::size_t frames) noexcept
    {
        read_.store(read_.load(std::memory_order_relaxed) + frames, std::memory_order_release);
    }

    /// Empties the ring. Neither side may be active.
    void reset() noexcept
    {
        read_.store(0, std::memory_order_relaxed);
        write_.store(0, std::memory_order_release);
    }

private:
    std::vector<float> samples_;
    std::size_t mask_;
    // Indices grow without wrapping (2^64 frames is never reached); each on its own line.
    alignas(64) std::atomic<std::size_t> write_{0};
    alignas(64) std::atomic<std::size_t> read_{0};
};

}  // namespace reduduz::audio
