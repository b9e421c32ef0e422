/*
 * Times a run as the difference between two readings of the game clock and keeps the best one
 * under the chosen ground's preference key. StartTimer() notes the start, update() shows the
 * running time, and StopTimer() fixes the result, compares it and saves it if faster. The best
 * time has to be loaded, as start() does, before a run is stopped; otherwise a slower run could
 * replace the stored one.
 */
#include "game/CalculateBestTime.h"

#include "core/PrefKeys.h"
#include "game/GameManager.h"
#include "platform/Prefs.h"
#include "platform/Time.h"

std::string CalculateBestTime::GreenBestTimeKey = Keys::GreenBestTime;
std::string CalculateBestTime::SnowBestTimeKey = Keys::SnowBestTime;
std::string CalculateBestTime::DesertBestTimeKey = Keys::DesertBestTime;

namespace {
float now() { return static_cast<float>(dl::Time::time()); }
}  // namespace

void CalculateBestTime::start() {
    LoadBestTime();
    UpdateTimeDisplay(0, bestTime);
}

void CalculateBestTime::update() {
    if (isTiming) UpdateCurrentTimeDisplay(now() - startTime);
}

// Calling this during a run starts the count again from zero.
void CalculateBestTime::StartTimer() {
    startTime = now();
    isTiming = true;
}

void CalculateBestTime::StopTimer() {
    // A second stop, or one without a start, changes nothing, so an old startTime cannot yield a
    // result.
    if (!isTiming) return;
    float elapsed = now() - startTime;
    isTiming = false;
    // Strictly faster only: equalling the best is not a new one.
    if (elapsed < bestTime) {
        // Stored before the display is refreshed, so both texts agree: with a best of 42.50, a run
        // of 41.90 shows 41.90 in each.
        bestTime = elapsed;
        SaveBestTime();
    }
    UpdateTimeDisplay(elapsed, bestTime);
    // The complete panel's run time is the stopped time, not the last frame's: a run that sets
    // the best then reads the same figure in both.
    if (GameManager* gm = GameManager::Instance.get(); gm && gm->m_CurrentTimeTextDisplay)
        gm->m_CurrentTimeTextDisplay->text = prefs::formatF2(elapsed) + "s";
}

void CalculateBestTime::LoadBestTime() {
    // A ground with no stored time reads as the largest float, which the first finished run beats.
    // When there is no key for the ground, bestTime keeps its value.
    if (const char* key = prefs::bestTimeKey(prefs::getInt(Keys::Arena))) bestTime = dl::Prefs::getFloat(key, dl::kFloatMax);
}

void CalculateBestTime::SaveBestTime() {
    // The ground is read afresh here, so the "Arena" preference must stay the same from loading to
    // saving, or the time lands under another ground.
    if (const char* key = prefs::bestTimeKey(prefs::getInt(Keys::Arena))) dl::Prefs::setFloat(key, bestTime);
    dl::Prefs::save();
}

void CalculateBestTime::UpdateTimeDisplay(float currentTime, float best) {
    if (currentTimeText) currentTimeText->text = "Time: " + prefs::formatF2(currentTime) + "s";
    if (bestTimeText) bestTimeText->text = "Best Time: " + prefs::formatBestTime(best);
}

void CalculateBestTime::UpdateCurrentTimeDisplay(float currentTime) {
    if (currentTimeText) currentTimeText->text = "Time: " + prefs::formatF2(currentTime) + "s";
    if (GameManager* gm = GameManager::Instance.get(); gm && gm->m_CurrentTimeTextDisplay)
        gm->m_CurrentTimeTextDisplay->text = prefs::formatF2(currentTime) + "s";
}

DL_DESCRIBE(CalculateBestTime, dl::Component) {
    d.staticField("GreenBestTimeKey", &CalculateBestTime::GreenBestTimeKey)
        .staticField("SnowBestTimeKey", &CalculateBestTime::SnowBestTimeKey)
        .staticField("DesertBestTimeKey", &CalculateBestTime::DesertBestTimeKey)
        .field("startTime", &CalculateBestTime::startTime)
        .field("isTiming", &CalculateBestTime::isTiming)
        .field("bestTime", &CalculateBestTime::bestTime)
        .field("currentTimeText", &CalculateBestTime::currentTimeText)
        .field("bestTimeText", &CalculateBestTime::bestTimeText)
        .op("StartTimer", &CalculateBestTime::StartTimer)
        .op("StopTimer", &CalculateBestTime::StopTimer)
        .op("LoadBestTime", &CalculateBestTime::LoadBestTime)
        .op("SaveBestTime", &CalculateBestTime::SaveBestTime);
}
