// Scene data built through the registry: fields, records, lists, references, events, includes
// and the errors a bad file gives.
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "engine/scene/SceneFile.h"
#include "platform/Event.h"
#include "platform/UI.h"
#include "support/EngineFixture.h"

namespace dl {
namespace {

enum class Mood { Calm, Angry };
// The names listed here are the strings that scene data uses, so "mood": "Angry" in the first test
// reads as Mood::Angry.
DL_ENUM(Mood, Calm, Angry)

struct Waypoint {
    // A record has no id or owner of its own: it is written inline as a JSON object inside a
    // component's field.
    DL_RECORD(Waypoint)
public:
    Vec3 position;
    // Scene data may leave this out, as the second waypoint of the first test does, and the record
    // still loads.
    float wait = 0;
};
// A key in the JSON must match one of these strings. Any other key fails the load with "Waypoint
// has no field" and the key.
DL_DESCRIBE_RECORD(Waypoint) { d.field("position", &Waypoint::position).field("wait", &Waypoint::wait); }

// A component with fields of many kinds (number, text, enum, colour, records, plain floats,
// references, an event), so that one scene text can exercise the reader on all of them. The tests
// load a scene, fetch the Probe from an object by id and compare its fields.
class Probe : public Component {
    DL_COMPONENT(Probe)
public:
    int32_t count = 0;
    std::string label;
    Mood mood = Mood::Calm;
    Color tint;
    std::vector<Waypoint> route;
    std::vector<float> samples;
    std::vector<Ref<GameObject>> targets;
    Ref<Text> caption;
    // Can be filled by a component's own id, as with "pb" in the first test, or by the id of an
    // object that carries a Probe, as with "label" in the included rider.
    Ref<Probe> other;
    SceneEvent onPoke;
    // Reached from scene data through onPoke. The "args" list supplies the parameters, so [5] adds
    // 5 to count.
    void Bump(int by) { count += by; }
    void Rename(std::string s) { label = std::move(s); }
};
// Ties the JSON keys to the members. A field missing here could not be set from a scene, even
// though the C++ member exists. The op names are called with the type in front, as in
// "Probe.Bump".
DL_DESCRIBE(Probe, Component) {
    d.field("count", &Probe::count).field("label", &Probe::label).field("mood", &Probe::mood);
    d.field("tint", &Probe::tint).field("route", &Probe::route).field("samples", &Probe::samples).field("targets", &Probe::targets);
    d.field("caption", &Probe::caption).field("other", &Probe::other).field("onPoke", &Probe::onPoke);
    d.op("Bump", &Probe::Bump).op("Rename", &Probe::Rename);
}

class SceneFileTest : public test::EngineTest {
protected:
    // Loads one scene text into the test's world and tells whether it was accepted. The scope
    // object lives until loadText has returned, so the whole load happens inside a single build
    // scope. Relative names of included and packed files are looked up in `dir`.
    bool build(const std::string& json, const std::filesystem::path& dir = ".") {
        World::BuildScope scope(engine.world());
        return SceneFile::loadText(json, dir);
    }
};

TEST_F(SceneFileTest, BuildsObjectsFieldsRecordsListsAndReferences) {
    // Object "a" refers to "b" and "pb" before either has appeared in the text, so references can
    // only be settled once the later objects exist. Its targets list also mixes an ordinary object
    // with a template.
    ASSERT_TRUE(build(R"({
      "templates": [{"id": "tmpl", "name": "Bike", "components": [{"type": "Probe", "fields": {"label": "template"}}]}],
      "objects": [
        {"id": "a", "name": "A", "tag": "Player", "position": [1, 2, 3], "euler": [0, 90, 0],
         "components": [{"type": "Probe", "id": "pa", "fields": {
            "count": 4, "label": "hello", "mood": "Angry", "tint": [1, 0.5, 0, 1],
            "route": [{"position": [0, 0, 1], "wait": 0.5}, {"position": [0, 0, 2]}],
            "targets": [{"ref": "b"}, {"ref": "tmpl"}],
            "caption": {"ref": "b"}, "other": {"ref": "pb"},
            "onPoke": [{"target": "b", "call": "Probe.Bump", "args": [5]},
                       {"target": "b", "call": "Probe.Rename", "args": ["poked"]}]}}]},
        {"id": "b", "name": "B", "active": true, "rect": {"pos": [10, 20], "size": [200, 50]},
         "components": [{"type": "Text", "fields": {"text": "Level: 01"}}, {"type": "Probe", "id": "pb"}],
         "children": [{"name": "child", "active": false}]}
      ]})"));
    GameObject* a = SceneFile::lastLoaded("a");
    GameObject* b = SceneFile::lastLoaded("b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->tag, "Player");
    EXPECT_EQ(a->position(), (Vec3{1, 2, 3}));
    // Compared with a tolerance because the angle is read back from a rotation and need not return
    // exactly 90.
    EXPECT_NEAR(a->eulerAngles().y, 90, 1e-3);
    auto* p = a->getComponent<Probe>();
    EXPECT_EQ(p->count, 4);
    EXPECT_EQ(p->mood, Mood::Angry);
    EXPECT_EQ(p->tint, (Color{1, 0.5f, 0, 1}));
    ASSERT_EQ(p->route.size(), 2u);
    EXPECT_FLOAT_EQ(p->route[0].wait, 0.5f);
    EXPECT_EQ(p->route[1].position, (Vec3{0, 0, 2}));
    ASSERT_EQ(p->targets.size(), 2u);
    EXPECT_EQ(p->targets[0].get(), b);
    // The reference leads to the template itself, not to an object made from it.
    EXPECT_TRUE(p->targets[1]->isTemplate());
    EXPECT_EQ(p->caption->text, "Level: 01");  // an object's first component of the field's type
    EXPECT_EQ(p->other.get(), b->getComponent<Probe>());
    EXPECT_TRUE(b->hasRect);
    EXPECT_EQ(b->rect.sizeDelta, (Vec2{200, 50}));
    // This child has no id, so it can only be reached through its parent.
    EXPECT_FALSE(b->child(0)->activeSelf());

    // One invoke runs both listed calls on b's Probe: count starts at 0 and Bump adds 5, then
    // Rename sets the label.
    p->onPoke.invoke();
    EXPECT_EQ(b->getComponent<Probe>()->count, 5);
    EXPECT_EQ(b->getComponent<Probe>()->label, "poked");
}

TEST_F(SceneFileTest, IncludedFilesKeepTheirIdsToThemselves) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // directory.
    auto dir = std::filesystem::temp_directory_path() / ("dl-scene-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before build reads it.
    std::ofstream(dir / "rider.json") << R"({"name": "Rider", "id": "root",
        "components": [{"type": "Probe", "fields": {"other": {"ref": "label"}}}],
        "children": [{"name": "Label", "id": "label", "components": [{"type": "Probe", "fields": {"label": "inner"}}]}]})";
    // The including entry overrides the top of the included file: "r1" and "r2" stand in for its
    // "root" id, and the second copy also replaces the name "Rider".
    ASSERT_TRUE(build(R"({"objects": [
        {"include": "rider.json", "id": "r1", "position": [5, 0, 0]},
        {"include": "rider.json", "id": "r2", "name": "Second"}]})", dir));
    GameObject* r1 = SceneFile::lastLoaded("r1");
    GameObject* r2 = SceneFile::lastLoaded("r2");
    ASSERT_TRUE(r1 && r2 && r1 != r2);
    EXPECT_EQ(r2->name, "Second");
    EXPECT_EQ(r1->position().x, 5);
    // Each copy's reference points at its own label.
    EXPECT_EQ(&r1->getComponent<Probe>()->other->gameObject(), r1->child(0));
    // If ids were shared between includes, "label" would be ambiguous here, and both copies could
    // end up pointing at the same child.
    EXPECT_EQ(&r2->getComponent<Probe>()->other->gameObject(), r2->child(0));
    std::filesystem::remove_all(dir);
}

