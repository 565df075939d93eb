// The hand-over of guests' song requests from the phone server's threads to the window
// thread, where a request joins the queue as a click on a song line does.
//
// Threads: Submit and SetWake may be called from any thread; Take only from the window thread.
// The desk's lock is held only to move requests in or out, never while a request is decided
// or answered, so neither side ever waits for the other's work.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace reduduz::phone {

/// A phone as the server knows it.
struct PhoneId {
    std::string token;    ///< the random token of its cookie, as the server handed it out
    std::string address;  ///< its IP address, as text
};

struct SongRequest {
    int song = 0;  ///< catalogue song number (1-based); the server maps the page's id to it
    PhoneId phone;
};

/// How a request ended, as the server answers it.
struct RequestAnswer {
    int status = 200;           ///< 200, or 403, 404, 409, 429, 503
    int place = 0;              ///< with 200: the song's place in the queue, 1 = next
    std::string error;          ///< otherwise: what happened, in words a guest understands
    int retryAfterSeconds = 0;  ///< with 429 and 503: when to try again (the Retry-After header)
};

class RequestDesk {
public:
    /// Runs exactly once per request, with its answer: on the window thread, or on the thread
    /// that calls DropAll. It must not block.
    using Reply = std::function<void(const RequestAnswer&)>;
    struct Pending {
        SongRequest request;
        Reply reply;
    };

    /// Any thread: queues the request for the window thread and calls the wake-up.
    void Submit(SongRequest request, Reply reply);
    /// Set before requests arrive: called after each Submit, on the submitting thread. It must
    /// be safe on any thread and return at once (the program posts a call to the window
    /// thread, which then calls Take).
    void SetWake(std::function<void()> wake);
    /// Window thread: the requests submitted since the last call, oldest first.
    [[nodiscard]] std::vector<Pending> Take();
    /// Answers every waiting request with `answer` (requests turned off, the program ends).
    void DropAll(const RequestAnswer& answer);

private:
    std::mutex lock_;
    std::vector<Pending> pending_;
    std::function<void()> wake_;
};

}  // namespace reduduz::phone
