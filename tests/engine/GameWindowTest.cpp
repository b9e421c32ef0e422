// The window's loop on SDL's offscreen driver, fed events as SDL would deliver them: minimising
// and restoring raise the app pause and resume, losing focus raises nothing, a key tapped between
// two frames is still seen going down, a click lands on the button under it, and the screenshot
// is the frame's picture.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/window/GameWindow.h"
#include "platform/BikeKit.h"
#include "platform/Controls.h"
#include "platform/Display.h"
#include "platform/Input.h"
#include "platform/UI.h"

namespace dl {
namespace {

// Stands in the scene and records what reaches a component: the pause notifications in order, and
// the updates in which C went down or was held.
class WindowProbe : public Component {
    DL_COMPONENT(WindowProbe)
public:
    std::vector<bool> pauses;
    int cDowns = 0, cHeldFrames = 0;
    void update() override {
        // getKeyDown is true only in the frame the key goes down, getKey in every frame it is
        // held. A tap must therefore count one in both.
        if (Input::getKeyDown(Key::C)) ++cDowns;
        if (Input::getKey(Key::C)) ++cHeldFrames;
    }
    void onApplicationPause(bool p) override { pauses.push_back(p); }
};

DL_DESCRIBE(WindowProbe, Component) {}

class ResetProbe : public Component {
    DL_COMPONENT(ResetProbe)
public:
    int resets = 0;
    std::vector<double> backs;  // the unscaled time of each trip back to the track
    void Reset() { ++resets; }
    void Back() { backs.push_back(Engine::current().time().unscaledTime); }
};

DL_DESCRIBE(ResetProbe, Component) { d.op("Reset", &ResetProbe::Reset).op("Back", &ResetProbe::Back); }

// SDL copies the event into its queue, so the address of a local is enough.
void push(SDL_Event e) { SDL_PushEvent(&e); }

// The window id comes from the current GL context, so these helpers need an open window and are
// called from beforeFrame, while the loop runs.
SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    return e;
}

// Only the scancode is filled in and the key's sym stays zero, so these tests hold only while the
// loop goes by scancodes.
SDL_Event keyEvent(Uint32 type, SDL_Scancode code) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    return e;
}

// x and y are window coordinates, counted from the top left corner.
SDL_Event mouseEvent(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    e.button.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    return e;
}

// One run of 12 frames carries all the checks. beforeFrame queues events at chosen frames, the
// probe and the button count what arrives, and the results are read after the loop has ended.
TEST(GameWindow, EventsBecomeTheGamesNotificationsKeysAndClicks) {
    // Set before runGameWindow, because SDL picks its drivers when it starts them.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Engine e;
    e.log().echoToStderr = false;
    auto* probe = createObject("Probe")->addComponent<WindowProbe>();
    GameObject* b = createObject("Play");
    b->hasRect = true;
    // The offset counts from the middle of the window with y upwards: 640 - 200 = 440 and 360 -
    // 100 = 260. With its size the button covers x 340 to 540 and y 220 to 300, so a click at (50,
    // 50) misses it.
    b->rect.anchoredPosition = {-200, 100};  // centre at (440, 260) in the window
    b->rect.sizeDelta = {200, 80};
    b->addComponent<Image>()->color = {1, 0, 0, 1};
    int clicks = 0;
    b->addComponent<Button>()->onClick.addListener([&] { ++clicks; });

    auto shot = std::filesystem::temp_directory_path() / "dustline-window-test.png";
    // A picture left by an earlier run would let the checks below pass without a new one being
    // written.
    std::filesystem::remove(shot);
    GameWindowOptions o;
    o.window.width = 1280;
    o.window.height = 720;
    o.frames = 12;
    o.fixedStep = 1.0 / 60;
    o.screenshot = shot;
    o.audio = false;
    o.beforeFrame = [](int frame) {
        switch (frame) {
            case 2: push(windowEvent(SDL_WINDOWEVENT_MINIMIZED)); break;
            case 3: push(windowEvent(SDL_WINDOWEVENT_MINIMIZED)); break;  // already left: nothing new
            case 4: push(windowEvent(SDL_WINDOWEVENT_RESTORED)); break;
            case 5: push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)); break;
            case 6:
                // Both events are queued before the same frame, so the key is up again by the time
                // they have been read. The press must still last one whole frame or the game would
                // miss it.
                push(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_C));
                push(keyEvent(SDL_KEYUP, SDL_SCANCODE_C));
                break;
            case 9:
                push(mouseEvent(SDL_MOUSEBUTTONDOWN, 440, 260));
                push(mouseEvent(SDL_MOUSEBUTTONUP, 440, 260));
                push(mouseEvent(SDL_MOUSEBUTTONDOWN, 50, 50));  // nothing there
                push(mouseEvent(SDL_MOUSEBUTTONUP, 50, 50));
                break;
            default: break;
        }
    };
    std::string message;
    int status = runGameWindow(e, o, &message);
    // A machine that cannot give an OpenGL context skips the test; a failure with another message
    // still fails it. The choice rests on the word OpenGL in the message.
    if (status != 0 && message.find("OpenGL") != std::string::npos) GTEST_SKIP() << message;
    ASSERT_EQ(status, 0) << message;

    // One true and one false: the second minimise and the lost focus add nothing.
    EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(probe->cDowns, 1);
    EXPECT_EQ(probe->cHeldFrames, 1);  // down for one frame, up on the next
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(e.time().frameCount, 12);

    // The picture is 1280×720 and shows the red button where it was laid out.
    int w = 0, h = 0, n = 0;
    // The 3 asks for red, green and blue whatever the file holds, which the index below relies on.
    unsigned char* px = stbi_load(shot.string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    // Rows run from the top, three bytes to a pixel. For (440, 260) the red byte is at (260 * 1280
    // + 440) * 3 = 999720 and green is the next one.
    auto at = [&](int x, int y, int c) { return static_cast<int>(px[(static_cast<size_t>(y) * w + x) * 3 + c]); };
    EXPECT_GT(at(440, 260, 0), 200);
    EXPECT_LT(at(440, 260, 1), 60);
    EXPECT_LT(at(50, 50, 0) - at(50, 50, 2), 100);  // the default sky there, not the button
    stbi_image_free(px);
    std::filesystem::remove(shot);
}

