/*
 * Listens for daily-prize claims while enabled and adds each claimed amount to the stored total.
 * The claim notification brings only a day number, so the handler asks the current calendar for
 * that day's prize.
 */
#include "menu/IntegrationDailyRewards.h"

#include "core/PrefKeys.h"
#include "platform/DailyRewards.h"
#include "platform/Debug.h"
#include "platform/Prefs.h"

DL_DESCRIBE(IntegrationDailyRewards, dl::Component) {
    d.op("OnClaimPrizeDailyRewards", &IntegrationDailyRewards::OnClaimPrizeDailyRewards);
}

void IntegrationDailyRewards::onEnable() {
    dl::Ref<IntegrationDailyRewards> self(this);
    subscription_ = dl::DailyRewards::claimNotification().subscribe([self](int day) {
        if (self) self->OnClaimPrizeDailyRewards(day);
    });
}

void IntegrationDailyRewards::onDisable() {
    dl::DailyRewards::claimNotification().unsubscribe(subscription_);
    subscription_ = 0;
}

// Without a calendar the amount is unknown, so the claim ends in a warning and nothing is
// credited.
void IntegrationDailyRewards::OnClaimPrizeDailyRewards(int day) {
    dl::DailyRewards* calendar = dl::DailyRewards::current();
    if (!calendar) {
        dl::Debug::warning("IntegrationDailyRewards: no daily-reward calendar for day " + std::to_string(day));
        return;
    }
    dl::DailyPrize p = calendar->prize(day);
    dl::Debug::log(p.unit);
    dl::Debug::log(std::to_string(p.amount));
    prefs::credit(Keys::MyRewardKey, p.amount);
    // Saved at once, so the credited prize does not wait for a later save.
    dl::Prefs::save();
}
