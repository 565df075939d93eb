/*
 * Keeps one phone server in step with the settings and swaps in song shelves built on a helper
 * thread. FollowSettings compares the settings it now wants with `serving_`, which records what
 * the running server was started with. RebuildShelf starts the `builder_` thread, which posts its
 * shelf to `receiver_`; ShelfBuilt then runs on the window thread. `building_` and `buildAgain_`
 * are touched only on the window thread, so at most one builder runs at a time.
 */
#include "app/PhoneServing.h"

#include <QMetaObject>
#include <iostream>

namespace reduduz {

namespace {

phone::ServerSettings ServerSettingsOf(const Settings& settings)
{
    // The server listens on any address only when `phoneAnyAddress` is exactly 1; the port is cast
    // to 16 bits.
    return {static_cast<std::uint16_t>(settings.phonePort), settings.phoneAnyAddress == 1, settings.phoneAddress};
}

bool SameServer(const phone::ServerSettings& a, const phone::ServerSettings& b)
{
    return a.port == b.port && a.anyAddress == b.anyAddress && a.addressName == b.addressName;
}

}  // namespace

PhoneServing::PhoneServing(const Library& library, phone::RequestDesk& desk, const phone::NowBoard& board,
                           MessageBoxes& messages)
    : library_(library), messages_(messages), server_(desk, board, shelf_)
{
}

PhoneServing::~PhoneServing()
{
    // The server stops first, and only then does the destructor wait for a builder still reading
    // the library.
    End();
    if (builder_.joinable()) {
        builder_.join();
    }
}

void PhoneServing::FollowSettings(Tell tell)
{
    const Settings& settings = library_.settings;
    if (settings.phoneRequests != 1) {
        if (serving_) {
            server_.Stop();
            serving_.reset();
            std::cerr << "reduduz: requests from phones are off; the page is closed\n";
        }
        return;
    }
    const phone::ServerSettings wanted = ServerSettingsOf(settings);
    // A server already running with equal settings keeps its port, so nothing is restarted.
    if (serving_ && SameServer(*serving_, wanted) && server_.Running()) {
        return;
    }
    server_.Stop();
    // Cleared before the start, so a failed start leaves nothing recorded and the next call tries
    // again.
    serving_.reset();
    std::string problem;
    if (!server_.Start(wanted, problem)) {
        const std::string text = "Requests from phones cannot be taken: " + problem;
        std::cerr << "reduduz: " << text << '\n';
        if (tell == Tell::StderrAndBox) {
            messages_.Show(text, "", MessageIcon::Exclamation, MessageButtons::Ok);
        }
        return;
    }
    // Recorded only after a successful start.
    serving_ = wanted;
}

void PhoneServing::RebuildShelf()
{
    // Requests that come during a build fold into one flag, so three group edits during a build
    // give a single build after it.
    if (building_) {
        buildAgain_ = true;
        return;
    }
    if (builder_.joinable()) {
        builder_.join();  // it has posted its shelf already: this does not wait
    }
    building_ = true;
    // The songs are read in place (the window thread only counts their plays meanwhile); the
    // groups, which the control panel edits, go to the builder as copies.
    builder_ = std::thread([this, groups = library_.groups, groupList = library_.groupList] {
        std::shared_ptr<const phone::SongShelf> shelf =
            phone::BuildSongShelf(phone::ShelfSource{library_.catalogue, groups, groupList});
        // Queued to `receiver_`, so ShelfBuilt and its flags run on the window thread, never on
        // the builder.
        QMetaObject::invokeMethod(
            &receiver_, [this, shelf = std::move(shelf)]() mutable { ShelfBuilt(std::move(shelf)); },
            Qt::QueuedConnection);
    });
}

void PhoneServing::ShelfBuilt(std::shared_ptr<const phone::SongShelf> shelf)
{
    shelf_.Swap(std::move(shelf));
    building_ = false;
    // Builds once more with the groups as they are now.
    if (buildAgain_) {
        buildAgain_ = false;
        RebuildShelf();
    }
}

void PhoneServing::End() noexcept
{
    server_.Stop();
    serving_.reset();
}

}  // namespace reduduz
