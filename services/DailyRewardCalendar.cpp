/*
 * Keeps a repeating calendar of prizes: it decides from the saved time and day of the last claim
 * which day is due, records a claim, and draws the panel. State is derived afresh from Prefs on
 * each question through state(), so nothing about the last claim is cached. claimPrize() writes
 * both keys, saves, notifies listeners and then redraws; update() redraws once a second. All
 * decisions go through clockNow(), the replaceable clock plus the debug hours. Waking loads the
 * prize list before the calendar becomes the one DailyRewards::current() returns.
 */
#include "services/DailyRewardCalendar.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/storage/AssetsDir.h"
#include "platform/Debug.h"
#include "platform/Prefs.h"

namespace dl {

namespace {

constexpr const char* kLastReward = "LastReward";
constexpr const char* kLastRewardTime = "LastRewardTime";
constexpr const char* kDebugTime = "DebugTime";
// From 24 up to, but not including, 48 hours after a claim the next day can be taken; from 48
// hours on the count restarts at day 1.
constexpr double kHoursBetweenClaims = 24;
constexpr double kHoursUntilMissed = 48;

// A function-local static is built on first use, so setClock() works even when called during
// static initialisation.
DailyRewardCalendar::Clock& clockSlot() {
    static DailyRewardCalendar::Clock c;
    return c;
}

Ref<DailyRewardCalendar>& currentCalendar() {
    static Ref<DailyRewardCalendar> r;
    return r;
}

// Replaces the first "{0}" only; a pattern without one comes back unchanged.
std::string fill(const std::string& pattern, const std::string& value) {
    std::string out = pattern;
    if (auto at = out.find("{0}"); at != std::string::npos) out.replace(at, 3, value);
    return out;
}

// Reads exactly `n` digits at text[i...].
bool digits(const std::string& text, size_t& i, size_t n, int& out) {
    // On failure i stays where it was, while out may already hold part of a number, so callers
    // must not use out unless the result is true.
    if (i + n > text.size()) return false;
    out = 0;
    for (size_t k = 0; k < n; ++k) {
        char c = text[i + k];
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    i += n;
    return true;
}

bool expect(const std::string& text, size_t& i, char c) {
    if (i >= text.size() || text[i] != c) return false;
    ++i;
    return true;
}

}  // namespace

DL_DESCRIBE_RECORD(DailyPrize) {
    d.field("amount", &DailyPrize::amount).field("unit", &DailyPrize::unit).field("picture", &DailyPrize::picture);
}

DL_DESCRIBE(DailyRewardCalendar, dl::Component) {
    d.field("calendarFile", &DailyRewardCalendar::calendarFile)
        .field("prizes", &DailyRewardCalendar::prizes)
        .field("panelResult", &DailyRewardCalendar::panelResult)
        .field("imageResult", &DailyRewardCalendar::imageResult)
        .field("textResult", &DailyRewardCalendar::textResult)
        .field("dayTiles", &DailyRewardCalendar::dayTiles)
        .field("claimButton", &DailyRewardCalendar::claimButton)
        .field("statusText", &DailyRewardCalendar::statusText)
        .field("dueColor", &DailyRewardCalendar::dueColor)
        .field("tileColor", &DailyRewardCalendar::tileColor)
        .field("readyText", &DailyRewardCalendar::readyText)
        .field("waitText", &DailyRewardCalendar::waitText)
        .op("claimPrize", &DailyRewardCalendar::claimPrize)
        .op("refresh", &DailyRewardCalendar::refresh);
}

Event<int>& DailyRewards::claimNotification() {
    static Event<int> e;
    return e;
}

DailyRewards* DailyRewards::current() { return currentCalendar().get(); }

// ---- clock and date-time text ------------------------------------------------------------------

void DailyRewardCalendar::setClock(Clock c) { clockSlot() = std::move(c); }

// An empty std::function tests false, which is how a null clock falls back to the system clock.
DailyRewardCalendar::TimePoint DailyRewardCalendar::now() {
    return clockSlot() ? clockSlot()() : std::chrono::system_clock::now();
}

std::string DailyRewardCalendar::formatRoundTrip(TimePoint t) {
    using namespace std::chrono;
    // floor rounds towards the past, unlike a plain cast, so times before 1970 still give the
    // right day and a time of day that is not negative.
    auto day = floor<days>(t);
    year_month_day ymd{day};
    hh_mm_ss hms{floor<seconds>(t - day)};
    // Seven fractional digits: tenths of a microsecond.
    auto ticks = duration_cast<duration<int64_t, std::ratio<1, 10000000>>>(t - floor<seconds>(t)).count();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%07lld+00:00", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), static_cast<int>(hms.hours().count()),
                  static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()), static_cast<long long>(ticks));
    return buf;
}