// Keys are pressed and released at frames 1, 3 and 5, and the bike's inputs are read at the start
// of the callback one frame later.
TEST(GameWindow, TheKeysRideThePlayersBike) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Engine e;
    e.log().echoToStderr = false;
    GameObject* rider = createObject("Rider");
    // The tag is on the parent and the controller on its child, so the keys have to find a bike
    // below the tagged object.
    rider->tag = "Player";
    auto* bike = createObject("Body", rider)->addComponent<MotorbikeController>();
    auto* probe = createObject("Race")->addComponent<ResetProbe>();
    struct Seen {
        float throttle, steer;
        bool brake, boost;
    };
    std::vector<Seen> seen;
    GameWindowOptions o;
    o.frames = 8;
    o.fixedStep = 1.0 / 60;
    o.audio = false;
    o.resetOperation = "ResetProbe.Reset";
    o.beforeFrame = [&](int frame) {
        // What the bike was given before this frame, from the events of the frame before.
        seen.push_back({bike->throttle, bike->steer, bike->brake, bike->boost});
        switch (frame) {
            case 1:
                push(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_W));
                push(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_LEFT));
                break;
            case 3:
                // Left is not released here, so steering is still held while W gives way to S.
                push(keyEvent(SDL_KEYUP, SDL_SCANCODE_W));
                push(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_S));
                push(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
                push(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT));
                break;
            case 5:
                push(keyEvent(SDL_KEYUP, SDL_SCANCODE_S));
                push(keyEvent(SDL_KEYUP, SDL_SCANCODE_LEFT));
                push(keyEvent(SDL_KEYUP, SDL_SCANCODE_SPACE));
                push(keyEvent(SDL_KEYUP, SDL_SCANCODE_LSHIFT));
                // Down and up together again: a tap within one frame must run the reset, and run
                // it once.
                push(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_R));
                push(keyEvent(SDL_KEYUP, SDL_SCANCODE_R));
                break;
            default: break;
        }
    };
    std::string message;
    int status = runGameWindow(e, o, &message);
    if (status != 0 && message.find("OpenGL") != std::string::npos) GTEST_SKIP() << message;
    ASSERT_EQ(status, 0) << message;
    // Guards the fixed indexes below: the callback adds one entry for each of the 8 frames.
    ASSERT_EQ(seen.size(), 8u);
    // Events pushed before frame n are taken at the start of frame n + 1.
    EXPECT_FLOAT_EQ(seen[2].throttle, 1);
    EXPECT_FLOAT_EQ(seen[2].steer, -1);
    EXPECT_FALSE(seen[2].brake);
    EXPECT_FLOAT_EQ(seen[4].throttle, -1);
    EXPECT_TRUE(seen[4].brake);
    EXPECT_TRUE(seen[4].boost);
    EXPECT_FLOAT_EQ(seen[6].throttle, 0);
    EXPECT_FLOAT_EQ(seen[6].steer, 0);
    EXPECT_FALSE(seen[6].brake || seen[6].boost);
    EXPECT_EQ(probe->resets, 1);
}