TEST_F(SceneFileTest, ALaterFileOfTheSameSceneSeesTheIdsOfAnEarlierOne) {
    // Ids gather from one load to the next until this is called. The two loads that follow count
    // as one scene, which lets "user" find "loader" although they come from separate texts.
    SceneFile::beginScene();
    ASSERT_TRUE(build(R"({"objects": [{"id": "loader", "components": [{"type": "Text", "fields": {"text": "bar"}}]}]})"));
    ASSERT_TRUE(build(R"({"objects": [{"id": "user", "components": [{"type": "Probe", "fields": {"caption": {"ref": "loader"}}}]}]})"));
    EXPECT_EQ(SceneFile::lastLoaded("user")->getComponent<Probe>()->caption->text, "bar");
    SceneFile::beginScene();  // the next scene starts afresh
    // The same reference that worked above now fails, because the id "loader" has been forgotten.
    EXPECT_FALSE(build(R"({"objects": [{"components": [{"type": "Probe", "fields": {"caption": {"ref": "loader"}}}]}]})"));
}

TEST_F(SceneFileTest, BadFilesAreReportedAndNeverCrash) {
    // Each text breaks one stage of loading: parsing, the top-level shape, type and field lookup,
    // value conversion, references, events, includes or packed numbers. Of the packed ones, "AADA"
    // is valid base64, but four characters carry three bytes, one short of a float.
    const char* bad[] = {
        "not json at all",
        "[1, 2, 3]",
        R"({"objects": [{"components": [{"type": "NoSuchType"}]}]})",
        R"({"objects": [{"components": [{"type": "Probe", "fields": {"nope": 1}}]}]})",
        R"({"objects": [{"components": [{"type": "Probe", "fields": {"count": "seven"}}]}]})",
        R"({"objects": [{"components": [{"type": "Probe", "fields": {"other": {"ref": "ghost"}}}]}]})",
        R"({"objects": [{"components": [{"type": "Probe", "fields": {"onPoke": [{"target": "x", "call": "Probe.Nope"}]}}]}], "x": 1})",
        R"({"objects": [{"include": "missing-file.json"}]})",
        R"({"objects": [{"position": [1, 2]}]})",
        // Packed numbers: not base64, not whole floats, not finite, not a list of numbers.
        R"({"objects": [{"components": [{"type": "Probe", "fields": {"samples": {"f32": "no base64!"}}}]}]})",
        R"({"objects": [{"components": [{"type": "Probe", "fields": {"samples": {"f32": "AADA"}}}]}]})",
        R"({"objects": [{"components": [{"type": "Probe", "fields": {"samples": {"f32": "AADAfw=="}}}]}]})",
        R"({"objects": [{"components": [{"type": "Probe", "fields": {"route": {"f32": "AADAPw=="}}}]}]})",
    };
    for (const char* text : bad) {
        // The log still holds the lines of earlier cases, so the count has to grow to show that
        // this case wrote something itself.
        size_t before = logTexts().size();
        EXPECT_FALSE(build(text)) << text;
        auto lines = logTexts();
        ASSERT_GT(lines.size(), before) << text;
        // rfind with start position 0 can only match at the very beginning, which makes this a
        // test for the prefix.
        EXPECT_EQ(lines.back().rfind("Scene data: ", 0), 0u) << lines.back();
    }
}

