#include "scripting/ScriptRunner.h"

#include "scripting/ScriptRide.h"

#include <climits>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/devices/InputState.h"
#include "engine/core/Log.h"
#include "engine/scene/Scenes.h"
#include "engine/core/World.h"
#include "platform/GameObject.h"
#include "platform/Physics.h"
#include "platform/UI.h"
#include "ads/BannerManager.h"
#include "services/EventLogAnalytics.h"
#include "services/HouseAdNetwork.h"
#include "services/LocalServices.h"

namespace dl::script {

std::string Outcome::text() const {
    if (status == Passed) return {};
    return std::string(status == Failed ? "FAIL" : "ERROR") + " line " + std::to_string(line) + ": " + message;
}

ScriptRunner::ScriptRunner(Engine& engine, std::ostream& out, int fps)
    : engine_(engine), out_(out), fps_(fps > 0 ? fps : 60), refs_(engine) {}

// For a well-formed command whose expectation or target the game does not meet. Returning false
// lets a handler end with "return fail(...)", which also stops the run.
bool ScriptRunner::fail(const Command& c, std::string message) {
    outcome_ = {Outcome::Failed, c.line, std::move(message)};
    return false;
}

// For a command that cannot be carried out as written, such as an unknown name or a value of the
// wrong kind. It stops the run just as fail() does, but under the other status.
bool ScriptRunner::error(const Command& c, std::string message) {
    outcome_ = {Outcome::ScriptError, c.line, std::move(message)};
    return false;
}

// Only the outcome is reset here. Variables, cursors and contact origins carry over when the same
// runner is given a second script.
Outcome ScriptRunner::run(const Script& script) {
    outcome_ = Outcome{};
    for (const Command& c : script.commands)
        if (!execute(c)) break;
    return outcome_;
}

// Steps one fixed time slice, whatever the wall clock says, so a script sees the same number of
// frames on a fast or a slow machine.
void ScriptRunner::frame() {
    engine_.frame(1.0 / fps_);
    ++framesRun_;
}

int ScriptRunner::framesFor(double seconds) const {
    // The whole number of frames that covers the time; the small margin keeps 4 s at 60 fps at 240.
    double n = std::ceil(seconds * fps_ - 1e-6);
    // The range is checked before the cast because converting a double beyond int's range is
    // undefined. At 60 fps, 0.11 s is 6.6 frames and becomes 7, while a negative time gives 0.
    return n < 0 ? 0 : (n > INT_MAX ? INT_MAX : static_cast<int>(n));
}

// One variable may turn into several tokens, so a caller that counts arguments has to count them
// after this. Tokens that come from a variable are not looked up again. The output is cleared
// first, so it must not be the same vector as the input.
bool ScriptRunner::expand(const Command& c, const std::vector<Token>& in, std::vector<Token>& out) {
    out.clear();
    for (const Token& t : in) {
        if (t.kind != Token::Kind::Variable) {
            out.push_back(t);
            continue;
        }
        auto it = vars_.find(t.text);
        if (it == vars_.end()) return error(c, "unknown variable $" + t.text + " (set it with let first)");
        for (Token& v : tokensOf(it->second)) out.push_back(std::move(v));
    }
    return true;
}

bool ScriptRunner::literal(const Command& c, const std::vector<Token>& in, Literal& out) {
    std::vector<Token> toks;
    if (!expand(c, in, toks)) return false;
    std::string e;
    if (!literalFromTokens(toks, out, e)) return error(c, e);
    return true;
}

// Goes through literal(), so $variables work wherever a number does. Negative values are refused
// for every caller, and with `whole` set a value like 2.5 is refused as well, which lets callers
// convert to a count or an index without testing the sign.
bool ScriptRunner::number(const Command& c, const Token& t, double& out, bool whole) {
    Literal l;
    if (!literal(c, {t}, l)) return false;
    if (l.kind != Literal::Kind::Number || (whole && !l.isInteger) || l.number < 0)
        return error(c, c.name + " needs " + (whole ? "a whole number" : "a number") + " of at least 0, not " + formatLiteral(l));
    out = l.number;
    return true;
}

bool ScriptRunner::read(const Command& c, const Reference& r, Resolved& out) {
    std::string e;
    if (!refs_.resolve(r, out, e)) return error(c, e);
    return true;
}

// The return value tells whether the comparison could be made, not whether it holds: a false
// comparison still returns true and leaves the verdict in result.holds. This lets until try again
// where expect fails at once. The value found and the literal are handed back for the caller's
// message.
bool ScriptRunner::check(const Command& c, Comparison& result, Value& found, Literal& expected) {
    Resolved r;
    if (!read(c, c.ref, r)) return false;
    found = r.value;
    if (!literal(c, c.value, expected)) return false;
    result = compare(found, c.op, expected);
    if (!result.error.empty()) return error(c, c.ref.written + ": " + result.error);
    return true;
}

bool ScriptRunner::execute(const Command& c) {
    const std::string& n = c.name;
    if (n.rfind("prefs-", 0) == 0) return doPrefs(c);
    if (n == "load" || n == "frames" || n == "seconds" || n == "until" || n == "app-pause" || n == "key") return doTime(c);
    if (n == "call") return doCall(c);
    if (n == "press" || n == "type" || n == "slide") return doWidget(c);
    if (n == "expect-log" || n == "expect-log-prefix" || n == "expect-no-log" || n == "skip-log") return doLog(c);
    if (n == "expect-event" || n == "expect-no-event" || n == "skip-events") return doEvents(c);
    if (n == "print" || n == "let" || n == "expect") return doLook(c);
    if (n == "enter" || n == "exit") return doContact(c);
    if (n == "services" || n == "network" || n == "ads") return doServices(c);
    if (n == "level" || n == "seed" || n == "hold" || n == "click" || n == "reset-bike" || n == "back-to-track") return doRide(c);
    return error(c, "unknown command '" + n + "'");
}

// ---- the preference store ---------------------------------------------------------------------

bool ScriptRunner::doPrefs(const Command& c) {
    PreferenceStore& p = engine_.prefs();
    if (c.name == "prefs-clear") {
        p.deleteAll();
        return true;
    }
    // Arguments are indexed without a size test, here and in the other handlers, because the
    // parser has already checked the shape of each line. A change to a command's shape there must
    // be matched here.
    const std::string& key = c.args[0].text;
    if (c.name == "prefs-delete") {
        p.deleteKey(key);
        return true;
    }
    Literal v;
    if (!literal(c, {c.args[2]}, v)) return false;
    const std::string& type = c.args[1].text;
    if (type == "int") {
        // The range test comes before the narrowing cast, so 2147483648 is reported as an error
        // instead of being stored as a different number.
        if (v.kind != Literal::Kind::Number || !v.isInteger || v.integer < INT32_MIN || v.integer > INT32_MAX)
            return error(c, "prefs-set int needs a 32-bit whole number, not " + formatLiteral(v));
        p.setInt(key, static_cast<int32_t>(v.integer));
    } else if (type == "float") {
        if (v.kind != Literal::Kind::Number) return error(c, "prefs-set float needs a number, not " + formatLiteral(v));
        p.setFloat(key, static_cast<float>(v.number));
    } else {
        if (v.kind != Literal::Kind::Text) return error(c, "prefs-set text needs a quoted text, not " + formatLiteral(v));
        p.setString(key, v.text);
    }
    return true;
}

// ---- scenes, time and the app -------------------------------------------------------------------

bool ScriptRunner::doTime(const Command& c) {
    if (c.name == "load") {
        const std::string& scene = c.args[0].text;
        if (!engine_.scenes().has(scene)) return error(c, "unknown scene '" + scene + "'");
        engine_.scenes().loadNow(scene);
        // The saved positions belong to riders of the scene just left. Without this, a later exit
        // could put a new rider at an old scene's spot; now it needs a fresh enter first.
        contactOrigins_.clear();
        return true;
    }
    if (c.name == "frames" || c.name == "seconds") {
        double v = 0;
        if (!number(c, c.args[0], v, c.name == "frames")) return false;
        // A frame count is capped at INT_MAX before the cast, and seconds get the same cap inside
        // framesFor().
        int count = c.name == "frames" ? static_cast<int>(std::min(v, static_cast<double>(INT_MAX))) : framesFor(v);
        for (int i = 0; i < count; ++i) frame();
        return true;
    }
    if (c.name == "key") {
        engine_.input().tap(keyFromName(c.args[0].text));
        return true;
    }
    if (c.name == "app-pause") {
        engine_.setApplicationPaused(c.args[0].text == "true");
        return true;
    }
    // until REF OP LITERAL [timeout S]: tested before each frame, so it runs none when it already holds.
    double timeout = 60;
    if (!c.timeout.empty() && !number(c, c.timeout[0], timeout, false)) return false;
    // The limit is counted in frames, not in real time. At 60 fps, "timeout 2" gives 120 frames
    // and up to 121 tests: one before the first frame and one after each. With "timeout 0" the
    // condition is tested once and no frame runs.
    int limit = framesFor(timeout);
    for (int i = 0;; ++i) {
        Comparison r;
        Value found;
        Literal expected;
        // An error in the reference or the comparison ends the wait immediately; only a comparison
        // that can be made but does not hold is tried again.
        if (!check(c, r, found, expected)) return false;
        if (r.holds) return true;
        if (i >= limit)
            return fail(c, "until " + c.ref.written + " " + opText(c.op) + " " + formatLiteral(expected) + ": still " +
                               formatValue(found) + " after " + formatNumber(timeout, false) + " s");
        frame();
    }
}

// ---- operations -------------------------------------------------------------------------------------

bool ScriptRunner::doCall(const Command& c) {
    const std::string& target = c.args[0].text;
    // The first dot separates the type from the operation, so "Shop.open" looks up the type Shop
    // and then its operation open.
    size_t dot = target.find('.');
    std::string typeName = target.substr(0, dot), opName = target.substr(dot + 1);
    const TypeDesc* type = Registry::get().find(typeName);
    if (!type || type->kind != Kind::Record) return error(c, "unknown type '" + typeName + "'");
    const OpDesc* op = type->findOp(opName);
    if (!op) return error(c, typeName + " has no operation '" + opName + "'");

    std::vector<Token> toks;
    // Expansion comes before the count, since the operation must receive one literal for each
    // parameter and a variable need not stand for exactly one token.
    if (!expand(c, {c.args.begin() + 1, c.args.end()}, toks)) return false;
    if (toks.size() != op->params.size())
        return error(c, target + " takes " + std::to_string(op->params.size()) + " argument" + (op->params.size() == 1 ? "" : "s") +
                            ", not " + std::to_string(toks.size()));
    // All arguments are converted and checked before the call, so a bad third argument cannot
    // leave an operation half applied. Each literal must fit the kind its parameter declares; a
    // quoted "5" is not accepted for a number.
    std::vector<Scalar> args;
    for (size_t i = 0; i < toks.size(); ++i) {
        Literal l;
        std::string e;
        if (!literalFromTokens({toks[i]}, l, e)) return error(c, e);
        const TypeDesc* p = op->params[i]();
        std::string bad = target + ": argument " + std::to_string(i + 1) + " must be ";
        switch (p->kind) {
            case Kind::Bool:
                if (l.kind != Literal::Kind::Bool) return error(c, bad + "true or false, not " + formatLiteral(l));
                args.emplace_back(l.flag);
                break;
            // The value is held to the 32-bit range although it is handed over in the literal's
            // wider integer type.
            case Kind::Int:
                if (l.kind != Literal::Kind::Number || !l.isInteger || l.integer < INT32_MIN || l.integer > INT32_MAX)
                    return error(c, bad + "a whole number, not " + formatLiteral(l));
                args.emplace_back(l.integer);
                break;
            case Kind::Float:
                if (l.kind != Literal::Kind::Number) return error(c, bad + "a number, not " + formatLiteral(l));
                args.emplace_back(l.number);
                break;
            case Kind::Text:
                if (l.kind != Literal::Kind::Text) return error(c, bad + "a quoted text, not " + formatLiteral(l));
                args.emplace_back(l.text);
                break;
            case Kind::Enum:
                // An enum value may be written as one of its names, as a bare word, or as a whole
                // number.
                if (l.kind == Literal::Kind::Word && p->enumValue(l.text)) args.emplace_back(l.text);
                else if (l.kind == Literal::Kind::Number && l.isInteger) args.emplace_back(l.integer);
                else return error(c, bad + "a value of " + p->name + ", not " + formatLiteral(l));
                break;
            default:
                return error(c, target + ": argument " + std::to_string(i + 1) + " cannot be given from a script");
        }
    }
    // A static operation has no object to act on and gets null. Any other needs a live component,
    // which is looked up only after the arguments have passed.
    if (op->isStatic) {
        op->call(nullptr, args);
        return true;
    }
    if (!type->isComponent) return error(c, typeName + " is not a component; only its static operations can be called");
    Component* self = refs_.findInstance(*type, false);
    if (!self) return error(c, "no live " + typeName + " on an active object to call " + opName + " on");
    op->call(static_cast<void*>(self), args);
    return true;
}

// ---- widgets ---------------------------------------------------------------------------------------

namespace {

template <class W>
W* widgetOf(const Resolved& r) {
    // A reference may point at the widget itself or at something beside it. The component it names
    // wins when it has the wanted type; otherwise the object's own component of that type is
    // taken. Null means neither exists.
    if (r.component)
        if (auto* w = dynamic_cast<W*>(r.component)) return w;
    return r.object ? r.object->getComponent<W>() : nullptr;
}

// Why a player could not reach the widget now, or empty when they could.
std::string unreachable(const Component& w, bool interactable, const char* kind) {
    const GameObject& g = w.gameObject();
    if (!g.activeInHierarchy()) return "its object '" + g.name + "' is not active in the hierarchy";
    if (!interactable) return std::string("the ") + kind + " on '" + g.name + "' is not interactable";
    if (!w.enabled()) return std::string("the ") + kind + " on '" + g.name + "' is disabled";
    // The walk starts at the widget's own object and goes up to the root. One enabled group that
    // is not interactable blocks the widget wherever it sits, even when a nearer group allows
    // input.
    for (const GameObject* o = &g; o; o = o->parent())
        for (auto& comp : o->components())
            if (auto* a = dynamic_cast<const AlphaGroup*>(comp.get()); a && a->enabled() && !a->interactable)
                return "the alpha group on '" + o->name + "' blocks input";
    return {};
}

}  // namespace

bool ScriptRunner::doWidget(const Command& c) {
    Resolved r;
    if (!read(c, c.ref, r)) return false;
    const std::string& ref = c.ref.written;
    // An absent target is a failure, because the game may simply not have it at this moment. A
    // value that is no object, such as a number, is an error, because no state of the game would
    // make that line work.
    if (r.value.kind == Value::Kind::Absent) return fail(c, "cannot " + c.name + " " + ref + ": it is absent");
    if (!r.object) return error(c, ref + " is " + formatValue(r.value) + ", not a scene object or component");

    if (c.name == "press") {
        auto* b = widgetOf<Button>(r);
        if (!b) return error(c, ref + " holds '" + r.object->name + "', which has no button");
        // Asked before clicking so that the message can name the cause. The result of click() is
        // still tested below, since the button may refuse for a reason of its own.
        if (std::string why = unreachable(*b, b->interactable, "button"); !why.empty()) return fail(c, "cannot press " + ref + ": " + why);
        if (!b->click()) return fail(c, "cannot press " + ref + ": the button refused the click");
        return true;
    }
    Literal l;
    if (!literal(c, c.value, l)) return false;
    if (c.name == "type") {
        auto* f = widgetOf<InputField>(r);
        if (!f) return error(c, ref + " holds '" + r.object->name + "', which has no text input field");
        if (l.kind != Literal::Kind::Text) return error(c, "type needs a quoted text, not " + formatLiteral(l));
        if (std::string why = unreachable(*f, f->interactable, "input field"); !why.empty()) return fail(c, "cannot type into " + ref + ": " + why);
        f->typeText(l.text);
        return true;
    }
    auto* s = widgetOf<Slider>(r);
    if (!s) return error(c, ref + " holds '" + r.object->name + "', which has no slider");
    if (l.kind != Literal::Kind::Number) return error(c, "slide needs a number, not " + formatLiteral(l));
    s->setValue(static_cast<float>(l.number));
    return true;
}

// ---- the debug log ---------------------------------------------------------------------------------

bool ScriptRunner::doLog(const Command& c) {
    Log& log = engine_.log();
    if (c.name == "skip-log") {
        logCursor_ = log.size();
        return true;
    }
    Literal l;
    if (!literal(c, c.args, l)) return false;
    if (l.kind != Literal::Kind::Text) return error(c, c.name + " needs a quoted text, not " + formatLiteral(l));
    bool prefix = c.name == "expect-log-prefix";
    // The log may have dropped old entries, so the search starts at the later of the cursor and
    // the first one kept. With the cursor at 10, the first kept at 25 and a size of 40, entries 25
    // to 39 are searched.
    uint64_t from = std::max(logCursor_, log.firstKept()), end = log.size();
    Log::Entry e;
    for (uint64_t i = from; i < end; ++i) {
        if (!log.get(i, e)) continue;
        bool match = prefix ? e.text.rfind(l.text, 0) == 0 : e.text == l.text;
        if (!match) continue;
        if (c.name == "expect-no-log") return fail(c, "the log message " + quoteText(l.text) + " was written after the log cursor");
        // The cursor moves just past the match, so the same entry cannot satisfy two expectations.
        // Entries passed over on the way are skipped for good: a match at 30 leaves 25 to 29
        // behind. The expect-no-log command leaves the cursor where it was.
        logCursor_ = i + 1;
        return true;
    }
    if (c.name == "expect-no-log") return true;
    return fail(c, std::string("no log message ") + (prefix ? "beginning with " : "") + quoteText(l.text) + " after the log cursor");
}

// ---- analytics events ------------------------------------------------------------------------------

bool ScriptRunner::doEvents(const Command& c) {
    if (!analytics_) return error(c, c.name + ": this run has no analytics service");
    auto events = analytics_->events();
    if (c.name == "skip-events") {
        eventCursor_ = events.size();
        return true;
    }
    if (c.name == "expect-no-event") {
        // The cursor is the index of the first event not yet accounted for, so it equals the size
        // when nothing new has arrived.
        if (eventCursor_ < events.size())
            return fail(c, "the analytics event " + events[eventCursor_].name + " reached the service after the event cursor");
        return true;
    }
    const std::string& name = c.args[0].text;
    if (eventCursor_ >= events.size()) return fail(c, "no analytics event after the event cursor, expected " + name);
    // Stricter than the log: the very next event must have this name, and others are not passed
    // over. The cursor moves only on a match, so a script lists events in the order they arrive.
    if (events[eventCursor_].name != name) return fail(c, "the next analytics event is " + events[eventCursor_].name + ", expected " + name);
    ++eventCursor_;
    return true;
}

// ---- looking at the game ------------------------------------------------------------------------------

bool ScriptRunner::doLook(const Command& c) {
    if (c.name == "print") {
        Resolved r;
        if (!read(c, c.ref, r)) return false;
        out_ << c.ref.written << " = " << formatValue(r.value) << "\n";
        out_.flush();
        return true;
    }
    if (c.name == "let") {
        Resolved r;
        if (!read(c, c.ref, r)) return false;
        Value v = r.value;
        // Without a sign the value is stored as read, whatever its kind. With one, both sides must
        // be numbers: a reference reading 5 with "- 2" gives 5 + (-1 * 2) = 3.
        if (c.letSign != 0) {
            Literal n;
            if (!literal(c, c.value, n)) return false;
            if (n.kind != Literal::Kind::Number) return error(c, "let: only a number may be added, not " + formatLiteral(n));
            if (v.kind != Value::Kind::Number) return error(c, "let: " + c.ref.written + " is " + formatValue(v) + ", not a number");
            v.number += c.letSign * n.number;
            // The result counts as whole only when both sides were, so 5 + 1 can still be used as
            // a frame count and 5 + 0.5 cannot. The 32-bit float mark is dropped because the sum
            // was made in double.
            v.isInteger = v.isInteger && n.isInteger;
            v.isFloat32 = false;
        }
        // Setting a name again replaces its value. The variable keeps what was read now and does
        // not follow the reference afterwards, which is what makes a before-and-after comparison
        // possible.
        vars_[c.letName] = v;
        return true;
    }
    Comparison r;
    Value found;
    Literal expected;
    if (!check(c, r, found, expected)) return false;
    if (!r.holds)
        return fail(c, c.ref.written + " is " + formatValue(found) + ", expected " + opText(c.op) + " " + formatLiteral(expected));
    return true;
}

// ---- the services around the game ------------------------------------------------------------------

bool ScriptRunner::doServices(const Command& c) {
    if (!services_) return error(c, c.name + ": this run has no local services");
    ServiceSettings& s = services_->settings();
    const std::string& what = c.args[0].text;
    if (c.name == "network") {
        services_->setNetwork(what == "up");
        return true;
    }
    if (c.name == "services") {
        if (what == "documents") {
            std::filesystem::path file = c.args[1].text;
            // A relative path is taken from the script's own folder, so the script gives the same
            // result from any working directory.
            if (file.is_relative()) file = scriptDir_ / file;
            std::string e;
            if (!services_->setDocumentsFile(file, e)) return error(c, "services documents: " + e);
            return true;
        }
        (what == "init" ? s.initOk : s.fetchOk) = c.args[1].text == "ok";
        return true;
    }
    const std::string& v = c.args[1].text;
    if (what == "fill") s.fill = v == "true";
    else if (what == "viewer") s.viewer = v == "watch" ? AdViewer::Watch : AdViewer::Close;
    else if (what == "consent")
        services_->setConsent(v == "obtained" ? ads::ConsentStatus::Obtained
                              : v == "required" ? ads::ConsentStatus::Required
                                                : ads::ConsentStatus::NotRequired);
    else if (what == "latency" || what == "duration") {
        double seconds = 0;
        if (!number(c, c.args[1], seconds, false)) return false;
        (what == "latency" ? s.latency : s.fullScreenSeconds) = seconds;
    } else {
        // ads paid BannerType MICROS CURRENCY: every loaded view of that kind reports the revenue now.
        auto type = typeOf<BannerManager::BannerType>()->enumValue(v);
        if (!type) return error(c, "ads paid: '" + v + "' is not a BannerType");
        Literal micros;
        if (!literal(c, {c.args[2]}, micros)) return false;
        if (micros.kind != Literal::Kind::Number || !micros.isInteger) return error(c, "ads paid needs a whole number of millionths, not " + formatLiteral(micros));
        auto* banners = static_cast<BannerManager*>(refs_.findInstance(BannerManager::staticType(), true));
        if (!banners) return fail(c, "ads paid: there is no BannerManager (load \"Splash\" first)");
        // Having no view of this kind is not a failure: the loop then runs zero times and the
        // command passes.
        for (auto* view : banners->viewsOfType(static_cast<BannerManager::BannerType>(*type)))
            services_->ads().raisePaid(*view, micros.integer, c.args[3].text);
    }
    return true;
}

// ---- a ride's controls -----------------------------------------------------------------------------

bool ScriptRunner::doRide(const Command& c) {
    if (c.name == "level") {
        if (!rides_.startLevel) return error(c, "level: this run cannot start levels");
        static const char* const modes[] = {"race", "stunt", "arena", "challenge"};
        static const char* const grounds[] = {"green", "snow", "desert"};
        int mode = 1, ground = -1;
        for (int m = 0; m < 4; ++m)
            if (c.args[0].text == modes[m]) mode = m + 1;
        if (c.args.size() == 4)
            for (int g = 0; g < 3; ++g)
                if (c.args[3].text == grounds[g]) ground = g;
        double level = 0;
        if (!number(c, c.args[1], level, true)) return false;
        // Before the scene, so the feed's update runs where a bot's or a replay's would.
        ScriptRideFeed::install(engine_);
        // The menu's hand-over writes the store; afterwards it is put back as the script set it.
        PreferenceStore& store = engine_.prefs();
        struct Kept {
            std::string key;
            PreferenceStore::Type type;
            int32_t i;
            float f;
            std::string s;
        };
        std::vector<Kept> kept;
        for (const std::string& k : store.keys()) {
            auto t = store.typeOf(k);
            kept.push_back({k, t, t == PreferenceStore::Type::Int ? store.getInt(k) : 0,
                            t == PreferenceStore::Type::Float ? store.getFloat(k) : 0.0f,
                            t == PreferenceStore::Type::Text ? store.getString(k) : std::string()});
        }
        std::string why;
        bool ok = rides_.startLevel(engine_, mode, static_cast<int>(level), ground, why);
        store.deleteAll();
        for (const Kept& k : kept) {
            if (k.type == PreferenceStore::Type::Int) store.setInt(k.key, k.i);
            else if (k.type == PreferenceStore::Type::Float) store.setFloat(k.key, k.f);
            else if (k.type == PreferenceStore::Type::Text) store.setString(k.key, k.s);
        }
        contactOrigins_.clear();
        if (!ok) return error(c, "level: " + why);
        return true;
    }
    if (c.name == "seed") {
        if (!rides_.varyRace) return error(c, "seed: this run cannot vary a race");
        double seed = 0;
        if (!number(c, c.args[0], seed, true)) return false;
        std::string why;
        if (!rides_.varyRace(engine_, static_cast<uint32_t>(seed), why)) return fail(c, "seed: " + why);
        return true;
    }
    const bool inFrame = !c.args.empty() && c.args.back().kind == Token::Kind::Word && c.args.back().text == "in-frame";
    if (c.name == "click" || c.name == "reset-bike" || c.name == "back-to-track") {
        RideAct a;
        if (c.name == "click") a.path = c.args[0].text;
        else a.kind = c.name == "reset-bike" ? RideAct::Kind::Reset : RideAct::Kind::BackToTrack;
        if (inFrame) {
            ScriptRideFeed* feed = ScriptRideFeed::active();
            if (!feed) return error(c, c.name + " in-frame needs a level started with level first");
            feed->queueInFrame(std::move(a));
            return true;
        }
        std::string why;
        if (!act(engine_, a, why)) return fail(c, "cannot " + c.name + ": " + why);
        return true;
    }
    HoldSpec h;
    std::string e;
    if (!holdFromArgs(c.args, h, e)) return error(c, "hold: " + e);
    ScriptRideFeed* feed = ScriptRideFeed::active();
    if (!feed) return error(c, "hold needs a level started with level first");
    HeldControls controls{h.throttle, h.steer, h.brake, h.nitro, h.keys};
    for (int64_t i = 0; i < h.frames; ++i) {
        feed->holdNextFrame(controls);
        if (h.dt > 0) {
            // A recorded frame's own time step, exactly as the ride's clock gave it.
            engine_.frame(static_cast<double>(static_cast<float>(h.dt)));
            ++framesRun_;
        } else {
            frame();
        }
        if (std::string why = feed->takeFailure(); !why.empty())
            return fail(c, "in frame " + std::to_string(i + 1) + " of the hold: " + why);
    }
    return true;
}

// ---- physics contacts ----------------------------------------------------------------------------

namespace {

// The trigger volume on the object; `enabledOnly` for volumes the physics reports right now.
Collider* triggerOn(GameObject& g, bool enabledOnly) {
    // Returns the first trigger that qualifies. Colliders already destroyed or queued for it are
    // passed over, because they can still be in the object's component list.
    for (auto& comp : g.components()) {
        auto* col = dynamic_cast<Collider*>(comp.get());
        if (!col || !col->isTrigger || col->engineState().destroyed || col->engineState().destroyQueued) continue;
        if (enabledOnly && !col->enabled()) continue;
        return col;
    }
    return nullptr;
}

// The collider's centre is local to its object, so it is scaled, then rotated, then moved. For an
// unrotated object at (10, 0, 0) with scale 2 and centre (0, 1, 0) the result is (10, 2, 0).
Vec3 centreOf(const Collider& col) {
    const GameObject& g = col.gameObject();
    return g.position() + g.rotation() * scale(col.center, g.lossyScale());
}

}  // namespace

// Brings about a contact by moving the rider, not by calling the game's handlers. Enter remembers
// where the rider stood and puts it at the volume's centre; exit puts it back. No frame runs here,
// so the script must let time pass before it looks for the effect.
bool ScriptRunner::doContact(const Command& c) {
    const auto& a = c.args;
    bool isAi = a[0].text == "ai";
    // Index of the target word. "player checkpoint 2" has its target at 1 and "ai 0 checkpoint 2"
    // at 2. Two words left from there on mean a numbered checkpoint, one word means the chaser or
    // a tag.
    size_t i = isAi ? 2 : 1;
    std::string who = "player";
    GameObject* rider = nullptr;
    if (isAi) {
        double n = 0;
        if (!number(c, a[1], n, true)) return false;
        size_t idx = static_cast<size_t>(n);
        who = "ai " + std::to_string(idx);
        // The race controller keeps its riders in creation order; a rider keeps its place after it finishes.
        Resolved riders;
        Reference list;
        list.typeName = "GameManager";
        // Built by hand to match what a script would write as a member followed by an index, so
        // the same evaluator finds the rider.
        list.steps = {{false, "spawnedRiders", 0}, {true, {}, idx}};
        list.written = "GameManager.spawnedRiders";
        std::string e;
        if (!ReferenceEvaluator::componentType("GameManager") || !refs_.resolve(list, riders, e))
            return fail(c, "there are no AI riders: no race controller (GameManager.spawnedRiders) in this run");
        rider = riders.object;
        if (!rider) {
            // The same path with the index replaced by the list's count, read only to make the
            // message more useful.
            Reference count = list;
            count.steps[1] = {false, "count", 0};
            Resolved n2;
            refs_.resolve(count, n2, e);
            return fail(c, "there is no AI rider " + std::to_string(idx) + " (GameManager.spawnedRiders.count is " + formatValue(n2.value) + ")");
        }
    } else {
        rider = findWithTag("Player");
        if (!rider) return fail(c, "no active object is tagged \"Player\"");
    }

    std::string target;
    Collider* volume = nullptr;
    if (a.size() - i == 2) {
        double n = 0;
        if (!number(c, a[i + 1], n, true)) return false;
        size_t idx = static_cast<size_t>(n);
        target = "checkpoint " + std::to_string(idx);
        // A target is looked up for enter alone. Exit needs just the name, so it works even when
        // the volume has since gone.
        if (c.name == "enter") {
            const TypeDesc* course = ReferenceEvaluator::componentType("TrackCheckpoints");
            Component* tc = course ? refs_.findInstance(*course, false) : nullptr;
            if (!tc) return fail(c, "there is no checkpoint course (TrackCheckpoints) on an active object");
            GameObject* list = tc->gameObject().findChild("Checkpoints");
            if (!list) return fail(c, "the course '" + tc->gameObject().name + "' has no child named \"Checkpoints\"");
            GameObject* cp = list->child(idx);
            if (!cp) return fail(c, "the course has " + std::to_string(list->childCount()) + " checkpoints, so no checkpoint " + std::to_string(idx));
            // A checkpoint that is not present still gets the rider; the physics then reports nothing.
            volume = triggerOn(*cp, false);
            if (!volume) return fail(c, "checkpoint " + std::to_string(idx) + " ('" + cp->name + "') has no trigger volume");
        }
    } else if (a[i].text == "chaser" && a[i].kind == Token::Kind::Word) {
        // The bare word means the chaser; the same word in quotes falls through to the tag search
        // below.
        target = "chaser";
        if (c.name == "enter") {
            const TypeDesc* chaser = ReferenceEvaluator::componentType("LionMovement");
            Component* lion = chaser ? refs_.findInstance(*chaser, false) : nullptr;
            if (!lion) return fail(c, "there is no chaser (LionMovement) on an active object");
            volume = triggerOn(lion->gameObject(), true);
            if (!volume) return fail(c, "the chaser '" + lion->gameObject().name + "' has no enabled trigger volume");
        }
    } else {
        const std::string& tag = a[i].text;
        target = tag;
        if (c.name == "enter") {
            // The walk ends at the first tagged object that has an enabled trigger. A tagged
            // object without one does not stop it.
            engine_.world().forEachObject([&](GameObject* g) {
                if (g->tag == tag) volume = triggerOn(*g, true);
                return volume == nullptr;
            }, false);
            if (!volume) return fail(c, "there is no active trigger volume tagged \"" + tag + "\"");
        }
    }

    // Enter and exit must build the same key, for example "ai 0 checkpoint 2". As the target is
    // part of it, one rider can have several contacts open, each with its own way back.
    std::string key = who + " " + target;
    if (c.name == "exit") {
        auto it = contactOrigins_.find(key);
        if (it == contactOrigins_.end()) return error(c, "exit " + key + " without an enter " + key + " before it");
        rider->setPosition(it->second);
        // Each enter allows one exit; a second one finds no entry and is an error.
        contactOrigins_.erase(it);
        return true;
    }
    // The position has to be saved before the move, or exit would return the rider to the volume.
    // The volume is set at this point, because every enter branch above fails when it finds none.
    contactOrigins_[key] = rider->position();
    rider->setPosition(centreOf(*volume));
    return true;
}

}  // namespace dl::script
