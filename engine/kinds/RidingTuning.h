// The riding feel as data: assets/tuning/riding.json holds, per component class, the values its
// described fields start with ({"MotorbikeController": {"steerRiseRate": 5, ...}, "VirtualCamera":
// {...}}). A new controller or camera takes them before scene data sets its own, so a designer
// tunes the feel in one file and a level can still override a figure.
#pragma once
#include <filesystem>
#include <string_view>

namespace dl {

class Component;
struct TypeDesc;

namespace RidingTuning {
// Sets the described fields of `c` (of class `type`) named under that class in the tuning file. The file is read
// once; a missing file, an unknown field or a value of the wrong kind is logged and skipped.
void apply(Component& c, const TypeDesc& type);
// Reads another file from now on (tests); an empty path goes back to the game's own.
void use(const std::filesystem::path& file);
}  // namespace RidingTuning

}  // namespace dl