TEST_F(SceneFileTest, AReportNamesThePlaceOfTheBadValue) {
    // List positions count from zero, so the "x" in second place is samples[1]. The path ends at
    // the innermost place the reader could name: a wrong "x" inside a position is reported at
    // position, and an unknown key at the record that holds it.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"objects": [{"name": "Box", "components": [{"type": "Probe", "fields": {"samples": [1, "x", 3]}}]}]})",
         "object Box.Probe.samples[1]: bad value"},
        {R"({"objects": [{"name": "Box", "components": [{"type": "Probe", "fields": {"route": [{}, {"position": {"x": "far"}}]}}]}]})",
         "object Box.Probe.route[1].position: bad value"},
        {R"({"objects": [{"name": "Box", "components": [{"type": "Probe", "fields": {"route": [{"nope": 1}]}}]}]})",
         "object Box.Probe.route[0]: Waypoint has no field nope"},
        {R"({"objects": [{"name": "Box", "components": [{"type": "Probe", "fields": {"other": {"ref": "ghost"}}}]}]})",
         "object Box.Probe.other: unknown id ghost"},
    };
    for (const auto& [text, said] : cases) {
        EXPECT_FALSE(build(text)) << text;
        auto lines = logTexts();
        ASSERT_FALSE(lines.empty());
        // Searched for anywhere in the line, since the report starts with the "Scene data: "
        // prefix.
        EXPECT_NE(lines.back().find(said), std::string::npos) << lines.back();
    }
}

