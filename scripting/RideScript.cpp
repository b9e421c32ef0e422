#include "scripting/RideScript.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>
#include <vector>

#include "core/PrefKeys.h"
#include "platform/Input.h"
#include "platform/Prefs.h"
#include "scripting/ScriptLexer.h"
#include "scripting/ScriptValue.h"

namespace dl::script {

namespace {

// 0.1f comes out as 0.100000001, which shorter formats would round away.
std::string g9(float v) {
    // Nine significant digits read back to the same float.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

// A key stays bare only if the lexer would read it as one word. A leading digit forces quotes,
// since a bare 7up would be lexed as a bad number.
std::string keyWord(const std::string& k) {
    bool bare = !k.empty() && !(k[0] >= '0' && k[0] <= '9');
    for (char c : k)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) bare = false;
    return bare ? k : quoteText(k);
}

// Floats are compared by their bytes, so 0 and -0 count as different and a NaN equals an identical
// NaN. Going field by field keeps padding bytes out of the comparison.
bool sameControls(const replay::FrameControls& a, const replay::FrameControls& b) {
    return std::memcmp(&a.dt, &b.dt, sizeof(float)) == 0 && std::memcmp(&a.throttle, &b.throttle, sizeof(float)) == 0 &&
           std::memcmp(&a.steer, &b.steer, sizeof(float)) == 0 && a.brake == b.brake && a.nitro == b.nitro && a.keys == b.keys;
}

// Controls at rest are left out, so sixty idle frames at the usual step are just "hold 60". A dt
// may follow the key names because the parser ends the key list at any control word.
std::string holdLine(const replay::FrameControls& f, size_t frames) {
    std::string l = "hold " + std::to_string(frames);
    if (f.throttle != 0) l += " throttle " + g9(f.throttle);
    if (f.steer != 0) l += " steer " + g9(f.steer);
    if (f.brake) l += " brake";
    if (f.nitro) l += " nitro";
    if (f.keys) {
        l += " keys";
        for (size_t i = 0; i < 64; ++i)
            if ((f.keys >> i) & 1) l += std::string(" ") + keyName(static_cast<Key>(i));
    }
    // The script's own clock is 1/60 s a frame; another step (a window's frame) is written out.
    if (f.dt != static_cast<float>(1.0 / 60)) l += " dt " + g9(f.dt);
    return l + "\n";
}

// "X.XXs" as the result prints a time: expected within the rounding of its two decimals.
void expectAround(std::ostream& s, const std::string& ref, const std::string& text) {
    double v = 0;
    if (std::sscanf(text.c_str(), "%lf", &v) != 1 || !std::isfinite(v)) return;
    char buf[160];
    std::snprintf(buf, sizeof buf, "expect %s >= %.3f\nexpect %s <= %.3f\n", ref.c_str(), v - 0.005, ref.c_str(), v + 0.005);
    s << buf;
}

// The ride's own texts in a comment: on that one line, whatever the file holds.
std::string commentText(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c == '\n' || c == '\r') c = ' ';
    return out;
}

std::vector<std::string> columns(const std::string& line) {
    // The result's columns are parted by two blanks or more.
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        size_t gap = line.find("  ", i);
        // With no further gap the length is huge, and substr cuts it at the end of the line.
        out.push_back(line.substr(i, gap - i));
        if (gap == std::string::npos) break;
        // Blanks at the end of the line give npos here, which ends the loop without an empty last
        // column.
        i = line.find_first_not_of(' ', gap);
    }
    return out;
}

}  // namespace

