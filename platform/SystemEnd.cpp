/*
 * Turns the signals into calls on the window thread. The constructor makes a socket pair and
 * installs WriteSignal for each signal, which writes the signal number as one byte. A notifier on
 * the read end calls Readable, which drains every byte into the handler. The destructor restores
 * default handling and closes both ends.
 */
#include "platform/SystemEnd.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <ostream>
#include <system_error>

namespace reduduz {

namespace {

// The write end is read by the signal handler, so it lives outside any object.
int signalPipe[2] = {-1, -1};

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void WriteSignal(int signal)
{
    // The handler saves and restores errno, since write may change it under the interrupted code.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

SystemEnd::SystemEnd(std::function<void(int)> handler) : handler_(std::move(handler))
{
    // Non-blocking: a full buffer drops a byte instead of stalling the handler, and the read loop
    // ends when no byte is left.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) {
        throw std::system_error(errno, std::generic_category(), "socketpair");
    }
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Readable(); });
    struct sigaction action {};
    action.sa_handler = WriteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals) {
        ::sigaction(signal, &action, nullptr);
    }
}

SystemEnd::~SystemEnd()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) {
        ::sigaction(signal, &action, nullptr);
    }
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void SystemEnd::Readable()
{
    unsigned char byte = 0;
    while (::read(signalPipe[0], &byte, 1) == 1) {
        if (handler_) {
            handler_(byte);
        }
    }
}

MessageAnswer StreamMessageBoxes::Show(const std::string& text, const std::string& title, MessageIcon,
                                       MessageButtons buttons)
{
    std::string line = text;
    for (char& c : line) {
        // Newlines become spaces so each message stays on one line.
        if (c == '\n') {
            c = ' ';
        }
    }
    out_ << "reduduz: " << (title.empty() ? kApplicationTitle : title) << ": " << line << '\n';
    out_.flush();
    return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
}

}  // namespace reduduz
