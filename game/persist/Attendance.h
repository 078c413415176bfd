// The calendar of the daily attendance reward: a day number for every local date and the
// check the main menu runs each time it is entered. Local time comes from a replaceable
// source so tests can move from one day to the next without touching the machine's clock.
#pragma once

#include <ctime>
#include <functional>

namespace tc {

class PlayerInfo;

class Attendance {
public:
    // The local date and time now; empty restores the default, the progress record's
    // wall clock broken down in the machine's time zone.
    using LocalTimeSource = std::function<std::tm()>;
    static void setLocalTimeSource(LocalTimeSource source);
    static std::tm localNow();

    // The number first stored for a date: 365 per year since 1900 plus the day of the year.
    // It skips leap days, so 31 December of a leap year shares its number with 1 January.
    static int legacyDayNumber(const std::tm& date);
    // Days since 1 January 1900: the legacy number plus the leap days since 1900, so it is
    // never smaller than a legacy number stored by an older version, and every date has a
    // number of its own.
    static int dayNumber(const std::tm& date);
    static int today() { return dayNumber(localNow()); }

    enum class Outcome {
        SameDay,       // already rewarded today: nothing changes
        NewDay,        // first visit of a new day: the day is stored, the reward is due
        ClockSetBack,  // today lies before the last rewarded day, on a day already counted
    };
    // Compares today with the stored attendance day. Each day number is rewarded at most
    // once, however the clock moves: a clock found behind the last rewarded day (set back,
    // or set right after being set ahead) counts the day it is found on as rewarded, and
    // from the next day on rewards each new day again, without waiting for the stored day.
    static Outcome check(PlayerInfo& player);

    // The stored-settings key of the day the clock was found behind the stored attendance
    // day, or last rewarded since then (the value files keep their layout).
    static constexpr const char* kBehindDayKey = "ATTEND_BEHIND_DAY";
};

}  // namespace tc
