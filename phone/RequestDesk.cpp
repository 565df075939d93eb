/*
 * Requests are appended and taken out under one lock, while wake-ups and replies run outside it,
 * so a wake or reply that calls back into the desk cannot deadlock.
 */
#include "phone/RequestDesk.h"

#include <utility>

namespace reduduz::phone {

void RequestDesk::Submit(SongRequest request, Reply reply)
{
    std::function<void()> wake;
    {
        const std::lock_guard hold(lock_);
        pending_.push_back({std::move(request), std::move(reply)});
        // The wake-up is copied under the lock and called after it is released.
        wake = wake_;
    }
    if (wake) {
        wake();
    }
}

void RequestDesk::SetWake(std::function<void()> wake)
{
    const std::lock_guard hold(lock_);
    wake_ = std::move(wake);
}

std::vector<RequestDesk::Pending> RequestDesk::Take()
{
    const std::lock_guard hold(lock_);
    // Swaps in an empty vector, handing over all requests in one step.
    return std::exchange(pending_, {});
}

void RequestDesk::DropAll(const RequestAnswer& answer)
{
    for (Pending& pending : Take()) {
        pending.reply(answer);
    }
}

}  // namespace reduduz::phone
