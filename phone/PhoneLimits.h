// The fair limits on guests' requests: how often one phone may ask, how many queue places
// phones may hold, and how soon a song may be asked for again. Pure rules on a clock handed
// in; kept in memory only, so a restart clears them. Window thread only.
//
// A phone is known by its cookie's token and by its address. Each token may ask once per
// `Phone-Wait`; each address at most AddressShare times per `Phone-Wait`, so that clearing the
// cookie buys a phone at most that many requests, while a few phones behind one address (a
// guest network that hides them behind the router's) can all ask.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "phone/RequestDesk.h"

namespace reduduz::phone {

/// The settings that limit requests, as they stand when a request is decided.
struct LimitRules {
    int waitMinutes = 10;    ///< `Phone-Wait`
    int phonePlaces = 4;     ///< `Phone-Slots` ("slots" is a macro of Qt)
    int repeatMinutes = 60;  ///< `Phone-Repeat`
};

/// The queue as a request finds it.
struct QueueNow {
    std::vector<int> songs;              ///< the queued songs, next first
    std::vector<std::uint32_t> entries;  ///< their queue entries' identities, in the same order
    int playing = 0;                     ///< the current song; 0 when nothing plays
    /// Nothing plays: a request starts at once and takes no queue place.
    [[nodiscard]] bool StartsAtOnce() const noexcept { return playing == 0; }
};

// The words a guest reads.
inline constexpr const char* QueueFullText = "The queue is full, try again in a minute";
inline constexpr const char* AlreadyQueuedText = "This song is already in the queue";
inline constexpr const char* PlayingNowText = "This song is playing now";
inline constexpr int QueueFullRetrySeconds = 60;

/// A request refused with `status` and the words a guest reads.
[[nodiscard]] inline RequestAnswer Refused(int status, std::string error, int retryAfterSeconds = 0)
{
    RequestAnswer answer;
    answer.status = status;
    answer.error = std::move(error);
    answer.retryAfterSeconds = retryAfterSeconds;
    return answer;
}
/// A request placed: `place` in the queue, 1 = next; 0 = it plays now.
[[nodiscard]] inline RequestAnswer Placed(int place)
{
    RequestAnswer answer;
    answer.place = place;
    return answer;
}

/// "You can request again in 7 minutes": whole minutes rounded up, at least one.
[[nodiscard]] std::string WaitText(std::chrono::milliseconds left);
/// "This song was played 12 minutes ago": whole minutes rounded down; "1 minute ago", "less
/// than a minute ago".
[[nodiscard]] std::string PlayedAgoText(std::chrono::milliseconds since);

class PhoneLimits {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    /// How many requests one address may make per `Phone-Wait`, whatever tokens it shows.
    static constexpr int AddressShare = 3;
    static constexpr int QueuePlaces = 6;

    explicit PhoneLimits(Clock clock) : clock_(std::move(clock)) {}

    /// May `phone` have `song` now? A 200 answer (place left 0) when it may, else the
    /// refusal: 429 to wait (with retryAfterSeconds), 503 when the queue or the phones' share
    /// of it is full, 409 when the song is queued or started too recently. Checked in that
    /// order: what the guest can least change comes first.
    [[nodiscard]] RequestAnswer Judge(const PhoneId& phone, int song, const LimitRules& rules,
                                      const QueueNow& queue);
    /// `phone`'s request was placed: its wait starts now. `entry` is its queue entry, which
    /// holds one of the phones' places while it is queued; 0 when the song started at once.
    void Accepted(const PhoneId& phone, std::uint32_t entry);
    /// A song started now, by whatever path.
    void Started(int song);
    /// The token of the phone whose request queue entry `entry` is; nullptr when the entry
    /// did not come from a phone.
    [[nodiscard]] const std::string* PhoneOf(std::uint32_t entry) const;
    /// Forgets the phones' entries that have left the queue (played, removed, slid out).
    void FollowQueue(const std::vector<std::uint32_t>& entries);

private:
    using Time = std::chrono::steady_clock::time_point;
    /// A token's key; a phone without one is known by its address alone.
    [[nodiscard]] static std::string TokenKey(const PhoneId& phone);
    /// Entries older than any wait or repeat may be (1440 minutes) are dropped now and then.
    void Prune(Time now);

    Clock clock_;
    std::unordered_map<std::string, Time> tokenRequests_;             ///< last accepted, by token
    std::unordered_map<std::string, std::deque<Time>> addressRequests_;  ///< the newest few, by address
    std::unordered_map<int, Time> starts_;                            ///< last start, by song
    struct PhoneEntry {
        std::uint32_t entry;
        std::string token;
    };
    std::vector<PhoneEntry> phoneEntries_;  ///< the phones' queue entries, while queued
    Time lastPrune_{};
};

}  // namespace reduduz::phone