SDL_Event padButton(Uint32 type, SDL_GameControllerButton b) {
    SDL_Event e{};
    e.type = type;
    e.cbutton.button = static_cast<Uint8>(b);
    e.cbutton.state = type == SDL_CONTROLLERBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

// Reset held on for a second takes the bike back to the track, once a hold; so do the back-to-
// the-track key and the gamepad's left shoulder at once, and Y held as R is.
TEST(GameWindow, ResetHeldASecondTheBackKeyAndTheLeftShoulderTakeTheBikeBackToTheTrack) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Engine e;
    e.log().echoToStderr = false;
    createObject("Rider")->tag = "Player";
    auto* probe = createObject("Race")->addComponent<ResetProbe>();
    GameWindowOptions o;
    o.frames = 400;
    o.fixedStep = 1.0 / 60;
    o.audio = false;
    o.resetOperation = "ResetProbe.Reset";
    o.backToTrackOperation = "ResetProbe.Back";
    std::vector<double> pressedAt;
    auto at = [&] { pressedAt.push_back(e.time().unscaledTime); };
    o.beforeFrame = [&](int frame) {
        switch (frame) {
            case 10: at(), push(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_R)); break;  // held 1.5 s
            case 100: push(keyEvent(SDL_KEYUP, SDL_SCANCODE_R)); break;
            case 120: push(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_R)); break;  // let go after 0.9 s
            case 174: push(keyEvent(SDL_KEYUP, SDL_SCANCODE_R)); break;
            case 200: at(), push(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_T)); break;
            case 201: push(keyEvent(SDL_KEYUP, SDL_SCANCODE_T)); break;
            case 250: at(), push(padButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_LEFTSHOULDER)); break;
            case 251: push(padButton(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_LEFTSHOULDER)); break;
            case 300: at(), push(padButton(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_Y)); break;
            case 380: push(padButton(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_Y)); break;
            default: break;
        }
    };
    std::string message;
    int status = runGameWindow(e, o, &message);
    if (status != 0 && message.find("OpenGL") != std::string::npos) GTEST_SKIP() << message;
    ASSERT_EQ(status, 0) << message;
    EXPECT_EQ(probe->resets, 3) << "each press of R or Y still resets at once";
    ASSERT_EQ(probe->backs.size(), 4u);
    ASSERT_EQ(pressedAt.size(), 4u);
    EXPECT_NEAR(probe->backs[0] - pressedAt[0], 1.0, 1.5 / 60) << "R held: after a second";
    EXPECT_NEAR(probe->backs[1] - pressedAt[1], 0, 1.5 / 60) << "T: at once";
    EXPECT_NEAR(probe->backs[2] - pressedAt[2], 0, 1.5 / 60) << "left shoulder: at once";
    EXPECT_NEAR(probe->backs[3] - pressedAt[3], 1.0, 1.5 / 60) << "Y held: after a second";
}

}  // namespace
}  // namespace dl

namespace dl {
namespace {

// Axis values are signed 16 bit: 32767 is a trigger fully pulled, -32767 a stick fully to the
// left. Controller events carry no window id.
SDL_Event padAxis(SDL_GameControllerAxis axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = value;
    return e;
}

// The player's own keys, steering sensitivity and gamepad switch ride the bike from the next frame.
TEST(GameWindow, TheRidersBindingsSensitivityAndGamepadSwitchRideTheBike) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Engine e;
    e.log().echoToStderr = false;
    GameObject* rider = createObject("Rider");
    rider->tag = "Player";
    auto* bike = createObject("Body", rider)->addComponent<MotorbikeController>();
    // The race's pause button, on screen.
    GameObject* pauseButton = createObject("PauseButton");
    pauseButton->hasRect = true;
    pauseButton->rect.sizeDelta = {80, 80};
    int pauses = 0;
    pauseButton->addComponent<Button>()->onClick.addListener([&] { ++pauses; });

