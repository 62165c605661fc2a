#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QLocale>

#include "limits/limit_evaluator.h"

namespace palux {

// The value of an event as the receiver shows it: two-decimal text with
// `separator` as the decimal mark, as in its beacon lines and CSV.
std::string AlarmValueText(const AlarmEvent& event, char separator);

// "2016-10-05 17:49:30.123  PALUX-1  Battery Volt  RED_LOW  3.52  below red_low 3.6"
// ("within limits" for GREEN), the limit in plain number text of `locale`.
std::string AlarmLine(const AlarmEvent& event, std::string_view spacecraft, char separator, const QLocale& locale);

// Starts a program for each alarm event with the time, spacecraft, field,
// state and value as five separate arguments: found on PATH when the name
// has no "/", never through a shell, without waiting for it. The program
// starts with the default handling and no blocked signals, standard input
// from /dev/null and standard output joined to standard error (standard
// output carries the event lines). At most kMaxRunning run at once: beyond
// that an event starts nothing and is counted, so that a flood of events
// cannot pile up processes.
class AlarmCommand {
public:
    static constexpr std::size_t kMaxRunning = 16;

    explicit AlarmCommand(std::string program) : program_(std::move(program)) {}
    AlarmCommand(const AlarmCommand&) = delete;
    AlarmCommand& operator=(const AlarmCommand&) = delete;

    // Nothing, or why the program could not be started.
    std::optional<std::string> Start(const std::vector<std::string>& arguments);
    // Collects the programs that have ended; call now and then.
    void Reap();

    std::size_t Running() const { return running_.size(); }
    long Skipped() const { return skipped_; }
    const std::string& Program() const { return program_; }

private:
    std::string program_;
    std::vector<pid_t> running_;
    long skipped_ = 0;
};

}  // namespace palux
