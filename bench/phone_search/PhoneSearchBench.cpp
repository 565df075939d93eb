// The phone server under load, each figure against a reference measured in the same run.
//
// 1. Search: the server's time to answer one search (SongsAnswer: search, page, JSON) over
//    99,999 songs, median and 99th percentile, against a plain scan of the same songs (each
//    artist and title lowered and searched with std::string::find for every word), and the
//    whole HTTP round trip on loopback against that of the small /api/now answer.
// 2. Flood: 1,000 connections from one address and 500 idle, half-sent requests from 500
//    addresses; then a new phone's time to get the page, against its time on the idle server.
//
//   build/bench/phone_search          prints the figures; the last line is "ratio R" (flood
//                                     page time against idle page time)
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "HttpClient.h"
#include "phone/PhoneAnswers.h"
#include "phone/PhoneServer.h"

namespace {

using namespace reduduz;
using namespace reduduz::phone;
using Clock = std::chrono::steady_clock;

// Builds a made-up library of songCount songs. The fixed seed 7 gives every run the same library,
// so runs search the same text. There are songCount / 12 artists (8,333 for 99,999 songs), so
// songCount must be at least 12, as each song picks its artist by random() modulo that count.
Library MakeLibrary(int songCount)
{
    static const std::vector<std::string> syllables{"ka", "lo", "mi", "ra", "te", "zu", "an", "el", "or", "ben",
                                                    "dor", "fal", "gri", "hen", "\xC3\xA9l", "M\xC3\x9C", "\xC3\xB8r"};
    static const std::vector<std::string> words{"Love", "night", "Blue", "dancing", "Heart", "the", "of", "Rain",
                                                "fire", "Summer", "Girl", "road", "Home", "Dream", "\xC3\x89t\xC3\xA9",
                                                "\xC3\x9C" "ber", "Ni\xC3\xB1" "a", "Caf\xC3\xA9"};
    std::mt19937 random(7);
    // Each pick advances the shared generator, so the order of the calls below fixes the whole
    // library.
    const auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    std::vector<std::string> artists;
    // Each artist name has at least two and at most four syllables; when random() % 3 is 0, a
    // space and a word follow.
    for (int a = 0; a < songCount / 12; ++a) {
        std::string name;
        for (int p = 0; p < 2 + static_cast<int>(random() % 3); ++p)
            name += pick(syllables);
        artists.push_back(name + (random() % 3 == 0 ? " " + pick(words) : ""));
    }
    Library library;
    for (int i = 0; i < songCount; ++i) {
        Song song;
        song.artist = artists[random() % artists.size()];
        // A title has at least one word and at most four, joined by single spaces.
        for (int w = 0; w < 1 + static_cast<int>(random() % 4); ++w)
            song.title += (w ? " " : "") + pick(words);
        // Genre codes fall in 0 to 147, lengths in 120 to 419 seconds, and every path is distinct
        // through its index.
        song.genreCode = static_cast<std::uint8_t>(random() % 148);
        song.lengthSeconds = 120 + static_cast<int>(random() % 300);
        song.filePath = "/music/" + std::to_string(i) + ".mp3";
        library.catalogue.songs.push_back(std::move(song));
    }
    return library;
}

struct Spread {
    double median;
    double p99;
};

// Sorts its own copy, since the vector comes by value, and takes the median at index size / 2 and
// the 99th percentile at size * 99 / 100, capped at the last index. For the 300 search timings
// that is index 150 and 297; for 5 page times, index 2 and 4. The vector must not be empty, as
// both reads index into it.
Spread SpreadOf(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)]};
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// CPU time of this thread: the machine may be shared with other work, which the wall clock
// would count too.
double ThreadCpuMs()
{
    // CLOCK_THREAD_CPUTIME_ID counts only the calling thread, so the server's and the scan's CPU
    // figures leave out other threads.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The reference: what a search costs without the prepared index.
std::size_t PlainScan(const Library& library, const std::vector<std::string>& words)
{
    std::size_t found = 0;
    std::string text;
    // text is reused for every song so its buffer is not allocated again. Bytes are lowered one by
    // one and the words are matched as given, so only a lowercase word can match. A song counts
    // when it holds every word as a substring anywhere in "artist title".
    for (const Song& song : library.catalogue.songs) {
        text = song.artist + " " + song.title;
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        found += std::all_of(words.begin(), words.end(), [&](const std::string& w) { return text.find(w) != std::string::npos; });
    }
    return found;
}

}  // namespace