// Strict reader: each part has a fixed width, and text left over after the zone makes it fail. For
// example "2026-12-23T03:05:27.5+02:00" gives 5000000 ticks and an offset of 120 minutes, hence
// 01:05:27.5 UTC.
std::optional<DailyRewardCalendar::TimePoint> DailyRewardCalendar::parseRoundTrip(const std::string& text) {
    using namespace std::chrono;
    size_t i = 0;
    int y, mo, d, h, mi, s;
    if (!digits(text, i, 4, y) || !expect(text, i, '-') || !digits(text, i, 2, mo) || !expect(text, i, '-') ||
        !digits(text, i, 2, d) || !expect(text, i, 'T') || !digits(text, i, 2, h) || !expect(text, i, ':') ||
        !digits(text, i, 2, mi) || !expect(text, i, ':') || !digits(text, i, 2, s))
        return std::nullopt;
    int64_t ticks = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        int n = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            // More than seven digits would be finer than one tick, so the text is refused rather
            // than rounded.
            if (++n > 7) return std::nullopt;
            ticks = ticks * 10 + (text[i++] - '0');
        }
        if (n == 0) return std::nullopt;
        // Pads a short fraction to seven digits: ".5" is read as 5 with n = 1 and becomes 5000000
        // after six multiplications.
        for (; n < 7; ++n) ticks *= 10;
    }
    int offsetMinutes = 0;
    if (i < text.size() && text[i] == 'Z') {
        ++i;
    } else if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        int sign = text[i++] == '-' ? -1 : 1, oh, om;
        if (!digits(text, i, 2, oh) || !expect(text, i, ':') || !digits(text, i, 2, om) || oh > 14 || om > 59) return std::nullopt;
        // The sign covers hours and minutes together: "-05:30" is -330, not -300 + 30.
        offsetMinutes = sign * (oh * 60 + om);
    } else {
        return std::nullopt;  // the round-trip form always carries its zone
    }
    if (i != text.size()) return std::nullopt;
    year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // ok() rejects dates that do not exist, such as 30 February, and must come before the
    // conversion to sys_days. A leap second written as 60 is refused too.
    if (!ymd.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    // Local time is UTC plus the offset, so the offset is subtracted to get back to UTC.
    auto t = sys_days{ymd} + hours{h} + minutes{mi} + seconds{s} - minutes{offsetMinutes};
    return time_point_cast<system_clock::duration>(t) +
           duration_cast<system_clock::duration>(duration<int64_t, std::ratio<1, 10000000>>{ticks});
}

// ---- the calendar ------------------------------------------------------------------------------

DailyRewardCalendar::TimePoint DailyRewardCalendar::clockNow() const {
    // The debug hours are read on each call, so changing the key takes effect at once; a negative
    // value moves the clock back.
    return now() + std::chrono::hours{Prefs::getInt(kDebugTime, 0)};
}

// Reads the saved claim. A missing, unreadable or future time leaves claimed false, and in the
// last case hoursSince is negative, so callers test claimed before they use hoursSince.
DailyRewardCalendar::State DailyRewardCalendar::state() const {
    State st;
    if (!Prefs::hasKey(kLastRewardTime)) return st;
    std::string text = Prefs::getString(kLastRewardTime);
    auto last = parseRoundTrip(text);
    if (!last) {
        // This is reached on each redraw, so the text is remembered and the same bad value is
        // logged once, not every second.
        if (reportedBadTime_ != text) {
            Debug::warning("Daily rewards: LastRewardTime '" + text + "' is not a date-time; counting it as no claim yet");
            reportedBadTime_ = text;
        }
        return st;
    }
    st.hoursSince = std::chrono::duration<double, std::ratio<3600>>(clockNow() - *last).count();
    if (st.hoursSince < 0) return st;  // a claim in the future: the clock was turned back; start over
    st.claimed = true;
    st.lastDay = Prefs::getInt(kLastReward, 0);
    return st;
}

// Days count from 1. A day outside the calendar gives a default prize, which lets refresh() draw
// more tiles than there are prizes.
DailyPrize DailyRewardCalendar::prize(int day) const {
    if (day < 1 || day > dayCount()) return {};
    return prizes[static_cast<size_t>(day - 1)];
}

// Names the next day even while it is not yet due; canClaim() decides that. With 7 prizes and day
// 3 claimed last, 30 hours later gives 4 and 50 hours later gives 1. After day 7, next is 8,
// outside the calendar, so it wraps to 1.
int DailyRewardCalendar::availableDay() const {
    State st = state();
    if (!st.claimed || st.hoursSince >= kHoursUntilMissed) return 1;
    int next = st.lastDay + 1;
    return next >= 1 && next <= dayCount() ? next : 1;
}

bool DailyRewardCalendar::canClaim() const {
    if (prizes.empty()) return false;
    State st = state();
    return !st.claimed || st.hoursSince >= kHoursBetweenClaims;
}

// 23.5 hours after a claim this gives 0.5 * 3600 = 1800. Zero alone does not mean a claim will
// succeed, since an empty calendar also needs canClaim() to refuse it.
double DailyRewardCalendar::secondsUntilNextClaim() const {
    State st = state();
    if (!st.claimed || st.hoursSince >= kHoursBetweenClaims) return 0;
    return (kHoursBetweenClaims - st.hoursSince) * 3600.0;
}

