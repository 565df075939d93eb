// The phone server in the program: started, moved and stopped as the settings say, answering
// from a shelf of the songs that a helper thread builds after the start-up and after each
// change of the genre groups, so that the window never waits for it. Window thread only.
#pragma once

#include <QObject>
#include <atomic>
#include <optional>
#include <thread>

#include "catalogue/Library.h"
#include "phone/NowBoard.h"
#include "phone/PhoneServer.h"
#include "phone/RequestDesk.h"
#include "phone/SongShelf.h"
#include "settings/MessageBox.h"

namespace reduduz {

class PhoneServing {
public:
    /// Everything handed in must outlive this.
    PhoneServing(const Library& library, phone::RequestDesk& desk, const phone::NowBoard& board,
                 MessageBoxes& messages);
    /// Stops the server and waits for a shelf being built.
    ~PhoneServing();
    PhoneServing(const PhoneServing&) = delete;
    PhoneServing& operator=(const PhoneServing&) = delete;

    /// How a port that cannot be opened is told: on stderr alone at the start (nobody may be
    /// there to click a box), and also in a box when the owner has just changed the settings.
    enum class Tell { Stderr, StderrAndBox };
    /// Starts the server, moves it (port, name, addresses changed) or stops it, as the
    /// settings now say. Waiting requests are answered when it stops.
    void FollowSettings(Tell tell);
    /// Builds the shelf again on a helper thread; the server answers from the old one until
    /// the new one is swapped in whole.
    void RebuildShelf();
    /// The end of the program: the port closes, waiting requests are answered.
    void End() noexcept;

private:
    void ShelfBuilt(std::shared_ptr<const phone::SongShelf> shelf);

    const Library& library_;
    MessageBoxes& messages_;
    phone::ShelfHolder shelf_;
    phone::PhoneServer server_;
    std::optional<phone::ServerSettings> serving_;  ///< what the running server was started with
    std::thread builder_;
    bool building_ = false;
    bool buildAgain_ = false;
    /// Receives the builder's result on the window thread; its posted calls go with it.
    QObject receiver_;
};

}  // namespace reduduz
