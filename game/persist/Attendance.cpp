#include "game/persist/Attendance.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "game/persist/PlayerInfo.h"

namespace tc {

namespace {

constexpr int kDaysPerYear = 365;
constexpr int kLastDayOfYear = 365;  // 31 December of a leap year

Attendance::LocalTimeSource& source() {
    static Attendance::LocalTimeSource localTime;
    return localTime;
}

// Leap years from 1 to `year` inclusive (year >= 0).
std::int64_t leapYearsThrough(std::int64_t year) {
    return year / 4 - year / 100 + year / 400;
}

int clampToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// A broken-down time that did not come from the C library may be out of range.
std::int64_t dayOfYear(const std::tm& date) {
    return std::clamp(date.tm_yday, 0, kLastDayOfYear);
}

}  // namespace

void Attendance::setLocalTimeSource(LocalTimeSource localTime) {
    source() = std::move(localTime);
}

std::tm Attendance::localNow() {
    if (source()) return source()();
    std::time_t now = static_cast<std::time_t>(PlayerInfo::getInstance()->now());
    std::tm local{};
    if (!localtime_r(&now, &local)) local = std::tm{};
    return local;
}

int Attendance::legacyDayNumber(const std::tm& date) {
    return clampToInt(std::int64_t{kDaysPerYear} * date.tm_year + dayOfYear(date));
}

int Attendance::dayNumber(const std::tm& date) {
    // Years before 1900 never occur on a phone's clock; they count no leap days, which keeps
    // the number at the legacy one.
    std::int64_t leapDays = 0;
    if (date.tm_year > 0) {
        std::int64_t lastFullYear = std::int64_t{1900} + date.tm_year - 1;
        leapDays = leapYearsThrough(lastFullYear) - leapYearsThrough(1899);
    }
    return clampToInt(std::int64_t{kDaysPerYear} * date.tm_year + leapDays + dayOfYear(date));
}

Attendance::Outcome Attendance::check(PlayerInfo& player) {
    int day = today();
    int stored = player.getAttendanceDay();
    if (stored == day) return Outcome::SameDay;
    // Stored before any reward is granted, so leaving and re-entering the menu on the same
    // day, or a popup that cannot be shown, never rewards twice.
    player.setAttendanceDay(day);
    // A stored day ahead of today means the clock was set back (or once set ahead): start
    // counting from today instead of withholding the reward until that day comes round.
    return stored > day ? Outcome::ClockSetBack : Outcome::NewDay;
}

}  // namespace tc
