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
        NewDay,        // first visit of a new day: today is stored, the reward is due
        ClockSetBack,  // the stored day lies ahead of today: today is stored, no reward
    };
    // Compares today with the stored attendance day and stores today when they differ.
    static Outcome check(PlayerInfo& player);
};

}  // namespace tc
