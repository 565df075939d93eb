// The phone server on a loopback port, with a desk that answers as each test says: the
// fixture of the server's tests.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "HttpClient.h"
#include "ShelfFixture.h"
#include "phone/PhoneServer.h"

namespace reduduz::phone {

// A token of 32 characters, as the server's own tokens are. Tests send it as the reduduz_phone
// cookie to be taken as the owner of queue entries.
inline const std::string kToken(32, '7');

class PhoneServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The third value of each song is the genre id behind /api/genres. The list order fixes
        // the song numbers 1 to 4 that requests to the desk carry.
        library_ = testing::LibraryOf({
            {"Die \xC3\x84rzte", "Schrei nach Liebe", 17, 250},
            {"The Beatles", "Yesterday", 13, 125},
            {"<img src=x onerror=alert(1)>", "</script><b>\"quoted\"</b>", 17, 60},
            {"Bj\xC3\xB6rk", "Army of Me", 13, 230},
        });
        shelf_.Swap(BuildSongShelf(library_));
        // The wake callback runs on each Submit. While answerAtOnce_ is true it drains the desk at
        // once, records each request in seen_ and replies with nextAnswer_, so Post returns
        // without any other thread. Tests that clear the flag leave requests waiting for their own
        // Take.
        desk_.SetWake([this] {
            if (!answerAtOnce_)
                return;
            for (RequestDesk::Pending& pending : desk_.Take()) {
                seen_.push_back(pending.request);
                pending.reply(nextAnswer_);
            }
        });
        std::string problem;
        ASSERT_TRUE(server_.Start({0, false, ""}, problem)) << problem;
        port_ = server_.Port();
        ASSERT_NE(port_, 0);
    }

    testing::HttpReply Get(const std::string& target, const std::string& extra = {})
    {
        return Keep(testing::SendRaw("127.0.0.1", port_, testing::Request("GET", target, port_, extra)));
    }
    std::string Origin() const { return "Origin: http://127.0.0.1:" + std::to_string(port_) + "\r\n"; }
    testing::HttpReply Post(const std::string& body, const std::string& extra)
    {
        return Keep(testing::SendRaw("127.0.0.1", port_, testing::Request("POST", "/api/request", port_, extra, body)));
    }
    // Every body read through Get or Post is kept so that a test can scan all answers afterwards.
    testing::HttpReply Keep(testing::HttpReply reply)
    {
        bodies_.push_back(reply.body);
        return reply;
    }
    // Returns the id of the first song by that artist, or an empty string when there is none.
    std::string IdOf(const std::string& artist) const
    {
        for (const ShelfSong& song : shelf_.Read()->Songs())
            if (song.artist == artist)
                return song.id;
        return {};
    }

    Library library_;
    RequestDesk desk_;
    NowBoard board_;
    ShelfHolder shelf_;
    bool answerAtOnce_ = true;
    RequestAnswer nextAnswer_{200, 1, "", 0};
    std::vector<SongRequest> seen_;
    std::vector<std::string> bodies_;
    // server_ is declared after desk_, board_ and shelf_, so it is built after them and destroyed
    // before the objects it is given.
    PhoneServer server_{desk_, board_, shelf_};
    std::uint16_t port_ = 0;
};

// Collects the value of every "id" string key in document order, whatever object the key sits in.
inline std::vector<std::string> IdsIn(const std::string& json)
{
    std::vector<std::string> ids;
    const std::regex id("\"id\":\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), id); it != std::sregex_iterator(); ++it)
        ids.push_back((*it)[1]);
    return ids;
}

}  // namespace reduduz::phone
