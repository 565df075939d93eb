/*
 * Parking holds suspended connections until an answer arrives from any thread, and every step runs
 * under one mutex. Park records the request and suspends its connection. Answer or Close stores
 * the answer and resumes the connection, and AnswerOf lets the server thread read that answer
 * afterwards. Removing a request from parked_ when it is answered is what keeps a second Answer or
 * a later Close from resuming it again.
 */
#include "phone/Parking.h"

#include <algorithm>

namespace reduduz::phone {

bool Parking::Park(const std::shared_ptr<ParkedRequest>& request)
{
    const std::lock_guard hold(lock_);
    // After Close, nothing more is suspended, so no connection can wait for a resume that will
    // never come.
    if (!open_)
        return false;
    parked_.push_back(request);
    MHD_suspend_connection(request->connection);
    return true;
}

void Parking::Answer(const std::shared_ptr<ParkedRequest>& request, const RequestAnswer& answer)
{
    const std::lock_guard hold(lock_);
    const auto found = std::find(parked_.begin(), parked_.end(), request);
    if (found == parked_.end())
        return;  // answered already, or the server stopped
    parked_.erase(found);
    AnswerLocked(*request, answer);
}

std::optional<RequestAnswer> Parking::AnswerOf(const ParkedRequest& request)
{
    const std::lock_guard hold(lock_);
    // The answer is written under the lock on another thread, so it is also read under the lock.
    return request.answer;
}

void Parking::Close(const RequestAnswer& answer)
{
    const std::lock_guard hold(lock_);
    open_ = false;
    for (const std::shared_ptr<ParkedRequest>& request : parked_)
        AnswerLocked(*request, answer);
    parked_.clear();
}

void Parking::AnswerLocked(ParkedRequest& request, const RequestAnswer& answer)
{
    // The answer is stored before the resume, so the resumed server thread finds it through
    // AnswerOf.
    request.answer = answer;
    MHD_resume_connection(request.connection);
    request.connection = nullptr;  // the connection may be gone once it has answered
}

}  // namespace reduduz::phone