std::string rideScript(const replay::Ride& ride, const std::string& source) {
    static const char* const grounds[] = {"green", "snow", "desert"};
    const prefs::ModeInfo* m = prefs::modeByNumber(ride.mode);
    const bool arena = ride.mode == 3;
    const int ground = ride.ground >= 0 && ride.ground < 3 ? ride.ground : 0;
    std::ostringstream s;
    s << "# A recorded ride, written as a scenario from the replay " << commentText(source) << "\n";
    s << "# level: " << m->word << " level " << ride.level + 1 << (arena ? std::string(" (ground ") + grounds[ground] + ")" : "")
      << "; bike: " << (ride.bike.empty() ? "(none)" : commentText(ride.bike))
      << "; seed: " << (ride.hasSeed ? std::to_string(ride.seed) : "none") << "; game version: " << commentText(ride.version) << "\n";
    s << "# " << ride.frames.size() << " frames; the recording ended:\n";
    for (size_t a = 0, b; a < ride.ending.result.size(); a = b + 1) {
        b = ride.ending.result.find('\n', a);
        if (b == std::string::npos) b = ride.ending.result.size();
        s << "#   " << ride.ending.result.substr(a, b - a) << "\n";
    }
    s << "\n# The store as the ride began.\nprefs-clear\n";
    for (const replay::Pref& p : ride.prefs) {
        switch (static_cast<PreferenceStore::Type>(p.type)) {
            case PreferenceStore::Type::Int: s << "prefs-set " << keyWord(p.key) << " int " << p.i << "\n"; break;
            case PreferenceStore::Type::Float:
                if (std::isfinite(p.f)) s << "prefs-set " << keyWord(p.key) << " float " << g9(p.f) << "\n";
                break;
            case PreferenceStore::Type::Text: s << "prefs-set " << keyWord(p.key) << " text " << quoteText(p.s) << "\n"; break;
            default: break;
        }
    }
    s << "level " << m->word << " " << ride.level + 1 << (arena ? std::string(" ground ") + grounds[ground] : "") << "\n";
    if (ride.hasSeed) s << "seed " << ride.seed << "\n";
    s << "\n# The controls, frame by frame.\n";
    size_t press = 0;
    const size_t n = ride.frames.size();
    for (size_t f = 0; f < n;) {
        for (; press < ride.presses.size() && ride.presses[press].frame == f; ++press) {
            const replay::Press& p = ride.presses[press];
            const char* when = p.phase == replay::Phase::InFrame ? " in-frame" : "";
            if (p.kind == replay::PressKind::Reset) s << "reset-bike" << when << "\n";
            else if (p.kind == replay::PressKind::BackToTrack) s << "back-to-track" << when << "\n";
            else s << "click " << quoteText(p.path) << when << "\n";
        }
        size_t end = f + 1;
        const size_t nextPress = press < ride.presses.size() ? ride.presses[press].frame : n;
        while (end < n && end < nextPress && sameControls(ride.frames[end], ride.frames[f])) ++end;
        s << holdLine(ride.frames[f], end - f);
        f = end;
    }

    s << "\n# How it ended.\n";
    const replay::Outcome o = ride.ending.outcome;
    s << "expect GameManager.CompletePanel.activeInHierarchy == " << (o == replay::Outcome::Complete ? "true" : "false") << "\n";
    s << "expect GameManager.FailPanel.activeInHierarchy == " << (o == replay::Outcome::Lost ? "true" : "false") << "\n";
    size_t row = 0;
    for (size_t a = ride.ending.result.find('\n'), b; a != std::string::npos && a + 1 < ride.ending.result.size(); a = b) {
        b = ride.ending.result.find('\n', a + 1);
        std::string line = ride.ending.result.substr(a + 1, (b == std::string::npos ? ride.ending.result.size() : b) - a - 1);
        std::vector<std::string> cols = columns(line);
        Token coins;
        // The file's own text: written into the script only when it is the number it should be.
        if (cols.size() == 2 && cols[0] == "Coins") {
            if (parseNumber(cols[1], coins)) s << "expect pref " << Keys::Coin << " == " << cols[1] << "\n";
        }
        else if (cols.size() == 2 && cols[0] == "Time left") expectAround(s, "GameManager.CountDown.timeRemaining", cols[1]);
        else if (cols.size() == 2 && cols[0] == "Best" && cols[1] != "N/A") {
            if (const char* key = prefs::bestTimeKey(ground)) expectAround(s, std::string("pref ") + key, cols[1]);
        } else if (ride.mode == 1 && o == replay::Outcome::Complete && cols.size() == 3) {
            // The finish table, row by row as the result panel shows it.
            std::string i = std::to_string(row++);
            s << "expect GameManager.ai_Rank[" << i << "].text == " << quoteText(cols[0]) << "\n";
            s << "expect GameManager.ai_name[" << i << "].text == " << quoteText(cols[1]) << "\n";
            s << "expect GameManager.ai_Score[" << i << "].text == " << quoteText(cols[2]) << "\n";
        } else if (ride.mode == 1 && o == replay::Outcome::Lost && cols.size() == 2) {
            s << "expect GameManager.aiNames[" << row++ << "] == " << quoteText(cols[1]) << "\n";
        }
    }
    const float* p = ride.ending.pose;
    s << "expect player.position == " << g9(p[0]) << " " << g9(p[1]) << " " << g9(p[2]) << "\n";
    return s.str();
}

}  // namespace dl::script
