// Song requests whose connections wait, suspended, for the window thread's answer.
//
// A request is parked on a server thread before it is handed to the desk; the desk's reply
// (any thread, any time) stores the answer and resumes the connection if it is still parked;
// Stop answers every parked request and closes the parking, after which replies do nothing.
// Every step holds the parking's lock, so a connection is resumed exactly once and never after
// the server stopped. The lock is taken before libmicrohttpd's own, never the other way round.
#pragma once

#include <microhttpd.h>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "phone/RequestDesk.h"

namespace reduduz::phone {

struct ParkedRequest {
    MHD_Connection* connection = nullptr;
    std::optional<RequestAnswer> answer;  ///< set when it was answered
};

class Parking {
public:
    /// Server thread, inside the access handler: suspends the connection. False (and nothing
    /// suspended) once the parking is closed.
    bool Park(const std::shared_ptr<ParkedRequest>& request);
    /// Any thread: answers the request and resumes its connection, if it is still parked.
    void Answer(const std::shared_ptr<ParkedRequest>& request, const RequestAnswer& answer);
    /// Server thread, after the resume: the answer, once there is one.
    [[nodiscard]] std::optional<RequestAnswer> AnswerOf(const ParkedRequest& request);
    /// Answers every parked request with `answer` and takes no more.
    void Close(const RequestAnswer& answer);

private:
    void AnswerLocked(ParkedRequest& request, const RequestAnswer& answer);

    std::mutex lock_;
    bool open_ = true;
    std::vector<std::shared_ptr<ParkedRequest>> parked_;
};

}  // namespace reduduz::phone
