// The ways the system, not a guest, ends the jukebox: SIGTERM (a shutdown, a logout, a
// `systemctl stop`), SIGINT and SIGHUP. The signal only writes a byte to a pipe; the handler
// runs later on the window thread, where it may save and leave the event loop. Also message
// boxes that write to stderr, for what must be said while nobody may be there to click.
#pragma once

#include <QObject>
#include <functional>
#include <iosfwd>

#include "settings/MessageBox.h"

class QSocketNotifier;

namespace reduduz {

class SystemEnd : public QObject {
public:
    /// Catches the signals from now on; `handler` runs on the window thread, once per signal.
    /// Throws std::system_error when the pipe cannot be made. One instance per process.
    explicit SystemEnd(std::function<void(int signal)> handler);
    ~SystemEnd() override;
    SystemEnd(const SystemEnd&) = delete;
    SystemEnd& operator=(const SystemEnd&) = delete;

private:
    void Readable();

    std::function<void(int)> handler_;
    QSocketNotifier* notifier_ = nullptr;
};

/// Message boxes nobody answers: each text goes to the stream as one line with the title, and
/// the answer is OK (Yes for a question).
class StreamMessageBoxes : public MessageBoxes {
public:
    explicit StreamMessageBoxes(std::ostream& out) : out_(out) {}
    MessageAnswer Show(const std::string& text, const std::string& title, MessageIcon icon,
                       MessageButtons buttons) override;

private:
    std::ostream& out_;
};

}  // namespace reduduz
