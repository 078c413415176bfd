#include "game/persist/Attendance.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/asset/UserDefault.h"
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
    eng::UserDefault* settings = eng::UserDefault::getInstance();
    const int none = -1;
    int behind = settings->getIntegerForKey(kBehindDayKey, none);
    auto setBehind = [&](int value) {
        if (behind == value) return;
        settings->setIntegerForKey(kBehindDayKey, value);
        settings->flush();
    };
    // Each step stores the day before any reward is granted, so leaving and re-entering the
    // menu on the same day, or a popup that cannot be shown, never rewards twice.
    if (day > stored) {
        setBehind(none);
        player.setAttendanceDay(day);
        return Outcome::NewDay;
    }
    // Behind the last reward. The day it is first seen on may be the day of that reward with
    // the clock set back, so it counts as rewarded; so does any day not after one already
    // counted here. A later day is a day of its own (the clock had been set ahead and time
    // has moved on) and is rewarded, without waiting for the stored day to come round.
    if (behind == none || day <= behind) {
        if (behind == none) setBehind(day);
        return Outcome::ClockSetBack;
    }
    setBehind(day);
    return Outcome::NewDay;
}

}  // namespace tc
