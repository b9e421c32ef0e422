// The daily-reward calendar: one prize a day from a calendar of prizes, addressed by a 1-based day
// number. The menu listens for claims, looks prizes up and fills the calendar's result panel; the
// calendar itself decides which day is due and when.
#pragma once
#include <cstdint>
#include <string>

#include "platform/Event.h"

namespace dl {

class GameObject;
class Image;
class Text;

struct DailyPrize {
    DL_RECORD(DailyPrize)
    int32_t amount = 0;
    std::string unit;     // what the amount counts, e.g. "Coins"
    std::string picture;  // picture name in assets/
};

class DailyRewards {
public:
    virtual ~DailyRewards() = default;

    // Raised with the day number of each claimed prize. Process-wide, so a listener may subscribe
    // before the calendar has woken up.
    static Event<int>& claimNotification();
    // The calendar of the running scene, or null.
    static DailyRewards* current();

    // The prize of a day (1-based); a day outside the calendar gives an empty prize.
    virtual DailyPrize prize(int day) const = 0;
    virtual int dayCount() const = 0;
    // The day whose prize is due now or next.
    virtual int availableDay() const = 0;
    virtual bool canClaim() const = 0;
    // Seconds until the next prize is due (0 while one can be claimed).
    virtual double secondsUntilNextClaim() const = 0;
    // Claims the due prize and raises the claim notification; does nothing while none is due.
    virtual void claimPrize() = 0;

    // The result panel shown for a claim: the panel, its picture and its text.
    virtual GameObject* resultPanel() const = 0;
    virtual Image* resultImage() const = 0;
    virtual Text* resultText() const = 0;
};

}  // namespace dl
