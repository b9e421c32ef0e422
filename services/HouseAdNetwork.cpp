/*
 * Serves the game's own promotions through the ads interface, with no outside ad network. A load
 * samples the settings at the call, picks a promotion in a worker task and finishes in a closure
 * on the main thread, which raises the result through raise(). Ads hold the network weakly, and
 * queued work checks that the network still exists. One full-screen ad can be up at a time:
 * present() fills showing_, a queued step marks it as taken, and finishFullScreen() ends it.
 * Consent forms wait in pendingForm_ until the consent setting answers them.
 */
#include "services/HouseAdNetwork.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/Debug.h"
#include "platform/Device.h"
#include "platform/MainThread.h"
#include "platform/Time.h"

namespace dl {

// ---- the ad objects -----------------------------------------------------------------------------------

class HouseBannerView : public ads::BannerView, public std::enable_shared_from_this<HouseBannerView> {
public:
    // The network is held weakly, so a banner the game keeps does not keep the network alive; once
    // it is gone, load and show have no further effect.
    HouseBannerView(std::weak_ptr<HouseAdNetwork> net, std::string id, ads::AdSize size, ads::AdPosition position)
        : net_(std::move(net)), id_(std::move(id)), size_(size), position_(position) {}

    void loadAd(const ads::AdRequest&) override {
        if (destroyed) return;
        // shared_from_this() needs the view to be owned by a shared_ptr, as createBannerView()
        // makes it.
        if (auto n = net_.lock()) n->loadBanner(shared_from_this());
    }
    void show() override {
        if (destroyed) return;
        // Set even when no ad is loaded yet: a load that finishes later then finds the banner
        // visible and counts the impression itself.
        visible = true;
        if (auto n = net_.lock()) n->bannerShown(shared_from_this());
    }
    void hide() override { visible = false; }
    // Final: later loads and shows return at once, and a load already under way drops its result
    // when it sees the flag.
    void destroy() override {
        destroyed = true;
        visible = false;
    }
    const std::string& adUnitId() const override { return id_; }
    ads::AdSize size() const override { return size_; }
    ads::AdPosition position() const override { return position_; }

    bool loaded = false;
    bool visible = false;
    bool destroyed = false;
    bool impressionRecorded = false;
    HouseCreative creative;
    ads::ResponseInfo info;

private:
    std::weak_ptr<HouseAdNetwork> net_;
    std::string id_;
    ads::AdSize size_;
    ads::AdPosition position_;
};

namespace {

// The one-showing rule shared by the three full-screen formats; Iface is the public interface each
// one implements, and the subclasses differ only in whether they pass a reward callback.
template <class Iface>
class HouseFullScreen : public Iface, public std::enable_shared_from_this<HouseFullScreen<Iface>> {
public:
    HouseFullScreen(std::weak_ptr<HouseAdNetwork> net, std::string id, HouseCreative creative, HouseAdNetwork::Format format)
        : net_(std::move(net)), id_(std::move(id)), creative_(std::move(creative)), format_(format) {}

