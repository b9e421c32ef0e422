// The component lifecycle order, deferred destruction, weak references and template copies.
#include <gtest/gtest.h>

#include "platform/GameObject.h"
#include "support/EngineFixture.h"

namespace dl {
namespace {

// Null except while a LifecycleTest exists, and the components below log nothing while it is null.
std::vector<std::string>* g_calls = nullptr;

// Appends "id.step" to the shared log for each lifecycle call, so a test can compare the exact
// order across several objects.
class Recorder : public Component {
    DL_COMPONENT(Recorder)
public:
    std::string id = "r";
    Ref<GameObject> link;
    Ref<Recorder> peer;
    void note(const char* what) { if (g_calls) g_calls->push_back(id + "." + what); }
    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void start() override { note("start"); }
    void update() override { if (logUpdates) note("update"); }
    void lateUpdate() override { if (logUpdates) note("late"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }
    // Off by default, so that tests running whole frames see only the one-time steps unless they
    // ask for more.
    bool logUpdates = false;
};

// The template test needs all three: its copies must carry the id and have both references
// remapped.
DL_DESCRIBE(Recorder, Component) {
    d.field("id", &Recorder::id).field("link", &Recorder::link).field("peer", &Recorder::peer);
}

// A step declared by a base below Component counts for the classes built on it; a private one too.
class LateOnly : public Component {
    DL_COMPONENT(LateOnly)
    void lateUpdate() override { if (g_calls) g_calls->push_back("late-only.late"); }
};
DL_DESCRIBE(LateOnly, Component) {}

// Overrides nothing itself, so whatever steps it has must be found through Recorder.
class BuiltOnRecorder : public Recorder {
    DL_COMPONENT(BuiltOnRecorder)
};
DL_DESCRIBE(BuiltOnRecorder, Recorder) {}

class NoSteps : public Component {
    DL_COMPONENT(NoSteps)
};
DL_DESCRIBE(NoSteps, Component) {}

// The steps value is a bit mask with one bit for each per-frame pass. Recorder also overrides
// awake, start and others, yet only its update and lateUpdate count.
TEST(ComponentStepsTest, AClassIsVisitedInThePassesItDeclaresAStepFor) {
    EXPECT_EQ(Recorder::staticType().steps, TypeDesc::kUpdate | TypeDesc::kLateUpdate);
    EXPECT_EQ(BuiltOnRecorder::staticType().steps, TypeDesc::kUpdate | TypeDesc::kLateUpdate);
    EXPECT_EQ(LateOnly::staticType().steps, TypeDesc::kLateUpdate);
    EXPECT_EQ(NoSteps::staticType().steps, 0);
}

class LifecycleTest : public test::EngineTest {
protected:
    LifecycleTest() { g_calls = &calls; }
    // Cleared here because the calls vector is destroyed before the base fixture with its engine;
    // a component ending during that teardown would otherwise write to a dead vector.
    ~LifecycleTest() override { g_calls = nullptr; }
    // The scope closes on return, so outside a scene load an active object's awake and enable are
    // already logged when the caller gets the pointer.
    Recorder* rec(GameObject* g, const std::string& id) {
        World::BuildScope scope(engine.world());  // so the id is set before awake
        auto* r = g->addComponent<Recorder>();
        r->id = id;
        return r;
    }
    // Empties the log as it reads it, so each expectation covers just the calls since the previous
    // take.
    std::vector<std::string> take() { auto c = calls; calls.clear(); return c; }
    std::vector<std::string> calls;
};

using V = std::vector<std::string>;

TEST_F(LifecycleTest, SceneLoadWakesEveryObjectBeforeEnablingAndStartsNextFrame) {
    engine.scenes().add("S", [this] {
        GameObject* parent = createObject("parent");
        rec(parent, "p");
        GameObject* child = createObject("child", parent);
        rec(child, "c");
        GameObject* off = createObject("off");
        rec(off, "off");
        // Set after the recorder was added, yet "off.awake" must not appear: the load wakes
        // objects only once this whole function has run.
        off->setActive(false);
        auto* disabled = rec(createObject("d"), "d");
        disabled->setEnabled(false);
    });
    engine.scenes().loadNow("S");
    // awake for every active object (a disabled component too), then onEnable, parents first.
    EXPECT_EQ(take(), (V{"p.awake", "c.awake", "d.awake", "p.enable", "c.enable"}));
    // The disabled "d" was woken by the load but gets no start, as that waits for the component to
    // be enabled.
    frames(1);
    EXPECT_EQ(take(), (V{"p.start", "c.start"}));
    frames(1);
    EXPECT_TRUE(take().empty());
}

TEST_F(LifecycleTest, UpdateOrderAndDisableEnableCycle) {
    GameObject* g = createObject("g");
    Recorder* r = rec(g, "a");
    EXPECT_EQ(take(), (V{"a.awake", "a.enable"}));
    r->logUpdates = true;
    frames(1);
    EXPECT_EQ(take(), (V{"a.start", "a.update", "a.late"}));
    // onDisable comes from this call, and the frame after it adds neither update nor late.
    r->setEnabled(false);
    frames(1);
    EXPECT_EQ(take(), (V{"a.disable"}));
    r->setEnabled(true);
    frames(1);
    // start runs only once in a component's life.
    EXPECT_EQ(take(), (V{"a.enable", "a.update", "a.late"}));
    // Components whose steps come from a base or are their own private ones are stepped too, in
    // start order within each pass.
    g->addComponent<LateOnly>();
    // Added without a build scope, so it wakes under the default id "r"; the take below drops
    // those entries before the frame is compared.
    auto* b = g->addComponent<BuiltOnRecorder>();
    b->id = "b";
    b->logUpdates = true;
    take();
    frames(1);
    // b starts before a updates: pending starts come ahead of the update pass, which in turn
    // finishes before the late pass begins.
    EXPECT_EQ(take(), (V{"b.start", "a.update", "b.update", "a.late", "late-only.late", "b.late"}));
}

TEST_F(LifecycleTest, ActivatingASubtreeWakesOnlyWhatBecameActive) {
    GameObject* root = createObject("root");
    root->setActive(false);
    rec(root, "root");
    GameObject* a = createObject("a", root);
    rec(a, "a");
    GameObject* b = createObject("b", root);
    b->setActive(false);
    rec(b, "b");
    // Nothing has woken: a and b sit under an inactive root, whatever their own flags say.
    EXPECT_TRUE(take().empty());
    root->setActive(true);
    // Both objects wake before either is enabled. b stays out because its own flag is still off.
    EXPECT_EQ(take(), (V{"root.awake", "a.awake", "root.enable", "a.enable"}));
    root->setActive(false);
    EXPECT_EQ(take(), (V{"root.disable", "a.disable"}));
    // The second activation gives enable alone, since awake has already run once for these
    // components.
    root->setActive(true);
    EXPECT_EQ(take(), (V{"root.enable", "a.enable"}));
    // This is b's first time active with its parents active too, so its awake comes only now.
    b->setActive(true);
    EXPECT_EQ(take(), (V{"b.awake", "b.enable"}));
}

TEST_F(LifecycleTest, DestructionIsDeferredToTheEndOfTheFrame) {
    GameObject* g = createObject("g");
    Recorder* r = rec(g, "a");
    rec(createObject("kid", g), "k");
    // Lets both recorders start first, so that "start" does not mix with the calls the destruction
    // causes.
    frames(1);
    take();
    Ref<GameObject> ref(g);
    Ref<Recorder> rref(r);
    destroy(g);
    EXPECT_TRUE(ref);  // still there until the frame ends
    EXPECT_TRUE(take().empty());
    frames(1);
    // Every disable comes before the first destroy, parent before child in both rounds, and both
    // references read as null afterwards.
    EXPECT_EQ(take(), (V{"a.disable", "k.disable", "a.destroy", "k.destroy"}));
    EXPECT_FALSE(ref);
    EXPECT_FALSE(rref);
    EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(LifecycleTest, RemovingAComponentLeavesTheObject) {
    GameObject* g = createObject("g");
    Recorder* a = rec(g, "a");
    rec(g, "b");
    take();
    destroy(a);
    frames(1);
    // Removal waits for the end of the frame, so a still starts in it.
    EXPECT_EQ(take(), (V{"a.start", "b.start", "a.disable", "a.destroy"}));
    ASSERT_EQ(g->components().size(), 1u);
    EXPECT_EQ(g->getComponent<Recorder>()->id, "b");
}

TEST_F(LifecycleTest, CopiesOfTemplatesRemapInsideReferencesAndKeepOutsideOnes) {
    GameObject* outside = createObject("outside");
    GameObject* tmpl = createTemplate("bike");
    GameObject* label = createObject("label", tmpl);
    Recorder* r = rec(tmpl, "t");
    Recorder* lr = rec(label, "l");
    // Three kinds of reference are set up: to an object inside the template, to a component inside
    // it, and from inside to an object outside.
    r->link = label;
    r->peer = lr;
    lr->link = outside;
    EXPECT_TRUE(take().empty());  // templates never run
    EXPECT_FALSE(tmpl->activeInHierarchy());

    GameObject* copy = instantiate(*tmpl, Vec3{1, 2, 3}, Quat::identity());
    EXPECT_EQ(take(), (V{"t.awake", "l.awake", "t.enable", "l.enable"}));
    auto* cr = copy->getComponent<Recorder>();
    auto* clabel = copy->findChild("label");
    ASSERT_NE(clabel, nullptr);
    // Pointers are compared, not names: a link still aimed at the template's own label would have
    // the same name but fail here.
    EXPECT_EQ(cr->link.get(), clabel);
    EXPECT_EQ(cr->peer.get(), clabel->getComponent<Recorder>());
    EXPECT_EQ(clabel->getComponent<Recorder>()->link.get(), outside);
    EXPECT_EQ(copy->position(), (Vec3{1, 2, 3}));

    // A change to the template shows in later copies only.
    lr->id = "renamed";
    GameObject* second = instantiate(*tmpl);
    EXPECT_EQ(second->findChild("label")->getComponent<Recorder>()->id, "renamed");
    EXPECT_EQ(clabel->getComponent<Recorder>()->id, "l");
}

TEST_F(LifecycleTest, ObjectsThatSurviveLoadsStayAndTheRestGo) {
    // Filled in when loadNow runs the scene function, so it is null until then.
    GameObject* keep = nullptr;
    engine.scenes().add("A", [&] {
        keep = createObject("keeper");
        rec(keep, "keep");
        dontDestroyOnLoad(keep);
        rec(createObject("local"), "local");
    });
    engine.scenes().add("B", [&] { rec(createObject("b"), "b"); });
    engine.scenes().loadNow("A");
    frames(1);
    take();
    Ref<GameObject> k(keep);
    // Only requests the change: A stays the active scene until the next frame, unlike loadNow,
    // which switches at once.
    SceneManager::loadScene("B");
    EXPECT_EQ(SceneManager::activeSceneName(), "A");
    frames(1);
    EXPECT_EQ(SceneManager::activeSceneName(), "B");
    EXPECT_TRUE(k);
    // Searched for single entries because the order between the old scene's end and the new one's
    // start is not what is tested.
    auto c = take();
    EXPECT_NE(std::find(c.begin(), c.end(), "local.destroy"), c.end());
    EXPECT_EQ(std::find(c.begin(), c.end(), "keep.destroy"), c.end());
    EXPECT_NE(std::find(c.begin(), c.end(), "b.awake"), c.end());
}

TEST_F(LifecycleTest, FindersFollowHierarchyOrderAndActiveFlags) {
    GameObject* a = createObject("a");
    a->tag = "Player";
    a->setActive(false);
    GameObject* b = createObject("b");
    GameObject* c = createObject("c", b);
    c->tag = "Player";
    // a comes first and has the tag too, but is skipped for being inactive.
    EXPECT_EQ(findWithTag("Player"), c);
    rec(a, "ra");
    Recorder* rc = rec(c, "rc");
    EXPECT_EQ(findObjectOfType<Recorder>(), rc);
    // With true, inactive objects count as well, so a wins by coming first in the hierarchy.
    EXPECT_EQ(findObjectOfType<Recorder>(true), a->getComponent<Recorder>());
}

}  // namespace
}  // namespace dl