void DailyRewardCalendar::claimPrize() {
    if (prizes.empty()) {
        Debug::warning("Daily rewards: the calendar has no prizes");
        return;
    }
    if (!canClaim()) {
        Debug::log("Daily rewards: no prize is due yet");
        return;
    }
    // The day must be worked out before either key is written, because availableDay() reads them
    // both.
    int day = availableDay();
    Prefs::setInt(kLastReward, day);
    // The debug hours are stored with the time, so the later difference is taken between two
    // readings of the same shifted clock.
    Prefs::setString(kLastRewardTime, formatRoundTrip(clockNow()));
    // A claim is flushed at once, so a crash cannot hand out the same prize twice.
    Prefs::save();
    // Raised after the save, so a listener that asks canClaim() sees the prize as already taken.
    claimNotification().raise(day);
    refresh();
}

void DailyRewardCalendar::refresh() {
    bool ready = canClaim();
    int due = availableDay();
    for (size_t i = 0; i < dayTiles.size(); ++i) {
        GameObject* tile = dayTiles[i].get();
        if (!tile) continue;
        int day = static_cast<int>(i) + 1;
        DailyPrize p = prize(day);
        Image* card = tile->getComponent<Image>();
        // While the player waits no tile is highlighted, although due already names the coming
        // day.
        if (card) card->color = ready && day == due ? dueColor : tileColor;
        // The picture has an image of its own inside the card, so the texts can sit beside it
        // instead of on it; a tile without one shows the picture on the card itself.
        Image* picture = nullptr;
        // Only direct children are searched, and the first one with an image wins.
        for (size_t c = 0; c < tile->childCount() && !picture; ++c) picture = tile->child(c)->getComponent<Image>();
        if (!picture) picture = card;
        // An empty picture name leaves the sprite the tile already has.
        if (picture && !p.picture.empty()) picture->sprite = p.picture;
        std::vector<Text*> texts;
        tile->getComponentsInChildren<Text>(texts, true);
        if (texts.size() > 0) texts[0]->text = "Day " + std::to_string(day);
        if (texts.size() > 1) texts[1]->text = std::to_string(p.amount);
    }
    if (Button* b = claimButton.get()) b->interactable = ready;
    if (Text* t = statusText.get()) {
        if (ready) {
            t->text = fill(readyText, std::to_string(due));
        } else {
            // Rounded up so that the line does not show 00:00:00 while a fraction of a second
            // remains. 5025 seconds are shown as 01:23:45.
            auto left = static_cast<int64_t>(std::ceil(secondsUntilNextClaim()));
            char buf[32];
            std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(left / 3600),
                          static_cast<long long>(left / 60 % 60), static_cast<long long>(left % 60));
            t->text = fill(waitText, buf);
        }
    }
}

// All or nothing: prizes are gathered in a local list and replace the current ones only when every
// entry was accepted, so a failed read keeps the old list. An empty file name counts as success.
bool DailyRewardCalendar::loadCalendar() {
    if (calendarFile.empty()) return true;
    auto path = assetPath(calendarFile);
    std::ifstream in(path);
    if (!in) {
        Debug::error("Daily rewards: cannot read " + path.string());
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // With exceptions turned off, broken JSON yields a discarded value, which is tested before
    // anything else is asked of it.
    auto doc = nlohmann::json::parse(ss.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("prizes") || !doc["prizes"].is_array()) {
        Debug::error("Daily rewards: " + path.string() + " holds no \"prizes\" list");
        return false;
    }
    std::vector<DailyPrize> read;
    for (auto& e : doc["prizes"]) {
        // A missing unit or picture is replaced by a null value, which is not a string, so absence
        // and wrong type fail the same test.
        if (!e.is_object() || !e.contains("amount") || !e["amount"].is_number_integer() ||
            e["amount"].get<int64_t>() < INT32_MIN || e["amount"].get<int64_t>() > INT32_MAX ||
            !e.value("unit", nlohmann::json()).is_string() || !e.value("picture", nlohmann::json()).is_string()) {
            Debug::error("Daily rewards: " + path.string() + ": each prize needs an integer amount, a unit and a picture");
            return false;
        }
        DailyPrize p;
        p.amount = e["amount"].get<int32_t>();
        p.unit = e["unit"].get<std::string>();
        p.picture = e["picture"].get<std::string>();
        read.push_back(std::move(p));
    }
    prizes = std::move(read);
    return true;
}

void DailyRewardCalendar::awake() {
    // The result is ignored on purpose of order only: whether or not the file could be read, the
    // component goes on with the prizes it has.
    loadCalendar();
    currentCalendar() = this;
}

void DailyRewardCalendar::onEnable() { refresh(); }

void DailyRewardCalendar::update() {
    // The status line counts down in whole seconds; redraw only when the second changes.
    auto second = std::chrono::duration_cast<std::chrono::seconds>(clockNow().time_since_epoch()).count();
    if (second == shownSecond_) return;
    shownSecond_ = second;
    refresh();
}

void DailyRewardCalendar::onDestroy() {
    // Another calendar may have woken since and taken the place; only the current one may clear
    // it.
    if (currentCalendar().get() == this) currentCalendar() = nullptr;
}

}  // namespace dl
