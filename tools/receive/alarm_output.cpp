/*
 * Formats alarm events as text lines and starts an outside program for each event. AlarmLine
 * builds on AlarmValueText, so the value printed in a line is the same text the program gets as an
 * argument. AlarmCommand keeps the process ids of the programs it started. Start first calls Reap,
 * so programs that have ended give up their places before the count is compared with kMaxRunning.
 */
#include "receive/alarm_output.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>

#include "presentation/number_text.h"

extern char** environ;

namespace palux {

std::string AlarmValueText(const AlarmEvent& event, char separator) {
    char text[kTwoDecimalCharsCapacity];
    // TwoDecimalChars returns how many characters it wrote, and the string is built from exactly
    // that many.
    return std::string(text, static_cast<std::size_t>(TwoDecimalChars(event.value, separator, text)));
}

std::string AlarmLine(const AlarmEvent& event, std::string_view spacecraft, char separator, const QLocale& locale) {
    std::string line = event.time;
    line += "  ";
    line += spacecraft;
    line += "  ";
    line += kFieldTable[static_cast<std::size_t>(event.field)].caption;
    line += "  ";
    line += AlarmStateName(event.state);
    line += "  ";
    line += AlarmValueText(event, separator);
    if (event.limit) {
        // Only the two low states read "below"; every other state that has a limit reads "above".
        line += event.state == AlarmState::RedLow || event.state == AlarmState::YellowLow ? "  below " : "  above ";
        line += LimitName(event.state);
        line += ' ';
        line += PlainNumberText(*event.limit, locale).toStdString();
    } else {
        line += "  within limits";
    }
    line += '\n';
    return line;
}

std::optional<std::string> AlarmCommand::Start(const std::vector<std::string>& arguments) {
    Reap();
    if (running_.size() >= kMaxRunning) {
        ++skipped_;
        return std::nullopt;
    }
    std::vector<char*> argv;
    argv.push_back(program_.data());
    // posix_spawnp wants non-const char* arguments, so the const strings are copied; the copies
    // live until the function returns, past the spawn.
    std::vector<std::string> copies(arguments);
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&files);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // dup2(STDERR, STDOUT) makes the program's standard output a copy of this program's standard
    // error.
    posix_spawn_file_actions_adddup2(&files, STDERR_FILENO, STDOUT_FILENO);
    // This program blocks SIGINT and SIGTERM (it takes them from a signal
    // descriptor); the command must not inherit that.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int s : {SIGINT, SIGTERM, SIGPIPE, SIGCHLD}) sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without these flags the mask and defaults set above would be ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, program_.c_str(), &files, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    // posix_spawnp returns an error number instead of setting errno; on failure no process id is
    // kept.
    if (error != 0) return std::string(std::strerror(error));
    running_.push_back(pid);
    return std::nullopt;
}

void AlarmCommand::Reap() {
    running_.erase(std::remove_if(running_.begin(), running_.end(),
                                  [](pid_t pid) {
                                      int status = 0;
                                      const pid_t r = ::waitpid(pid, &status, WNOHANG);
                                      // A return of 0 means the program is still running, so it
                                      // stays in the list; an ended program, or an error such as
                                      // an unknown child, takes it out, so that it cannot hold a
                                      // place forever.
                                      return r == pid || r < 0;
                                  }),
                   running_.end());
}

}  // namespace palux