    // Shown once: afterwards, and once destroyed, it cannot be shown again.
    bool canShowAd() const override { return !shown_ && !destroyed_; }
    void destroy() override { destroyed_ = true; }
    const std::string& adUnitId() const override { return id_; }

protected:
    void showWith(std::function<void(const ads::Reward&)> earned) {
        auto n = net_.lock();
        if (!n) return;
        if (!canShowAd()) {
            // The queued failure holds the ad, so it still exists when its listeners are called
            // even if the game lets go of it first.
            auto self = this->shared_from_this();
            n->raiseSoon([self] {
                self->onAdFullScreenContentFailed.raise(ads::AdError{4, "The ad has already been shown or destroyed."});
            });
            return;
        }
        // Marked as shown only when the network accepted it. An ad refused because another is on
        // screen can be tried again later.
        if (n->present(this->shared_from_this(), format_, creative_, std::move(earned))) shown_ = true;
    }

private:
    std::weak_ptr<HouseAdNetwork> net_;
    std::string id_;
    HouseCreative creative_;
    HouseAdNetwork::Format format_;
    bool shown_ = false;
    bool destroyed_ = false;
};

class HouseInterstitial : public HouseFullScreen<ads::InterstitialAd> {
public:
    using HouseFullScreen::HouseFullScreen;
    void show() override { showWith(nullptr); }
};

class HouseRewarded : public HouseFullScreen<ads::RewardedAd> {
public:
    using HouseFullScreen::HouseFullScreen;
    void show(std::function<void(const ads::Reward&)> earned) override { showWith(std::move(earned)); }
};

class HouseRewardedInterstitial : public HouseFullScreen<ads::RewardedInterstitialAd> {
public:
    using HouseFullScreen::HouseFullScreen;
    void show(std::function<void(const ads::Reward&)> earned) override { showWith(std::move(earned)); }
};

// The one clock for delivery times, the end of an ad and its countdown, so these can be compared
// with each other.
double now() { return Time::unscaledTime(); }

}  // namespace

// ---- the network ----------------------------------------------------------------------------------------

HouseAdNetwork::HouseAdNetwork(std::shared_ptr<ServiceSettings> settings, std::filesystem::path catalogFile)
    : settings_(std::move(settings)), catalogFile_(std::move(catalogFile)) {}

HouseAdNetwork::~HouseAdNetwork() = default;

// Runs an event handler either here or on the worker, according to raiseOnMain_. Both ways return
// only after the handler has finished, which is why callers may pass lambdas that capture locals
// by reference.
void HouseAdNetwork::raise(const std::function<void()>& event) {
    if (raiseOnMain_) event();
    else worker_.runAndWait(event);
}

// Defers the event to the main-thread queue, so listeners do not run inside the call that caused
// it. If the network is gone by then, the event is dropped.
void HouseAdNetwork::raiseSoon(std::function<void()> event) {
    MainThread::post([w = weak_from_this(), event = std::move(event)] {
        if (auto n = w.lock()) n->raise(event);
    });
}

void HouseAdNetwork::runOnNextUpdate(std::function<void()> action) { MainThread::post(std::move(action)); }

bool HouseAdNetwork::loadCatalogue(std::string& error) {
    // The file is read once. A failure is remembered as well, so later calls repeat the same error
    // without trying again.
    if (catalogueRead_) {
        error = catalogueError_;
        return catalogueError_.empty();
    }
    catalogueRead_ = true;
    std::ifstream in(catalogFile_, std::ios::binary);
    if (!in) {
        catalogueError_ = "cannot read " + catalogFile_.string();
    } else {
        std::stringstream text;
        text << in.rdbuf();
        auto j = nlohmann::json::parse(text.str(), nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            catalogueError_ = catalogFile_.string() + " is not a JSON object";
        } else {
            auto readList = [&](const char* key, std::vector<HouseCreative>& out) {
                auto it = j.find(key);
                // A missing list is no error; it stays empty and requests for that kind end in "No
                // fill."
                if (it == j.end() || !it->is_array()) return;
                for (const auto& c : *it) {
                    if (!c.is_object()) continue;
                    HouseCreative h;
                    h.id = c.value("id", std::string{});
                    h.title = c.value("title", std::string{});
                    h.text = c.value("text", std::string{});
                    std::string image = c.value("image", std::string{});
                    if (!image.empty()) {
                        // Picture names are relative to the folder of the catalogue file.
                        std::filesystem::path file = catalogFile_.parent_path() / image;
                        std::error_code ec;
                        // The error_code overload reports trouble as false instead of throwing, so
                        // an unreachable picture becomes a warning and the promotion is still
                        // used.
                        if (std::filesystem::is_regular_file(file, ec)) h.image = file.string();
                        else catalogueWarnings_.push_back("House ad picture missing: " + file.string() + " (" + h.id + " is drawn without it)");
                    }
                    // An entry without an id is left out.
                    if (!h.id.empty()) out.push_back(std::move(h));
                }
            };
            readList("banners", banners_);
            readList("fullscreen", fullScreens_);
        }
    }
    error = catalogueError_;
    return catalogueError_.empty();
}

// Chooses a promotion or explains why there is none, testing the ad unit id first, then the
// catalogue, then the fill setting. It is called from worker tasks, where the catalogue lists and
// served_ are used without a lock; calling it from elsewhere would need one.
HouseAdNetwork::Pick HouseAdNetwork::pick(bool banner, bool fill, const std::string& adUnitId) {
    Pick p;
    std::string error;
    if (adUnitId.empty()) {
        p.error = {1, "Invalid request: the ad unit id is empty."};
    } else if (!loadCatalogue(error)) {
        p.error = {0, "Internal error: " + error};
    } else {
        const auto& list = banner ? banners_ : fullScreens_;
        if (!fill || list.empty()) {
            p.error = {3, "No fill."};
        } else {
            // Rotates through the promotions, starting from one that depends on the ad unit.
            size_t start = std::hash<std::string>{}(adUnitId) % list.size();
            // With 3 promotions and a start of 2, served_ values 0, 1 and 2 give indexes 2, 0 and
            // 1. The counter is shared by banners and full-screen ads, so a load of one kind also
            // moves the other along.
            p.creative = list[(start + served_) % list.size()];
            ++served_;
            p.info = {kAdapterName, "house-" + std::to_string(served_)};
            p.filled = true;
        }
    }
    return p;
}

void HouseAdNetwork::initialize(std::function<void(const ads::InitializationStatus&)> done) {
    ++initializeCalls_;
    auto w = weak_from_this();
    // The outer lambda is the worker's part; the function it returns is run afterwards on the main
    // thread. The load methods below use the same two steps.
    worker_.deliverAt(now(), [this, w, done = std::move(done)]() -> std::function<void()> {
        ads::InitializationStatus status;
        std::string error;
        bool ok = loadCatalogue(error);
        status.adapters[kAdapterName] = {ok ? ads::AdapterState::Ready : ads::AdapterState::NotReady, ok ? "Ready" : error};
        // Taken out of the member, so a second initialize() does not log the same warnings again.
        std::vector<std::string> warnings = std::move(catalogueWarnings_);
        catalogueWarnings_.clear();
        return [w, done, status, warnings] {
            // Logged here, on the main thread, so the log's order never depends on the worker.
            for (const auto& m : warnings) Debug::warning(m);
            if (auto n = w.lock()) n->raise([&] { done(status); });
        };
    });
}

ads::AdSize HouseAdNetwork::currentOrientationAnchoredAdaptiveBannerAdSizeWithWidth(int width) {
    // Taller on wide screens, within the bounds anchored banners keep.
    int height = std::clamp(width * 50 / 320, 50, 90);
    return {width, height, true};
}

int HouseAdNetwork::fullWidth() { return static_cast<int>(Device::screenSize().x); }

std::shared_ptr<ads::BannerView> HouseAdNetwork::createBannerView(const std::string& adUnitId, ads::AdSize size, ads::AdPosition position) {
    auto view = std::make_shared<HouseBannerView>(weak_from_this(), adUnitId, size, position);
    // The game owns the views and this list only watches them; dropping the dead ones here keeps
    // it from growing with each new banner.
    std::erase_if(views_, [](const auto& v) { return v.expired(); });
    views_.push_back(view);
    return view;
}

// Loads an ad into an existing view. Only a weak reference travels with the job, so a banner
// released or destroyed in the meantime gets no callback at all.
void HouseAdNetwork::loadBanner(const std::shared_ptr<HouseBannerView>& view) {
    // Read now rather than in the worker task, so a change of the setting affects later loads and
    // not this one.
    const bool fill = settings_->fill;
    const std::string id = view->adUnitId();
    std::weak_ptr<HouseBannerView> wv = view;
    auto w = weak_from_this();
    worker_.deliverAt(now() + std::max(0.0, settings_->latency), [this, w, wv, fill, id]() -> std::function<void()> {
        Pick p = pick(true, fill, id);
        return [w, wv, p] {
            auto n = w.lock();
            auto v = wv.lock();
            if (!n || !v || v->destroyed) return;
            // A failed reload leaves the ad loaded before in place, still marked as loaded.
            if (!p.filled) {
                n->raise([&] { v->onBannerAdLoadFailed.raise(p.error); });
                return;
            }
            v->loaded = true;
            v->creative = p.creative;
            v->info = p.info;
            // A reload brings a new ad, which may count an impression of its own.
            v->impressionRecorded = false;
            n->raise([&] { v->onBannerAdLoaded.raise(&v->info); });
            // Tested after the loaded event on purpose: its listener may have called show(), which
            // counts the impression through bannerShown(), or hidden the banner. Without the
            // second test it could be counted twice.
            if (v->visible && !v->impressionRecorded) {
                v->impressionRecorded = true;
                n->raise([&] { v->onAdImpressionRecorded.raise(); });
            }
        };
    });
}

void HouseAdNetwork::bannerShown(const std::shared_ptr<HouseBannerView>& view) {
    // An impression counts once per loaded ad, when it first reaches the screen.
    if (!view->loaded || view->impressionRecorded) return;
    // Set before the event is queued, so a second show() in the meantime does not queue another.
    view->impressionRecorded = true;
    std::weak_ptr<HouseBannerView> wv = view;
    raiseSoon([wv] {
        if (auto v = wv.lock()) v->onAdImpressionRecorded.raise();
    });
}

// Common path of the three full-screen loads: A is the interface the game receives, Impl the class
// behind it. The callback gets either an ad or an error, with null for the other.
template <class A, class Impl>
void HouseAdNetwork::loadFullScreen(const std::string& adUnitId, ads::LoadCallback<A> done, Format format) {
    const bool fill = settings_->fill;
    auto w = weak_from_this();
    worker_.deliverAt(now() + std::max(0.0, settings_->latency), [this, w, adUnitId, done, format, fill]() -> std::function<void()> {
        Pick p = pick(false, fill, adUnitId);
        return [w, p, adUnitId, done, format] {
            auto n = w.lock();
            if (!n) return;
            if (!p.filled) {
                // The error lives in this closure, so the pointer is valid only during the
                // callback.
                n->raise([&] { done(nullptr, &p.error); });
                return;
            }
            // The network keeps no reference here; unless the callback stores the pointer, the ad
            // ends with this closure.
            std::shared_ptr<A> ad = std::make_shared<Impl>(w, adUnitId, p.creative, format);
            n->raise([&] { done(ad, nullptr); });
        };
    });
}

void HouseAdNetwork::loadInterstitial(const std::string& adUnitId, const ads::AdRequest&, ads::LoadCallback<ads::InterstitialAd> done) {
    loadFullScreen<ads::InterstitialAd, HouseInterstitial>(adUnitId, std::move(done), Format::Interstitial);
}

void HouseAdNetwork::loadRewarded(const std::string& adUnitId, const ads::AdRequest&, ads::LoadCallback<ads::RewardedAd> done) {
    loadFullScreen<ads::RewardedAd, HouseRewarded>(adUnitId, std::move(done), Format::Rewarded);
}

void HouseAdNetwork::loadRewardedInterstitial(const std::string& adUnitId, const ads::AdRequest&,
                                              ads::LoadCallback<ads::RewardedInterstitialAd> done) {
    loadFullScreen<ads::RewardedInterstitialAd, HouseRewardedInterstitial>(adUnitId, std::move(done), Format::RewardedInterstitial);
}

// ---- full-screen presentation ------------------------------------------------------------------------------

bool HouseAdNetwork::present(const std::shared_ptr<ads::FullScreenAd>& ad, Format format, const HouseCreative& creative,
                             std::function<void(const ads::Reward&)> earned) {
    // showing_ is set from the accepted call until the close, so an ad that has not yet taken the
    // screen also blocks others.
    if (showing_) {
        raiseSoon([ad] { ad->onAdFullScreenContentFailed.raise(ads::AdError{4, "Another full-screen ad is on screen."}); });
        return false;
    }
    Showing s;
    // A strong reference: the ad stays alive on screen even if the game drops its own.
    s.ad = ad;
    s.format = format;
    s.adUnitId = ad->adUnitId();
    s.creative = creative;
    s.started = now();
    s.duration = std::max(0.0, settings_->fullScreenSeconds);
    s.earned = std::move(earned);
    showing_ = std::move(s);
    ++fullScreensShown_;

    auto w = weak_from_this();
    // The ad takes the screen after the show call has returned: the app hears it leave next frame.
    uint64_t taken = MainThread::reserve(now());
    // The ad may have been closed before this step runs, hence the second look at showing_.
    MainThread::fulfil(taken, [w] {
        auto n = w.lock();
        if (!n || !n->showing_) return;
        n->showing_->taken = true;
        if (n->appFocusHook) n->appFocusHook(true);
        // Copied because a listener of the opened event may close the ad and so clear showing_
        // before the impression is raised.
        auto a = n->showing_->ad;
        n->raise([&] { a->onAdFullScreenContentOpened.raise(); });
        n->raise([&] { a->onAdImpressionRecorded.raise(); });
    });

    const bool rewarded = format != Format::Interstitial;
    // Pays the reward at most once per showing, and never for a plain interstitial. It takes the
    // network as a parameter, so the queued closure does not own it.
    auto earn = [rewarded](HouseAdNetwork& n) {
        if (!rewarded || !n.showing_ || n.showing_->rewardEarned) return;
        n.showing_->rewardEarned = true;
        // A copy, so the running callback does not depend on showing_, which may be cleared
        // meanwhile.
        auto cb = n.showing_->earned;
        // The earned-reward callback is never moved to the main thread; this frame waits for it.
        if (cb) n.worker_.runAndWait([&] { cb(ads::Reward{"coins", 1}); });
    };
    // Watched: the reward at the end of the ad's time, then it closes. Closed at once: no reward.
    // In the player's hands: the countdown earns the reward and the close control ends it.
    const AdViewer viewer = settings_->viewer;
    // With 5 seconds of ad time, Close ends the ad as soon as its step runs, without a reward;
    // Player earns the reward after 5 seconds and leaves the ad up; any other viewer earns it
    // after 5 seconds and the ad then closes.
    const bool watched = viewer != AdViewer::Close;
    const bool closesItself = viewer != AdViewer::Player;
    showing_->endTicket = MainThread::reserve(now() + (watched ? showing_->duration : 0.0));
    MainThread::fulfil(showing_->endTicket, [w, earn, watched, closesItself] {
        auto n = w.lock();
        if (!n || !n->showing_) return;
        // This ticket is being carried out now; zero tells finishFullScreen() that there is
        // nothing left to cancel.
        n->showing_->endTicket = 0;
        // The reward must come before the close, because closing clears showing_, which holds the
        // callback.
        if (watched) earn(*n);
        if (closesItself) n->finishFullScreen();
    });
    return true;
}

void HouseAdNetwork::finishFullScreen() {
    if (!showing_) return;
    // State is moved out and cleared before the closed event is raised, so a listener can show the
    // next ad at once instead of being refused.
    Showing s = std::move(*showing_);
    showing_.reset();
    // Without this, the old end step would still fire and could end an ad shown afterwards.
    if (s.endTicket) MainThread::cancel(s.endTicket);
    // The network's hold ends with this call: the closed notification may drop the game's last one.
    raise([&] { s.ad->onAdFullScreenContentClosed.raise(); });
    // Called only if the opening step ran, so each false follows a true.
    if (s.taken && appFocusHook) appFocusHook(false);
}

void HouseAdNetwork::closeFullScreen() {
    if (!showing_) return;
    // Closing before the countdown has run out forfeits the reward.
    finishFullScreen();
}

// A snapshot for drawing: banners that are loaded, visible and not destroyed, and a full-screen ad
// once it has taken the screen.
HouseAdNetwork::Screen HouseAdNetwork::screen() const {
    Screen out;
    for (const auto& wv : views_) {
        auto v = wv.lock();
        if (v && v->loaded && v->visible && !v->destroyed) out.banners.push_back({v->adUnitId(), v->size(), v->position(), v->creative});
    }
    if (showing_ && showing_->taken) {
        FullScreenOnScreen f;
        f.format = showing_->format;
        f.adUnitId = showing_->adUnitId;
        f.creative = showing_->creative;
        // Started at 10 with a duration of 5, the ad has 3 seconds left at 12; after 15 it stays
        // at zero.
        f.secondsLeft = std::max(0.0, showing_->started + showing_->duration - now());
        f.rewardEarned = showing_->rewardEarned;
        // An interstitial can be closed only after its countdown; the rewarded formats can be
        // closed at any time, at the cost of a reward not yet earned.
        f.closable = f.secondsLeft <= 0 || showing_->format != Format::Interstitial;
        out.fullScreen = f;
    }
    out.consentFormUp = consentFormUp_;
    return out;
}

void HouseAdNetwork::clickBanner(ads::BannerView& view) {
    // A view of another implementation gives null here and the click is ignored. destroy() also
    // clears visible, so a destroyed banner is ignored as well.
    auto* v = dynamic_cast<HouseBannerView*>(&view);
    if (!v || !v->loaded || !v->visible) return;
    // Held by both queued steps, so the banner lasts until its closed event has been raised.
    auto sv = v->shared_from_this();
    raiseSoon([sv] {
        sv->onAdClicked.raise();
        sv->onAdFullScreenContentOpened.raise();
    });
    // The promotion's page closes when the player comes back to the game.
    raiseSoon([sv] { sv->onAdFullScreenContentClosed.raise(); });
}

void HouseAdNetwork::raisePaid(ads::BannerView& view, int64_t valueMicros, const std::string& currencyCode) {
    auto* v = dynamic_cast<HouseBannerView*>(&view);
    if (!v || !v->loaded || v->destroyed) return;
    ads::AdValue value{valueMicros, currencyCode};
    // Raised within this call, unlike the click events, so listeners have finished when it
    // returns.
    raise([&] { v->onAdPaid.raise(value); });
}

void HouseAdNetwork::setMediationConsent(bool granted, const std::string& version) {
    mediationConsent_ = granted;
    mediationConsentVersion_ = version;
}

// ---- consent ------------------------------------------------------------------------------------------------

void HouseAdNetwork::update(const ads::ConsentRequestParameters&, ads::ConsentCallback done) {
    // The outcome is fixed at the call; the answer still arrives later through the queue.
    const bool up = settings_->networkUp;
    auto w = weak_from_this();
    worker_.deliverAt(now(), [w, up, done = std::move(done)]() -> std::function<void()> {
        return [w, up, done] {
            auto n = w.lock();
            if (!n) return;
            if (!up) {
                ads::FormError e{2, "Network error: the consent information could not be updated."};
                if (done) done(&e);
                return;
            }
            // Set before the callback, which can then already read the real status. A failed
            // update does not reset it.
            n->consentUpdated_ = true;
            if (done) done(nullptr);
        };
    });
}

// The configured status stays hidden until one update has succeeded, so canRequestAds() is false
// before that.
ads::ConsentStatus HouseAdNetwork::consentStatus() const {
    return consentUpdated_ ? settings_->consent : ads::ConsentStatus::Unknown;
}

bool HouseAdNetwork::canRequestAds() const {
    auto s = consentStatus();
    return s == ads::ConsentStatus::Obtained || s == ads::ConsentStatus::NotRequired;
}

void HouseAdNetwork::loadAndShowConsentFormIfRequired(ads::ConsentCallback done) {
    // Anything but Required, including Unknown before the first update, is answered without a
    // form. The answer is posted, so the callback never runs inside this call.
    if (consentStatus() != ads::ConsentStatus::Required) {
        MainThread::post([done] {
            if (done) done(nullptr);
        });
        return;
    }
    if (consentFormUp_) {
        // The refused caller gets its own error, and the callback waiting for the form on screen
        // is untouched.
        MainThread::post([done] {
            ads::FormError e{3, "A consent form is already on screen."};
            if (done) done(&e);
        });
        return;
    }
    // The form stays up until it is answered: the player in the window, the consent setting headless.
    consentFormUp_ = true;
    pendingForm_ = std::move(done);
}

void HouseAdNetwork::showPrivacyOptionsForm(ads::ConsentCallback done) {
    if (consentFormUp_) {
        MainThread::post([done] {
            ads::FormError e{3, "A consent form is already on screen."};
            if (done) done(&e);
        });
        return;
    }
    if (settings_->viewer == AdViewer::Player) {
        consentFormUp_ = true;
        // Both kinds of form share this slot; consentFormUp_ ensures that only one callback waits
        // in it.
        pendingForm_ = std::move(done);
        return;
    }
    // Headless the viewer keeps their choice at once.
    MainThread::post([done] {
        if (done) done(nullptr);
    });
}

void HouseAdNetwork::answerConsentForm() {
    if (!consentFormUp_) return;
    // The setting is changed first because consentSettingChanged() closes the form only when the
    // status is no longer Required.
    settings_->consent = ads::ConsentStatus::Obtained;
    consentSettingChanged();
}

// To be called after the consent setting has been changed from outside; it does nothing while no
// form is up or the answer is still open.
void HouseAdNetwork::consentSettingChanged() {
    if (!consentFormUp_ || settings_->consent == ads::ConsentStatus::Required) return;
    consentFormUp_ = false;
    // The form is marked as down and its callback taken out before the answer is queued, so the
    // callback may open another form.
    auto cb = std::move(pendingForm_);
    pendingForm_ = nullptr;
    MainThread::post([cb] {
        if (cb) cb(nullptr);
    });
}

}  // namespace dl
