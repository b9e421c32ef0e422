/*
 * Pays out a daily prize when the calendar reports a claim, and listens for that only while
 * enabled. Without a current calendar the claim is logged and nothing is credited.
 */
#include "menu/DailyPrizeClaim.h"

#include "core/PrefKeys.h"
#include "platform/DailyRewards.h"
#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/Prefs.h"
#include "platform/UI.h"

DL_DESCRIBE(DailyPrizeClaim, dl::Component) { d.op("OnClaimPrize", &DailyPrizeClaim::OnClaimPrize); }

void DailyPrizeClaim::onEnable() {
    dl::Ref<DailyPrizeClaim> self(this);
    subscription_ = dl::DailyRewards::claimNotification().subscribe([self](int day) {
        if (self) self->OnClaimPrize(day);
    });
}

void DailyPrizeClaim::onDisable() {
    // Without this, each new enabling would add a listener and one claim would be credited several
    // times.
    dl::DailyRewards::claimNotification().unsubscribe(subscription_);
    subscription_ = 0;
}

void DailyPrizeClaim::OnClaimPrize(int day) {
    dl::DailyRewards* calendar = dl::DailyRewards::current();
    if (!calendar) {
        dl::Debug::warning("DailyPrizeClaim: no daily-reward calendar for day " + std::to_string(day));
        return;
    }
    // Showing the panel enables its countdown.
    if (dl::GameObject* panel = calendar->resultPanel()) panel->setActive(true);
    dl::DailyPrize p = calendar->prize(day);
    if (dl::Image* img = calendar->resultImage()) img->sprite = p.picture;
    // An amount of 500 with the unit "Coins" reads "500 Coins!"; below 1 the unit stands alone.
    if (dl::Text* t = calendar->resultText())
        t->text = p.amount >= 1 ? std::to_string(p.amount) + " " + p.unit + "!" : p.unit + "!";
    prefs::creditCoins(p.amount);
    // Replaces the earlier amount, so only the latest prize is remembered.
    dl::Prefs::setInt(Keys::CurrentReward, p.amount);
}
