// Contacts: `enter` and `exit` move the rider into and out of a trigger volume, and the
// notifications come from the physics engine's own step, as a real contact's would.
#include "ScriptTestScene.h"

#include "engine/scene/Scenes.h"
#include "platform/Debug.h"
#include "platform/Physics.h"

namespace {

// Writes each trigger notification it hears to the debug log.
class ContactRecorder : public dl::Component {
    DL_COMPONENT(ContactRecorder)
public:
    // The object's name goes into the message, so a bike in the volume logs "enter Bike", the
    // exact text the script below looks for.
    void onTriggerEnter(dl::Collider& other) override { dl::Debug::log("enter " + other.gameObject().name); }
    void onTriggerExit(dl::Collider& other) override { dl::Debug::log("exit " + other.gameObject().name); }
    dl::Ref<dl::GameObject> rider;
};

}  // namespace

// Describing the field is what lets a script write ContactRecorder.rider and read on into the
// object it holds.
DL_DESCRIBE(ContactRecorder, dl::Component) { d.field("rider", &ContactRecorder::rider); }

namespace dl::script {
namespace {

// Builds a 2 by 2 by 2 trigger standing on its object's origin: with the centre raised by 1, a
// volume at (10, 0, 0) spans x 9 to 11, y 0 to 2 and z -1 to 1.
GameObject* trigger(const char* name, const char* tag, Vec3 at, bool active) {
    GameObject* g = createObject(name);
    g->tag = tag;
    g->setPosition(at);
    auto* box = g->addComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = {2, 2, 2};
    box->center = {0, 1, 0};
    g->addComponent<ContactRecorder>();
    g->setActive(active);
    return g;
}

void buildContactScene() {
    // Created first, with the same tag but inactive. If `enter` took the first match by tag alone,
    // the bike would land at x 50 instead of 10.
    GameObject* old = trigger("OldFinish", "Finish", {50, 0, 0}, false);
    GameObject* finish = trigger("Finish", "Finish", {10, 0, 0}, true);
    GameObject* bike = createObject("Bike");
    bike->tag = "Player";
    auto* body = bike->addComponent<Rigidbody>();
    // Without gravity the bike rests at the origin, so the script can expect zero velocity after
    // three frames and exact positions later.
    body->useGravity = false;
    bike->addComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    for (GameObject* g : {old, finish}) g->getComponent<ContactRecorder>()->rider = bike;
}

class ScriptContactTest : public ScriptTest {
protected:
    ScriptContactTest() { engine().scenes().add("Contacts", &buildContactScene); }
};

// The bike starts 9 units from the volume, so no contact exists before `enter`. That command moves
// it to the box centre, (10, 0, 0) + (0, 1, 0), and `exit` returns it to the origin.
TEST_F(ScriptContactTest, EnterAndExitArriveThroughThePhysicsStep) {
    // No "enter Bike" may be logged straight after the move, only after frames have run. The last
    // expect-no-log looks beyond the log cursor, so it refuses a second enter, not the one already
    // matched.
    Outcome o = run(R"(
        load Contacts
        frames 3
        expect player.velocity == 0 0 0
        expect ContactRecorder.rider.isKinematic == false
        expect ContactRecorder.rider.enabled == true
        enter player Finish
        expect player.position == 10 1 0
        expect-no-log "enter Bike"
        frames 2
        expect-log "enter Bike"
        expect-no-log "exit Bike"
        exit player Finish
        expect player.position == 0 0 0
        frames 2
        expect-log "exit Bike"
        expect-no-log "enter Bike"
    )");
    EXPECT_EQ(o.status, Outcome::Passed) << o.text();
}

TEST_F(ScriptContactTest, MissingRidersAndVolumesAreReported) {
    using S = Outcome::Status;
    // Runs before any load, so there is no bike yet to carry the Player tag.
    EXPECT_OUTCOME("enter player Finish", S::Failed, "FAIL line 1: no active object is tagged \"Player\"");
    EXPECT_OUTCOME("load Contacts\nenter player water", S::Failed, "FAIL line 2: there is no active trigger volume tagged \"water\"");
    // Neither `enter` above succeeded, so `exit` has nothing to undo. That is a mistake in the
    // script's order, hence ScriptError and not Failed.
    EXPECT_OUTCOME("exit player Finish", S::ScriptError, "ERROR line 1: exit player Finish without an enter player Finish before it");
    EXPECT_OUTCOME("enter ai 0 Finish", S::Failed, "FAIL line 1: there is no AI rider 0 (GameManager.spawnedRiders.count is absent)");
    EXPECT_OUTCOME("enter player checkpoint 2", S::Failed, "FAIL line 1: there is no checkpoint course (TrackCheckpoints) on an active object");
    EXPECT_OUTCOME("enter player chaser", S::Failed, "FAIL line 1: there is no chaser (LionMovement) on an active object");
}

}  // namespace
}  // namespace dl::script