TEST_F(SceneFileTest, PackedNumbersReadAsThePlainList) {
    // 1.5, -2 and 0.25 as little-endian 32-bit floats.
    ASSERT_TRUE(build(R"({"objects": [
      {"id": "packed", "components": [{"type": "Probe", "fields": {"samples": {"f32": "AADAPwAAAMAAAIA+"}}}]},
      {"id": "plain", "components": [{"type": "Probe", "fields": {"samples": [1.5, -2, 0.25]}}]},
      {"id": "empty", "components": [{"type": "Probe", "fields": {"samples": {"f32": ""}}}]}]})"));
    // Returns a copy of the list, so the results can be compared without holding on to the
    // components.
    auto samples = [](const char* id) { return SceneFile::lastLoaded(id)->getComponent<Probe>()->samples; };
    EXPECT_EQ(samples("packed"), (std::vector<float>{1.5f, -2.0f, 0.25f}));
    EXPECT_EQ(samples("packed"), samples("plain"));
    EXPECT_TRUE(samples("empty").empty());
}

TEST_F(SceneFileTest, PointsAreNumberedChildrenAfterTheOthers) {
    // (1.5, -2, 0.25) and (7, 0, 1).
    ASSERT_TRUE(build(R"({"objects": [{"id": "path", "name": "Path", "children": [{"name": "Start"}],
      "points": {"name": "WP", "first": 1, "positions": {"f32": "AADAPwAAAMAAAIA+AADgQAAAAAAAAIA/"}}}]})"));
    // Six packed numbers make two points. "Start" keeps index 0, and the points follow it at 1 and
    // 2. Their names count from "first", giving WP1 and WP2.
    GameObject* path = SceneFile::lastLoaded("path");
    ASSERT_EQ(path->childCount(), 3u);
    EXPECT_EQ(path->child(0)->name, "Start");
    EXPECT_EQ(path->child(1)->name, "WP1");
    EXPECT_EQ(path->child(2)->name, "WP2");
    EXPECT_EQ(path->child(1)->localPosition, (Vec3{1.5f, -2.0f, 0.25f}));
    EXPECT_EQ(path->child(2)->localPosition, (Vec3{7.0f, 0.0f, 1.0f}));
    // The first text holds 16 bytes, which is four floats, so one is left over after a whole
    // point. The last holds a single float, which is not a whole point either, yet the message is
    // about finiteness: that check has to come before the division into points.
    const std::pair<const char*, const char*> bad[] = {
        {R"({"name": "WP", "positions": {"f32": "AADAPwAAAMAAAIA+AADgQA=="}})", "not three to a point"},
        {R"({"positions": {"f32": ""}})", "needs {"},
        {R"({"name": "WP", "positions": [1, 2, 3]})", "needs {"},
        {R"({"name": "WP", "first": "one", "positions": {"f32": ""}})", "needs {"},
        {R"({"name": "WP", "positions": {"f32": "AADAfw=="}})", "not a finite number"},
    };
    for (const auto& [points, said] : bad) {
        // The case supplies just the value of "points"; the object around it is the same each
        // time, so each report must name Path.points.
        EXPECT_FALSE(build(std::string(R"({"objects": [{"name": "Path", "points": )") + points + "}]}")) << points;
        auto lines = logTexts();
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find("object Path.points"), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find(said), std::string::npos) << lines.back();
    }
}

