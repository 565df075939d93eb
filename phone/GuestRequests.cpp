/*
 * Turns guests' song requests from the request desk into answers and keeps the now-playing board
 * current. Serve moves new requests into its own waiting list and decides them one at a time in
 * arrival order: the song number is checked, the phone limits are judged against the queue as it
 * stands, then the song is placed in the play queue. A request the queue cannot take yet stays at
 * the front for a later Serve. The limits learn each song start from the engine, and each accepted
 * request's entry from Decide.
 */
#include "phone/GuestRequests.h"

#include <cmath>
#include <optional>
#include <type_traits>
#include <utility>

namespace reduduz::phone {

// WhatShows hands entry ids to the limits as a vector of std::uint32_t, so the engine's id type
// must be exactly that.
static_assert(std::is_same_v<PlaybackEngine::EntryId, std::uint32_t>, "the limits follow entries by identity");

namespace {

/// Answers a request; a reply that fails must not take the window thread with it.
void Answer(RequestDesk::Pending& pending, const RequestAnswer& answer) noexcept
{
    try {
        pending.reply(answer);
    } catch (...) {
    }
}

}  // namespace

GuestRequests::GuestRequests(RequestDesk& desk, NowBoard& board, PlaybackEngine& engine, PlayQueue& queue,
                             PhoneLimits::Clock clock)
    : desk_(desk), board_(board), engine_(engine), queue_(queue), library_(engine.GetLibrary()),
      limits_(std::move(clock))
{
    if (!engine_.Idle()) {
        limits_.Started(engine_.State().CurrentSong);  // when it started is not known: now
    }
    engine_.OnSongStarted([this](int song) { limits_.Started(song); });
}

GuestRequests::~GuestRequests()
{
    engine_.OnSongStarted({});
    // Every request still held here or still at the desk gets the same 503 with a retry time, so
    // no phone is left without an answer.
    const RequestAnswer closing = Refused(503, ClosingText, QueueFullRetrySeconds);
    for (RequestDesk::Pending& pending : waiting_) {
        Answer(pending, closing);
    }
    desk_.DropAll(closing);
}

bool GuestRequests::On() const
{
    // Any value other than 1 counts as off.
    return library_.settings.phoneRequests == 1;
}

bool GuestRequests::Serve()
{
    if (serving_) {
        return true;  // called from inside a request's flight: the outer call goes on
    }
    serving_ = true;
    struct Done {
        bool& flag;
        // Resets the flag on every way out of Serve, exceptions included, so a later call is not
        // taken for a nested one.
        ~Done() { flag = false; }
    } done{serving_};

    for (;;) {
        for (RequestDesk::Pending& pending : desk_.Take()) {
            waiting_.push_back(std::move(pending));
        }
        if (waiting_.empty()) {
            break;
        }
        if (!On()) {
            const RequestAnswer off = Refused(403, RequestsOffText);
            // When requests are off, everything waiting gets a 403 at once, then the loop takes
            // the desk again for any requests that arrived meanwhile.
            for (RequestDesk::Pending& pending : std::exchange(waiting_, {})) {
                Answer(pending, off);
            }
            continue;
        }
        if (queue_.RequestMustWait()) {
            // While the queue must wait, requests stay in order and Serve returns true, since
            // waiting_ is not empty here.
            break;
        }
        RequestDesk::Pending pending = std::move(waiting_.front());
        waiting_.erase(waiting_.begin());
        const std::optional<RequestAnswer> answer = Decide(pending.request);
        if (!answer) {
            // Put back at the front, so arrival order is kept and the same request is decided
            // first next time.
            waiting_.insert(waiting_.begin(), std::move(pending));
            break;
        }
        Answer(pending, *answer);
    }
    // Mid-way through a song change the queue and the title do not agree yet.
    if (!queue_.RequestMustWait()) {
        Publish();
    }
    return !waiting_.empty();
}

QueueNow GuestRequests::QueueAsItStands() const
{
    const PlaybackState& state = engine_.State();
    QueueNow queue;
    for (int k = 0; k < state.QueueLength; ++k) {
        queue.songs.push_back(state.Queue[static_cast<std::size_t>(k)]);
        queue.entries.push_back(engine_.EntryAt(k));
    }
    // 0 stands for nothing playing, since song numbers start at 1.
    queue.playing = engine_.Idle() ? 0 : state.CurrentSong;
    return queue;
}

std::optional<RequestAnswer> GuestRequests::Decide(const SongRequest& request)
{
    if (request.song < 1 || request.song > library_.catalogue.SongCount()) {
        return Refused(404, UnknownSongText);
    }
    const Settings& settings = library_.settings;
    const RequestAnswer verdict = limits_.Judge(
        request.phone, request.song, {settings.phoneWait, settings.phoneSlots, settings.phoneRepeat},
        QueueAsItStands());
    if (verdict.status != 200) {
        return verdict;
    }
    using Outcome = PlayQueue::RequestPlaced::Outcome;
    const PlayQueue::RequestPlaced placed = queue_.PlaceRequest(request.song);
    switch (placed.outcome) {
    case Outcome::Wait:
        return std::nullopt;
    case Outcome::Playing:
        // A song that starts right away has no queue entry to follow, so the limits get entry 0.
        limits_.Accepted(request.phone, 0);
        return Placed(0);
    case Outcome::Queued:
        limits_.Accepted(request.phone, placed.entry);
        return Placed(placed.place);
    case Outcome::Full:
        return Refused(503, QueueFullText, QueueFullRetrySeconds);
    case Outcome::Failed:
        break;
    }
    return Refused(409, CannotPlayText);
}

NowShowing GuestRequests::WhatShows()
{
    const SongCatalogue& catalogue = library_.catalogue;
    const auto known = [&](int song) { return song >= 1 && song <= catalogue.SongCount(); };
    const PlaybackState& state = engine_.State();
    NowShowing now;
    if (!engine_.Idle() && known(state.CurrentSong)) {
        const Song& song = catalogue.song(state.CurrentSong);
        long remaining = 0;
        try {
            // As the counter on the screen reads it.
            Player& player = engine_.Active();
            const double duration = engine_.ShownDuration(player.duration());
            // Whole seconds of each value are subtracted: a duration of 200.7 and a position of
            // 12.3 give 200 - 12 = 188; a negative result shows as 0.
            remaining = static_cast<long>(std::floor(duration)) - static_cast<long>(std::floor(player.position()));
        } catch (const std::exception&) {
            // A player that fails shows no time; the engine's tick recovers it.
        }
        now.playing = NowShowing::Playing{song.artist, song.title, static_cast<int>(std::max(remaining, 0L))};
    }
    std::vector<std::uint32_t> entries;
    for (int k = 0; k < state.QueueLength; ++k) {
        const int number = state.Queue[static_cast<std::size_t>(k)];
        const PlaybackEngine::EntryId entry = engine_.EntryAt(k);
        entries.push_back(entry);
        // Unknown numbers are left off the board, but their entries still go to the limits below,
        // so FollowQueue sees the whole queue.
        if (!known(number)) {
            continue;
        }
        const Song& song = catalogue.song(number);
        const std::string* phone = limits_.PhoneOf(entry);
        now.queue.push_back({song.artist, song.title, phone != nullptr, phone != nullptr ? *phone : std::string()});
    }
    limits_.FollowQueue(entries);
    return now;
}

void GuestRequests::Publish()
{
    if (!On()) {
        return;
    }
    NowShowing now = WhatShows();
    // The board is written only on the first publish or when what shows has changed since the last
    // one.
    if (published_ && now == shown_) {
        return;
    }
    shown_ = now;
    published_ = true;
    board_.Publish(std::move(now));
}

}  // namespace reduduz::phone
