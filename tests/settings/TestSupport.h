// Temporary directories, whole-file helpers and a message box that records instead of showing.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "settings/MessageBox.h"

namespace reduduz::test {

/// Runs `work` in a child process, which writes a byte to the descriptor it is given once it has
/// begun and then works until it is killed; kills it with SIGKILL `delay` after that byte.
/// Fails when the child ended by itself. Call it under ASSERT_NO_FATAL_FAILURE.
inline void KillWhileItWorks(const std::function<void(int ready)>& work, std::chrono::microseconds delay,
                             const std::string& what)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        work(ready[1]);
        _exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    std::this_thread::sleep_for(delay);
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << what << ": the child ended by itself, status " << status;
}

/// Runs `work` in a child process that an alarm ends after `seconds`. True when the work
/// returned in time: a read that waits for ever (a named pipe with no writer) then fails a test
/// instead of hanging it.
inline bool EndsWithin(unsigned seconds, const std::function<void()>& work)
{
    const pid_t child = fork();
    if (child == 0) {
        ::alarm(seconds);
        work();
        _exit(0);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// What may stand in the place of one of our files without being a plain file.
struct NotAPlainFile {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
};

inline std::vector<NotAPlainFile> NotPlainFiles()
{
    return {
        {"named pipe", [](const std::filesystem::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"folder", [](const std::filesystem::path& at) { ASSERT_TRUE(std::filesystem::create_directory(at)); }},
    };
}

class TemporaryDirectory {
public:
    TemporaryDirectory()
    {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("reduduz-settings-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

/// The names in a directory, to see that no temporary file was left behind.
inline std::vector<std::string> NamesIn(const std::filesystem::path& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

/// Runs the work in a child process whose file size limit stops every write after that many
/// bytes, as a full disk would. Returns the work's result as the child's exit status, or -1 when
/// the child did not end normally.
inline int InChildWithFileSizeLimit(rlim_t bytes, const std::function<int()>& work)
{
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(work());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

struct ShownMessage {
    std::string text;
    std::string title;
    MessageIcon icon;
    MessageButtons buttons;
};

class RecordingMessageBoxes : public MessageBoxes {
public:
    MessageAnswer Show(const std::string& text, const std::string& title, MessageIcon icon,
                       MessageButtons buttons) override
    {
        shown.push_back({text, title, icon, buttons});
        if (buttons == MessageButtons::Ok) {
            return MessageAnswer::Ok;
        }
        if (answers.empty()) {
            return MessageAnswer::Yes;
        }
        const MessageAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }

    [[nodiscard]] std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& message : shown) {
            texts.push_back(message.text);
        }
        return texts;
    }

    std::vector<ShownMessage> shown;
    /// The answers to the questions to come, in turn; Yes once they are used up.
    std::deque<MessageAnswer> answers;
};

}  // namespace reduduz::test
