// What phones see of the jukebox: the song playing and the queue, as the window thread last
// published them. The window thread publishes a whole new picture; the server's threads read
// the latest one without waiting for the window thread.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace reduduz::phone {

struct NowShowing {
    struct Playing {
        std::string artist;
        std::string title;
        int remainingSeconds = 0;
        friend bool operator==(const Playing&, const Playing&) = default;
    };
    struct Queued {
        std::string artist;
        std::string title;
        bool phone = false;      ///< requested from a phone
        std::string phoneToken;  ///< which phone, when it was; never sent to a phone
        friend bool operator==(const Queued&, const Queued&) = default;
    };
    std::optional<Playing> playing;
    std::vector<Queued> queue;  ///< the filled queue places, next first

    friend bool operator==(const NowShowing&, const NowShowing&) = default;
};

class NowBoard {
public:
    NowBoard() : showing_(std::make_shared<const NowShowing>()) {}

    /// Window thread.
    void Publish(NowShowing showing) { showing_.store(std::make_shared<const NowShowing>(std::move(showing))); }
    /// Any thread.
    [[nodiscard]] std::shared_ptr<const NowShowing> Read() const { return showing_.load(); }

private:
    std::atomic<std::shared_ptr<const NowShowing>> showing_;
};

}  // namespace reduduz::phone