TEST_F(SceneFileTest, PackedNumbersFromAFileBesideTheScene) {
    auto dir = std::filesystem::temp_directory_path() / ("dl-packed-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const float numbers[] = {7.0f, 1.5f, -2.0f, 0.25f};
    // Writes the array as 16 raw bytes with no header. Binary mode keeps the bytes unaltered, and
    // the temporary stream closes the file before it is read.
    std::ofstream(dir / "numbers.f32", std::ios::binary).write(reinterpret_cast<const char*>(numbers), sizeof numbers);
    // Wraps one "f32" value in an otherwise good scene. The object is left unnamed, which is why
    // the reports below call it GameObject.
    auto scene = [](const char* ref) {
        return std::string(R"({"objects": [{"id": "p", "components": [{"type": "Probe", "fields": {"samples": {"f32": )") + ref +
               "}}}]}]}";
    };
    // Two runs of the one file: the file is read once, each run from its own byte.
    ASSERT_TRUE(build(R"({"objects": [
      {"id": "a", "components": [{"type": "Probe", "fields": {"samples": {"f32": {"file": "numbers.f32", "offset": 4, "count": 3}}}}]},
      {"id": "b", "components": [{"type": "Probe", "fields": {"samples": {"f32": {"file": "numbers.f32", "offset": 0, "count": 1}}}}]}]})",
                      dir));
    // The offset counts bytes and the count counts floats: offset 4 skips 7.0, and three floats
    // then reach byte 4 + 12 = 16, exactly the end of the file.
    EXPECT_EQ(SceneFile::lastLoaded("a")->getComponent<Probe>()->samples, (std::vector<float>{1.5f, -2.0f, 0.25f}));
    EXPECT_EQ(SceneFile::lastLoaded("b")->getComponent<Probe>()->samples, (std::vector<float>{7.0f}));
    // Four floats from byte 4 would end at 20, past the 16 bytes there are. An offset of 20 is
    // refused even when nothing is to be read. The huge count is 2 to the power 62; times four
    // bytes it wraps to 0 in 64 bits, so a check that simply multiplied would let it through.
    const std::pair<const char*, const char*> bad[] = {
        {R"({"file": "numbers.f32", "offset": 4, "count": 4})", "run past the end of"},
        {R"({"file": "numbers.f32", "offset": 20, "count": 0})", "run past the end of"},
        {R"({"file": "numbers.f32", "offset": 0, "count": 4611686018427387904})", "run past the end of"},
        {R"({"file": "numbers.f32", "offset": -4, "count": 1})", "needs base64"},
        {R"({"file": "numbers.f32", "count": 1})", "needs base64"},
        {R"({"file": "missing.f32", "offset": 0, "count": 1})", "cannot read"},
        {R"(17)", "needs base64"},
    };
    for (const auto& [ref, said] : bad) {
        EXPECT_FALSE(build(scene(ref), dir)) << ref;
        auto lines = logTexts();
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find("object GameObject.Probe.samples: "), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find(said), std::string::npos) << lines.back();
    }
    std::filesystem::remove_all(dir);
}

TEST_F(SceneFileTest, DeepNestingIsRefused) {
    std::string deep = R"({"objects": [)";
    // Each round opens one more object inside the last one's children, and the second loop closes
    // them all again. The text is well-formed JSON, so the depth is what gets it refused.
    for (int i = 0; i < 100; ++i) deep += R"({"children": [)";
    deep += "{}";
    for (int i = 0; i < 100; ++i) deep += "]}";
    deep += "]}";
    EXPECT_FALSE(build(deep));
}

}  // namespace
}  // namespace dl
