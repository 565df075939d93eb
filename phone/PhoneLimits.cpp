/*
 * PhoneLimits applies the fair-use rules to phone requests. Judge checks them in a fixed order:
 * the phone's wait, then the queue's places, then the song itself; the first check that fails
 * gives the refusal. Accepted records a placed request and Started records each song start. Those
 * records feed later Judge calls and are pruned once they are older than Horizon, since no setting
 * can reach further back than that.
 */
#include "phone/PhoneLimits.h"

#include <algorithm>

namespace reduduz::phone {

namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;

/// The longest `Phone-Wait` and `Phone-Repeat`: nothing older matters.
constexpr minutes Horizon{1440};
constexpr minutes PruneEvery{1};

minutes SettingMinutes(int value)
{
    // A negative setting becomes 0, which turns its check off, and a larger one is capped at
    // Horizon, so pruning at Horizon never drops a record that still matters.
    return minutes(std::clamp(value, 0, static_cast<int>(Horizon.count())));
}

/// Whole units of `unit` in `span`, rounded up.
long long RoundedUp(milliseconds span, milliseconds unit)
{
    // For example 61000 ms in minutes gives (61000 + 59999) / 60000 = 2.
    return (span.count() + unit.count() - 1) / unit.count();
}

std::string Minutes(long long n)
{
    return std::to_string(n) + (n == 1 ? " minute" : " minutes");
}

}  // namespace

std::string WaitText(milliseconds left)
{
    return "You can request again in " + Minutes(std::max<long long>(RoundedUp(left, minutes(1)), 1));
}

std::string PlayedAgoText(milliseconds since)
{
    // Truncated rather than rounded: 90 seconds reads "1 minute" and 30 seconds reads "less than a
    // minute".
    const long long whole = std::chrono::duration_cast<minutes>(since).count();
    return "This song was played " + (whole < 1 ? std::string("less than a minute") : Minutes(whole)) + " ago";
}

std::string PhoneLimits::TokenKey(const PhoneId& phone)
{
    // The "a" and "t" prefixes keep an address and a token with the same text from sharing one
    // key, so a phone without a token is limited by its address.
    return phone.token.empty() ? "a" + phone.address : "t" + phone.token;
}

RequestAnswer PhoneLimits::Judge(const PhoneId& phone, int song, const LimitRules& rules, const QueueNow& queue)
{
    const Time now = clock_();
    Prune(now);
    // Phone entries that have left the queue are dropped first, so the phones' share below counts
    // only songs still waiting.
    FollowQueue(queue.entries);

    // The phone's wait: its token's last request, and its address's share.
    const minutes wait = SettingMinutes(rules.waitMinutes);
    milliseconds left{0};
    if (wait.count() > 0) {
        if (const auto last = tokenRequests_.find(TokenKey(phone)); last != tokenRequests_.end()) {
            left = std::max(left, std::chrono::duration_cast<milliseconds>(last->second + wait - now));
        }
        if (const auto times = addressRequests_.find(phone.address);
            times != addressRequests_.end() && times->second.size() >= static_cast<std::size_t>(AddressShare)) {
            // Accepted keeps at most AddressShare times, so this index is 0 and picks the oldest
            // of those kept. The address must wait until that one is `wait` old.
            const Time oldest = times->second[times->second.size() - AddressShare];
            left = std::max(left, std::chrono::duration_cast<milliseconds>(oldest + wait - now));
        }
    }
    if (left.count() > 0) {
        // For example, with a 10-minute wait and a last request 4 minutes ago, left is 6 minutes:
        // the text says "6 minutes" and Retry-After is 360.
        return Refused(429, WaitText(left), static_cast<int>(RoundedUp(left, std::chrono::seconds(1))));
    }

    // The queue's places: all six, or the phones' share of them.
    if (!queue.StartsAtOnce() && (queue.songs.size() >= static_cast<std::size_t>(QueuePlaces) ||
                                  std::ssize(phoneEntries_) >= std::max(rules.phonePlaces, 0))) {
        return Refused(503, QueueFullText, QueueFullRetrySeconds);
    }

    // The song itself.
    if (std::find(queue.songs.begin(), queue.songs.end(), song) != queue.songs.end()) {
        return Refused(409, AlreadyQueuedText);
    }
    const minutes repeat = SettingMinutes(rules.repeatMinutes);
    // With repeat at 0, now - start is never below it, so the check is off.
    if (const auto started = starts_.find(song); started != starts_.end() && now - started->second < repeat) {
        const auto since = std::chrono::duration_cast<milliseconds>(now - started->second);
        return Refused(409, song == queue.playing ? PlayingNowText : PlayedAgoText(since));
    }
    // Passing every check gives a default-built RequestAnswer with no refusal set.
    return {};
}

void PhoneLimits::Accepted(const PhoneId& phone, std::uint32_t entry)
{
    const Time now = clock_();
    tokenRequests_[TokenKey(phone)] = now;
    std::deque<Time>& times = addressRequests_[phone.address];
    times.push_back(now);
    while (times.size() > static_cast<std::size_t>(AddressShare)) {
        times.pop_front();
    }
    // Entry 0 adds no phone entry, so it never takes a place from the phones' share.
    if (entry != 0) {
        phoneEntries_.push_back({entry, phone.token});
    }
}

void PhoneLimits::Started(int song)
{
    starts_[song] = clock_();
}

const std::string* PhoneLimits::PhoneOf(std::uint32_t entry) const
{
    // The returned pointer points into phoneEntries_ and is only good until FollowQueue or
    // Accepted changes that vector.
    for (const PhoneEntry& held : phoneEntries_) {
        if (held.entry == entry) {
            return &held.token;
        }
    }
    return nullptr;
}

void PhoneLimits::FollowQueue(const std::vector<std::uint32_t>& entries)
{
    std::erase_if(phoneEntries_, [&](const PhoneEntry& held) {
        return std::find(entries.begin(), entries.end(), held.entry) == entries.end();
    });
}

void PhoneLimits::Prune(Time now)
{
    // Pruning runs at most once per PruneEvery, because each pass goes over all three maps.
    if (now - lastPrune_ < PruneEvery) {
        return;
    }
    lastPrune_ = now;
    std::erase_if(tokenRequests_, [&](const auto& kept) { return now - kept.second >= Horizon; });
    // An address is dropped by its newest time. Accepted always pushes a time, so back() is never
    // read from an empty deque.
    std::erase_if(addressRequests_, [&](const auto& kept) { return now - kept.second.back() >= Horizon; });
    std::erase_if(starts_, [&](const auto& kept) { return now - kept.second >= Horizon; });
}

}  // namespace reduduz::phone
