// A fresh engine per test, quiet on standard error, with helpers to step it and read its log.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/scene/Scenes.h"
#include "engine/core/World.h"

namespace dl::test {

class EngineTest : public ::testing::Test {
protected:
    EngineTest() { engine.log().echoToStderr = false; }
    void frames(int n) { engine.runFrames(n, 1.0 / 60.0); }
    // Runs the frames that cover `s` seconds of unscaled time.
    void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
    std::vector<std::string> logTexts() {
        std::vector<std::string> out;
        Log::Entry e;
        for (uint64_t i = engine.log().firstKept(); i < engine.log().size(); ++i)
            if (engine.log().get(i, e)) out.push_back(e.text);
        return out;
    }
    bool logged(const std::string& text) {
        for (auto& t : logTexts())
            if (t == text) return true;
        return false;
    }
    Engine engine;
};

}  // namespace dl::test