int main()
{
    // The flood holds up to 1,500 client sockets here, plus the server's end of each, so the soft
    // limit on open files is raised to the hard one.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    const Library library = MakeLibrary(MaxSongCount);
    const auto buildStart = Clock::now();
    std::shared_ptr<const SongShelf> built = BuildSongShelf(library);
    const double buildMs = Ms(Clock::now() - buildStart);
    std::printf("shelf of %d songs built in %.1f ms\n", MaxSongCount, buildMs);

    // 1. Search.
    const std::vector<std::string> typed{"love", "caf", "ete", "ber nina", "kalo", "dream home", "x", "mu", "or night", "zzz"};
    std::vector<double> server, plain, serverCpu, plainCpu;
    // Each of the 300 searches (30 rounds of 10 words) builds its query outside the timing, then
    // times SongsAnswer and the plain scan over the same words, on both clocks.
    for (int round = 0; round < 30; ++round) {
        for (const std::string& t : typed) {
            std::string problem;
            const auto query = ReadSongsQuery(t.c_str(), "1", "", problem);
            auto start = Clock::now();
            double cpu = ThreadCpuMs();
            const Answer answer = SongsAnswer(*built, *query);
            serverCpu.push_back(ThreadCpuMs() - cpu);
            server.push_back(Ms(Clock::now() - start));
            start = Clock::now();
            cpu = ThreadCpuMs();
            const std::size_t found = PlainScan(library, query->words.words);
            plainCpu.push_back(ThreadCpuMs() - cpu);
            plain.push_back(Ms(Clock::now() - start));
            // Reading both results keeps the work from being skipped; an empty answer or an
            // impossible count ends the run with 1.
            if (answer.body.empty() || found > static_cast<std::size_t>(MaxSongCount))
                return 1;
        }
    }
    const Spread s = SpreadOf(server);
    const Spread p = SpreadOf(plain);
    const Spread sc = SpreadOf(serverCpu);
    const Spread pc = SpreadOf(plainCpu);
    std::printf("search (server's answer), wall: median %.2f ms, p99 %.2f ms; plain scan: median %.2f ms, p99 %.2f ms\n",
                s.median, s.p99, p.median, p.p99);
    std::printf("search (server's answer), CPU: median %.2f ms, p99 %.2f ms; plain scan: median %.2f ms, p99 %.2f ms; "
                "ratio %.3f at the p99\n", sc.median, sc.p99, pc.median, pc.p99, sc.p99 / pc.p99);

    RequestDesk desk;
    NowBoard board;
    ShelfHolder shelf;
    shelf.Swap(built);
    PhoneServer phoneServer(desk, board, shelf);
    std::string problem;
    if (!phoneServer.Start({0, false, ""}, problem)) {
        std::printf("cannot start: %s\n", problem.c_str());
        return 1;
    }
    // The port is read back after Start, and every request below goes to it.
    const std::uint16_t port = phoneServer.Port();
    std::vector<double> searchTrip, nowTrip;
    for (int round = 0; round < 20; ++round) {
        for (const std::string& t : typed) {
            std::string q = t;
            // Spaces become '+' as in a URL query, so "ber nina" is sent as "ber+nina".
            std::replace(q.begin(), q.end(), ' ', '+');
            auto start = Clock::now();
            const auto found = testing::SendRaw("127.0.0.1", port, testing::Request("GET", "/api/songs?q=" + q, port));
            searchTrip.push_back(Ms(Clock::now() - start));
            start = Clock::now();
            const auto now = testing::SendRaw("127.0.0.1", port, testing::Request("GET", "/api/now", port));
            nowTrip.push_back(Ms(Clock::now() - start));
            if (found.status != 200 || now.status != 200)
                return 1;
        }
    }
    const Spread st = SpreadOf(searchTrip);
    const Spread nt = SpreadOf(nowTrip);
    std::printf("search over HTTP: median %.2f ms, p99 %.2f ms; /api/now over HTTP: median %.2f ms, p99 %.2f ms\n",
                st.median, st.p99, nt.median, nt.p99);

    // 2. Flood.
    const auto pageTime = [&](const std::string& from) {
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) {
            const auto start = Clock::now();
            const auto page = testing::SendRaw("127.0.0.1", port, testing::Request("GET", "/", port),
                                               std::chrono::seconds(5), from);
            times.push_back(page.status == 200 ? Ms(Clock::now() - start) : 5000.0);
        }
        return SpreadOf(times).median;
    };
    const double idle = pageTime("127.0.0.2");
    std::vector<int> held;
    int refused = 0;
    // These 1,000 connections all come from the default address and send nothing.
    for (int i = 0; i < 1000; ++i) {
        const int fd = testing::Connect("127.0.0.1", port);
        if (fd >= 0)
            held.push_back(fd);
        else
            ++refused;
    }
    // The request stops inside a header line and never sends the blank line that ends the headers,
    // so it stays incomplete.
    const std::string half = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nX-Slow: ";
    for (int i = 0; i < 500; ++i) {
        const std::string from = "127.0." + std::to_string(10 + i / 250) + "." + std::to_string(1 + i % 250);
        const int fd = testing::Connect("127.0.0.1", port, from);
        if (fd < 0) {
            ++refused;
            continue;
        }
        // MSG_NOSIGNAL makes a socket the server already closed return an error instead of raising
        // SIGPIPE.
        send(fd, half.data(), half.size(), MSG_NOSIGNAL);
        held.push_back(fd);
    }
    const double flooded = pageTime("127.0.0.3");
    // The server closes what is past its limits at once: count the connections it keeps.
    int kept = 0;
    for (const int fd : held) {
        // With a zero timeout, poll returns 0 only when there is nothing to read and no hang-up. A
        // socket the server closed reports end of file, so only the ones it still holds are
        // counted.
        pollfd p{fd, POLLIN | POLLRDHUP, 0};
        kept += poll(&p, 1, 0) == 0 ? 1 : 0;
    }
    std::printf("flood: %zu connections made (%d refused at connect), %d kept open by the server; a new phone's page: "
                "%.2f ms (idle server: %.2f ms)\n", held.size(), refused, kept, flooded, idle);
    for (const int fd : held)
        close(fd);
    phoneServer.Stop();
    // The last line is the flooded page time over the idle one; 1.00 means the flood did not slow
    // a new phone.
    std::printf("ratio %.2f\n", flooded / idle);
    return 0;
}
