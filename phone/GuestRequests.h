// Guests' requests on the window thread: takes what the phones asked for from the desk,
// decides each by the fair limits, places it in the queue as a click on a song line would,
// answers it, and publishes what phones see of the playing song and the queue.
//
// Window thread only. Placing a request runs its flight, which processes window events, so
// Serve() and Tick() may be called again from inside one: such a call does nothing (a
// request waits while any song change, click, slide-out or list rebuild is under way, and
// is served by the next call after it).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "catalogue/Library.h"
#include "phone/NowBoard.h"
#include "phone/PhoneLimits.h"
#include "phone/RequestDesk.h"
#include "playback/Playback.h"

namespace reduduz::phone {

inline constexpr const char* RequestsOffText = "Requests from phones are turned off";
inline constexpr const char* UnknownSongText = "This song is not in the jukebox";
inline constexpr const char* CannotPlayText = "This song cannot be played, please choose another";
inline constexpr const char* ClosingText = "The jukebox is closing, try again in a minute";

class GuestRequests {
public:
    /// Everything handed in must outlive this. Follows every song start of the engine from
    /// now on (the engine's one start listener).
    GuestRequests(RequestDesk& desk, NowBoard& board, PlaybackEngine& engine, PlayQueue& queue,
                  PhoneLimits::Clock clock = std::chrono::steady_clock::now);
    /// Answers the requests still waiting: the jukebox is closing.
    ~GuestRequests();
    GuestRequests(const GuestRequests&) = delete;
    GuestRequests& operator=(const GuestRequests&) = delete;

    /// Takes the desk's requests and answers each: placed (200, place 1 = next, 0 = it
    /// started at once because nothing played) or refused. With requests turned off every
    /// one gets 403. Requests that come while another operation runs wait for the next call;
    /// returns true while some wait. Then publishes what changed, unless an operation is
    /// half done.
    bool Serve();
    /// The `zeit` tick and a slow timer: serves what waits and publishes what phones see
    /// when it changed (the remaining time changes once a second while a song plays).
    void Tick() { Serve(); }

    /// What phones see now, as the board was last given it.
    [[nodiscard]] const NowShowing& Shown() const noexcept { return shown_; }

private:
    [[nodiscard]] bool On() const;
    [[nodiscard]] QueueNow QueueAsItStands() const;
    /// The answer; nullopt when the request must wait after all.
    [[nodiscard]] std::optional<RequestAnswer> Decide(const SongRequest& request);
    [[nodiscard]] NowShowing WhatShows();
    void Publish();

    RequestDesk& desk_;
    NowBoard& board_;
    PlaybackEngine& engine_;
    PlayQueue& queue_;
    const Library& library_;
    PhoneLimits limits_;
    std::vector<RequestDesk::Pending> waiting_;  ///< taken from the desk, not yet answered
    bool serving_ = false;
    bool published_ = false;
    NowShowing shown_;
};

}  // namespace reduduz::phone