    // These controls are shared state, reached through current(), which is how the window sees
    // them without being passed anything.
    RideControls& c = Controls::current();
    c.key(RideAction::Throttle, 0) = Key::T;
    // With the second slot emptied, Up gives no throttle either.
    c.key(RideAction::Throttle, 1) = Key::None;
    c.key(RideAction::Pause, 0) = Key::Q;
    c.steeringSensitivity = 0.5f;
    c.gamepad = false;
    struct Seen {
        float throttle, steer;
    };
    std::vector<Seen> seen;
    GameWindowOptions o;
    o.frames = 8;
    o.fixedStep = 1.0 / 60;
    o.audio = false;
    // The scene has no ResumeButton, so the pause key has to pass over the first name and click
    // the second.
    o.pauseButtons = {"ResumeButton", "PauseButton"};
    o.beforeFrame = [&](int frame) {
        seen.push_back({bike->throttle, bike->steer});
        switch (frame) {
            case 1:
                push(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_W));  // no longer throttle
                push(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_UP));
                // Left keeps its binding and shows the sensitivity: full left is -1, times 0.5
                // gives -0.5.
                push(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_LEFT));
                push(padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767));  // the gamepad is off
                break;
            case 3:
                push(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_T));
                push(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_Q));
                push(keyEvent(SDL_KEYUP, SDL_SCANCODE_Q));
                push(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE));  // no longer pause
                break;
            case 5:
                // Switched on before the stick event is queued, so the loop reads that event with
                // the gamepad already on.
                Controls::current().gamepad = true;
                push(keyEvent(SDL_KEYUP, SDL_SCANCODE_T));
                // With the key released, the steering seen at frame 6 can only come from the
                // stick.
                push(keyEvent(SDL_KEYUP, SDL_SCANCODE_LEFT));
                push(padAxis(SDL_CONTROLLER_AXIS_LEFTX, -32767));
                break;
            default: break;
        }
    };
    std::string message;
    int status = runGameWindow(e, o, &message);
    if (status != 0 && message.find("OpenGL") != std::string::npos) GTEST_SKIP() << message;
    ASSERT_EQ(status, 0) << message;
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_FLOAT_EQ(seen[2].throttle, 0) << "W, Up and a gamepad that is off give no throttle";
    EXPECT_FLOAT_EQ(seen[2].steer, -0.5f);
    EXPECT_FLOAT_EQ(seen[4].throttle, 1);
    // One click, from Q; Escape would have made it two.
    EXPECT_EQ(pauses, 1);
    EXPECT_FLOAT_EQ(seen[6].throttle, 0);
    EXPECT_FLOAT_EQ(seen[6].steer, -0.5f) << "the stick steers once the gamepad is on, at the same sensitivity";
}

// The display settings reach the open window: its size and mode change, and the sizes offered
// are the screen's.
TEST(GameWindow, TheDisplaySettingsChangeTheOpenWindow) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Engine e;
    e.log().echoToStderr = false;
    // Set while there is no window yet, so the first callback can tell whether the run took the
    // values over or replaced them.
    Display::services().quality = GraphicsQuality::Low;
    Display::services().vsync = false;
    auto shot = std::filesystem::temp_directory_path() / "dustline-window-size-test.png";
    std::filesystem::remove(shot);
    std::vector<Resolution> modes;
    Resolution during{};
    bool fullscreenSeen = false, carried = false;
    GameWindowOptions o;
    o.frames = 8;
    o.fixedStep = 1.0 / 60;
    o.audio = false;
    o.screenshot = shot;
    o.beforeFrame = [&](int frame) {
        DisplayServices& d = Display::services();
        // Each change is read back two frames after it was asked for, which leaves the loop a
        // whole frame to apply it: set at 1 and read at 3, set at 3 and read at 5.
        if (frame == 1) {
            carried = d.quality == GraphicsQuality::Low && !d.vsync;
            modes = d.resolutions();
            d.setFullscreen(true);
        }
        if (frame == 3) {
            fullscreenSeen = d.fullscreen();
            // Fullscreen is left before the size is set, so that the size goes to an ordinary
            // window.
            d.setFullscreen(false);
            d.setWindowSize({800, 600});
        }
        if (frame == 5) during = d.windowSize();
    };
    std::string message;
    int status = runGameWindow(e, o, &message);
    if (status != 0 && message.find("OpenGL") != std::string::npos) GTEST_SKIP() << message;
    ASSERT_EQ(status, 0) << message;
    EXPECT_TRUE(carried) << "what was set before the window opened carries over";
    // With an empty list the loop below would check nothing and pass.
    ASSERT_FALSE(modes.empty());
    // Widest first. Equal widths may follow each other, as sizes can differ in height alone.
    for (size_t i = 1; i < modes.size(); ++i) EXPECT_GE(modes[i - 1].width, modes[i].width);
    EXPECT_TRUE(fullscreenSeen);
    EXPECT_EQ(during, (Resolution{800, 600}));
    EXPECT_FALSE(Display::services().fullscreen()) << "the last state stays when the window goes";
    EXPECT_EQ(Display::services().windowSize(), (Resolution{800, 600}));
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(shot.string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr);
    // The picture has the size the window ended with, not the one it opened with.
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    stbi_image_free(px);
    std::filesystem::remove(shot);
}

}  // namespace
}  // namespace dl
