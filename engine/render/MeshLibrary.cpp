// Builds every named model once, on first use. The shapes are kept simple (a few hundred
// triangles each) so a full race draws comfortably on a software renderer.
#include "engine/render/MeshLibrary.h"

#include <cmath>
#include <map>
#include <memory>

namespace dl::render {

namespace {

constexpr Rgb kTyre{28, 28, 30};
constexpr Rgb kSteel{150, 152, 158};
constexpr Rgb kDarkSteel{70, 72, 78};
// White leaves the material's colour unchanged, but the tint applies only where setColor is also
// given true; the constant alone does not make a part paintable.
constexpr Rgb kPaint{255, 255, 255};  // painted parts: white base, the material colours them
constexpr Rgb kBlack{20, 20, 22};
constexpr Rgb kSkin{214, 170, 130};
constexpr Rgb kBark{96, 66, 40};

ModelPart& addPart(Model& m, PartRole role = PartRole::Body, Vec3 pivot = {}) {
    m.parts.push_back({role, pivot, {}});
    // The reference points into m.parts, so the next addPart may move the part away from it.
    // Finish one part's mesh before adding another.
    return m.parts.back();
}

// A wheel centred on `c` with its axle along X.
void buildWheel(MeshBuilder& b, Vec3 c) {
    b.setColor(kTyre);
    // 0.285 + 0.065 gives an outer radius of 0.35, the wheelRadius set for the bikes and the
    // single wheel. Change them together.
    b.torus(c, {1, 0, 0}, 0.285f, 0.065f, 20, 8);
    b.setColor(kSteel);
    // The rim reaches out to 0.24 while the tyre starts at 0.22, so the two overlap and no gap
    // shows.
    b.torus(c, {1, 0, 0}, 0.225f, 0.015f, 18, 4);
    b.setColor(kDarkSteel);
    b.cylinder(c + Vec3{-0.06f, 0, 0}, c + Vec3{0.06f, 0, 0}, 0.05f, 10);
    b.setColor(kSteel);
    for (int i = 0; i < 6; ++i) {
        float a = static_cast<float>(i) / 6 * 2 * kPi;
        Vec3 d{0, std::cos(a), std::sin(a)};
        // Spokes start inside the hub (0.04 against its radius of 0.05) and end in the middle of
        // the rim, so their ends are hidden and need no caps.
        b.cylinder(c + d * 0.04f, c + d * 0.225f, 0.008f, 4, false);
    }
}

// Built standing on y = 0 with the front towards +Z. The order of the calls matters, as each
// setColor holds for the shapes up to the next one.
void buildBikeFrame(MeshBuilder& b) {
    b.setColor(kPaint, true);
    b.cylinder({0, 0.95f, 0.5f}, {0, 0.52f, -0.18f}, 0.045f, 8);       // main tube
    b.cylinder({0, 0.95f, 0.5f}, {0, 0.42f, 0.22f}, 0.04f, 8);          // down tube
    b.sphere({0, 0.9f, 0.22f}, {0.17f, 0.12f, 0.3f}, 12, 6);            // tank
    b.box({0, 0.86f, -0.58f}, {0.3f, 0.14f, 0.42f});                    // side panels
    b.box({0, 0.78f, 0.86f}, {0.15f, 0.04f, 0.42f});                    // front fender
    b.box({0, 0.86f, -0.98f}, {0.14f, 0.04f, 0.4f});                    // rear fender
    b.setColor({245, 245, 240});
    b.box({0, 1.03f, 0.62f}, {0.28f, 0.22f, 0.03f});                    // number plate
    b.setColor(kBlack);
    b.box({0, 0.93f, -0.3f}, {0.24f, 0.08f, 0.7f});                     // seat
    b.cylinder({-0.38f, 1.1f, 0.5f}, {0.38f, 1.1f, 0.5f}, 0.02f, 6);    // handlebar
    b.setColor(kDarkSteel);
    b.box({0, 0.5f, 0.08f}, {0.26f, 0.3f, 0.36f});                      // engine
    b.setColor(kSteel);
    // Both pairs end at height 0.35 and z ±0.72, the wheel centres used in makeBike; moving one
    // means moving the other.
    for (float x : {-0.09f, 0.09f}) {
        b.cylinder({x, 1.02f, 0.52f}, {x, 0.35f, 0.72f}, 0.03f, 6);     // fork legs
        b.cylinder({x, 0.5f, -0.16f}, {x, 0.35f, -0.72f}, 0.025f, 6);   // swing arm
    }
    b.cylinder({0.15f, 0.52f, 0.1f}, {0.17f, 0.78f, -0.72f}, 0.04f, 8); // exhaust
    b.setColor({255, 240, 180});
    b.sphere({0, 0.98f, 0.66f}, {0.05f, 0.05f, 0.02f}, 8, 4);           // headlight
}

Model makeBike(bool withWheels) {
    Model m;
    // Set for the bare frame too, so it still tells the size of the wheels that fit it.
    m.wheelRadius = 0.35f;
    {
        ModelPart& p = addPart(m);
        MeshBuilder b(p.mesh);
        buildBikeFrame(b);
    }
    if (withWheels) {
        for (auto [role, z] : {std::pair{PartRole::FrontWheel, 0.72f}, std::pair{PartRole::RearWheel, -0.72f}}) {
            // The mesh is built around the pivot in the model's own space, so turning the part
            // about its pivot spins the wheel in place. A height of 0.35, equal to the radius,
            // puts the tyre on y = 0.
            ModelPart& p = addPart(m, role, {0, 0.35f, z});
            MeshBuilder b(p.mesh);
            buildWheel(b, p.pivot);
        }
    }
    return m;
}

Model makeRider() {
    Model m;
    ModelPart& p = addPart(m);
    MeshBuilder b(p.mesh);
    // These points share the bike's standing coordinates: the hands at height 1.1 and z 0.48 meet
    // the handlebar at 1.1 and 0.5. A change to either pose has to be matched in the other.
    Vec3 hip{0, 1.02f, -0.22f}, shoulder{0, 1.5f, 0.05f};
    b.setColor(kPaint, true);
    b.cone(hip, shoulder, 0.17f, 0.2f, 10);                             // jacket
    // s mirrors the limbs across X: -1 builds one side, 1 the other.
    for (float s : {-1.0f, 1.0f}) {
        Vec3 sh{0.2f * s, 1.46f, 0.05f}, elbow{0.28f * s, 1.22f, 0.28f}, hand{0.34f * s, 1.1f, 0.48f};
        b.setColor(kPaint, true);
        b.cylinder(sh, elbow, 0.055f, 6);
        b.cylinder(elbow, hand, 0.05f, 6);
        b.setColor(kBlack);
        b.sphere(hand, {0.05f, 0.05f, 0.05f}, 6, 4);                   // glove
        Vec3 h{0.12f * s, 1.0f, -0.2f}, knee{0.2f * s, 1.0f, 0.2f}, foot{0.22f * s, 0.52f, 0.02f};
        b.setColor({40, 44, 60});
        b.cylinder(h, knee, 0.075f, 6);                                 // trousers
        b.cylinder(knee, foot, 0.065f, 6);
        b.setColor(kBlack);
        b.box(foot + Vec3{0, -0.04f, 0.06f}, {0.11f, 0.12f, 0.26f});    // boot
    }
    b.setColor(kPaint, true);
    b.sphere({0, 1.7f, 0.14f}, {0.15f, 0.15f, 0.16f}, 12, 8);           // helmet
    b.setColor(kBlack);
    b.box({0, 1.68f, 0.28f}, {0.2f, 0.07f, 0.04f});                     // visor
    b.setColor({250, 250, 250});
    b.box({0, 1.6f, 0.3f}, {0.1f, 0.05f, 0.12f});                       // chin guard
    return m;
}

Model makeArch() {
    Model m;
    ModelPart& p = addPart(m);
    MeshBuilder b(p.mesh);
    b.setColor(kPaint, true);
    // Centred at half its height, so the post stands on y = 0.
    b.box({-5, 2.8f, 0}, {0.6f, 5.6f, 0.6f});
    b.box({5, 2.8f, 0}, {0.6f, 5.6f, 0.6f});
    b.setColor({30, 30, 30});
    // 10.6 is the 10 between the post centres plus half a post at each end.
    b.box({0, 5.6f, 0}, {10.6f, 0.8f, 0.5f});
    // The chequered banner is geometry, so it needs no texture.
    const int cols = 16, rows = 2;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            bool white = (r + c) % 2 == 0;
            b.setColor(white ? Rgb{245, 245, 245} : Rgb{15, 15, 15});
            // Each square is 0.625 wide, so column 0 runs from -5 to -4.375. Both edges come from
            // the column number, so neighbours meet exactly.
            float x0 = -5 + 10.0f * c / cols, x1 = -5 + 10.0f * (c + 1) / cols;
            float y0 = 5.25f + 0.35f * r, y1 = y0 + 0.35f;
            // The bar's faces lie at ±0.25; setting the squares 0.01 in front keeps the two
            // surfaces from flickering through each other.
            for (float z : {0.26f, -0.26f})
                b.quad({x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}, {0, 0, z > 0 ? 1.0f : -1.0f});
        }
    return m;
}

Model makeAnimal() {
    Model m;
    const Rgb fur{205, 150, 70}, mane{120, 70, 30};
    {
        ModelPart& p = addPart(m);
        MeshBuilder b(p.mesh);
        b.setColor(fur, true);
        b.sphere({0, 0.82f, -0.05f}, {0.34f, 0.3f, 0.85f}, 14, 8);      // body
        b.sphere({0, 0.9f, 0.55f}, {0.36f, 0.34f, 0.36f}, 12, 8);       // shoulders
    }
    {
        // Mane, muzzle, nose and eyes belong to this part, so they turn with the head about one
        // pivot.
        ModelPart& p = addPart(m, PartRole::Head, {0, 1.0f, 0.8f});
        MeshBuilder b(p.mesh);
        b.setColor(mane);
        b.sphere({0, 1.05f, 0.85f}, {0.36f, 0.36f, 0.26f}, 12, 8);      // mane
        b.setColor(fur, true);
        b.sphere({0, 1.05f, 1.02f}, {0.22f, 0.22f, 0.24f}, 12, 8);      // head
        b.sphere({0, 0.96f, 1.22f}, {0.12f, 0.1f, 0.12f}, 8, 6);        // muzzle
        b.setColor(kBlack);
        b.sphere({0, 1.0f, 1.34f}, {0.04f, 0.03f, 0.02f}, 6, 4);        // nose
        for (float s : {-1.0f, 1.0f}) b.sphere({0.09f * s, 1.12f, 1.2f}, {0.025f, 0.025f, 0.02f}, 6, 4);
    }
    const std::pair<PartRole, Vec3> legs[] = {
        {PartRole::LegFrontLeft, {-0.2f, 0.78f, 0.55f}}, {PartRole::LegFrontRight, {0.2f, 0.78f, 0.55f}},
        {PartRole::LegBackLeft, {-0.2f, 0.78f, -0.6f}}, {PartRole::LegBackRight, {0.2f, 0.78f, -0.6f}}};
    for (auto& [role, hip] : legs) {
        // The hip is both the pivot and the top of the leg, so a turn about it swings the leg from
        // the body.
        ModelPart& p = addPart(m, role, hip);
        MeshBuilder b(p.mesh);
        b.setColor(fur, true);
        b.cone(hip, {hip.x, 0.08f, hip.z}, 0.11f, 0.07f, 8);
        // Centre height and vertical radius are both 0.06, so the paw just touches y = 0.
        b.sphere({hip.x, 0.06f, hip.z + 0.05f}, {0.09f, 0.06f, 0.12f}, 8, 4);  // paw
    }
    {
        ModelPart& p = addPart(m, PartRole::Tail, {0, 0.9f, -0.85f});
        MeshBuilder b(p.mesh);
        b.setColor(fur, true);
        b.cone({0, 0.9f, -0.85f}, {0, 0.55f, -1.55f}, 0.05f, 0.03f, 6);
        b.setColor(mane);
        b.sphere({0, 0.53f, -1.58f}, {0.06f, 0.06f, 0.08f}, 6, 4);
    }
    return m;
}

// Moves a whole model, so its origin lands where the scenes place it.
void offsetModel(Model& m, Vec3 d) {
    for (ModelPart& p : m.parts) {
        // Pivots and vertices move together, or wheels would turn about the wrong point. Bounds
        // are not updated here, so this has to come before put(), which measures them.
        p.pivot += d;
        for (MeshVertex& v : p.mesh.vertices) {
            v.px += d.x;
            v.py += d.y;
            v.pz += d.z;
        }
    }
}

// Takes a plain function pointer, so the lambdas passed in cannot capture anything.
Model single(void (*build)(MeshBuilder&)) {
    Model m;
    ModelPart& p = addPart(m);
    MeshBuilder b(p.mesh);
    build(b);
    return m;
}

std::map<std::string, Model, std::less<>> buildAll() {
    std::map<std::string, Model, std::less<>> all;
    auto put = [&](const char* name, Model m) {
        m.name = name;
        // Bounds are measured here, once the geometry is final. Flags such as water or unlit must
        // also be set before put(), since the model is moved into the map.
        for (auto& p : m.parts) m.bounds.add(p.mesh.bounds());
        // If a name is already present, emplace keeps the first model and drops this one.
        all.emplace(name, std::move(m));
    };
    auto primitive = [&](const char* name, void (*build)(MeshBuilder&)) {
        Model m = single(build);
        m.primitive = true;
        put(name, std::move(m));
    };
    auto cube = [](MeshBuilder& b) { b.setColor(kPaint, true); b.box({}, {1, 1, 1}); };
    // Both names get their own copy of a unit cube centred on the origin, so an object's scale is
    // its size.
    primitive("box", cube);
    primitive("cube", cube);
    auto plane = [](MeshBuilder& b) { b.setColor(kPaint, true); b.plane({}, 1, 1, 1, 1); };
    primitive("plane", plane);
    primitive("quad", plane);
    primitive("cylinder", [](MeshBuilder& b) { b.setColor(kPaint, true); b.cylinder({0, -0.5f, 0}, {0, 0.5f, 0}, 0.5f, 20); });
    primitive("sphere", [](MeshBuilder& b) { b.setColor(kPaint, true); b.sphere({}, {0.5f, 0.5f, 0.5f}, 20, 12); });
    // Unlike the other primitives, the cone has its base at the origin and its tip at y = 1.
    primitive("cone", [](MeshBuilder& b) { b.setColor(kPaint, true); b.cone({}, {0, 1, 0}, 0.5f, 0, 20); });
    primitive("ramp", [](MeshBuilder& b) { b.setColor(kPaint, true); b.ramp({}, {1, 1, 1}); });
    {
        Model w;
        w.wheelRadius = 0.35f;
        ModelPart& p = addPart(w, PartRole::Wheel);
        MeshBuilder b(p.mesh);
        buildWheel(b, {});
        put("wheel", std::move(w));
    }
    // Built standing on the ground, then moved: a bike's origin is its middle, 0.6 up, and a
    // rider's is the seat, 1.0 up and 0.1 behind the bike's middle.
    for (auto [name, wheels] : {std::pair{"bike", true}, std::pair{"bike_frame", false}}) {
        Model b = makeBike(wheels);
        // After the move the ground lies at y = -0.6 and the wheel centres at -0.25.
        offsetModel(b, {0, -0.6f, 0});
        put(name, std::move(b));
    }
    {
        Model r = makeRider();
        // The hip, built at height 1.02 and z -0.22, ends at 0.02 and -0.12, close to the origin.
        offsetModel(r, {0, -1.0f, 0.1f});
        put("rider", std::move(r));
    }
    put("arch", makeArch());
    // The underside reaches from about 0 to 0.18 below the ground, depending on the hash, so the
    // rock looks bedded in. The fixed seed gives the same rock each time.
    put("rock", single([](MeshBuilder& b) { b.setColor({140, 134, 124}, true); b.rock({0, 0.35f, 0}, {0.6f, 0.45f, 0.5f}, 3); }));
    put("tree", single([](MeshBuilder& b) {
        b.setColor(kBark);
        b.cylinder({0, 0, 0}, {0, 1.6f, 0}, 0.16f, 8);
        b.setColor({38, 92, 48}, true);
        // Each cone starts below the tip of the one beneath (2.6 under 3.6, 3.9 under 4.9), so the
        // crown has no gaps.
        b.cone({0, 1.2f, 0}, {0, 3.6f, 0}, 1.5f, 0, 10);
        b.cone({0, 2.6f, 0}, {0, 4.9f, 0}, 1.15f, 0, 10);
        b.cone({0, 3.9f, 0}, {0, 6.0f, 0}, 0.8f, 0, 10);
    }));
    put("tree_round", single([](MeshBuilder& b) {
        b.setColor(kBark);
        b.cone({0, 0, 0}, {0, 2.6f, 0}, 0.22f, 0.14f, 8);
        b.setColor({70, 120, 50}, true);
        // The crown's lowest point is at 2.1, below the trunk's top at 2.6, which hides the join.
        b.sphere({0, 3.4f, 0}, {1.5f, 1.3f, 1.5f}, 12, 8);
        b.sphere({0.8f, 3.0f, 0.3f}, {0.9f, 0.8f, 0.9f}, 10, 6);
        b.sphere({-0.7f, 3.1f, -0.4f}, {0.9f, 0.8f, 0.9f}, 10, 6);
    }));
    put("bush", single([](MeshBuilder& b) {
        b.setColor({64, 110, 46}, true);
        b.sphere({0, 0.35f, 0}, {0.55f, 0.4f, 0.5f}, 10, 6);
        b.sphere({0.35f, 0.3f, 0.2f}, {0.35f, 0.3f, 0.35f}, 8, 5);
    }));
    {
        Model w = single([](MeshBuilder& b) { b.setColor(kPaint, true); b.plane({}, 1, 1, 1, 1); });
        w.water = true;
        put("water", std::move(w));
    }
    // The next two entries have the same shape but are separate models, each with its own name.
    put("animal", makeAnimal());
    put("lion", makeAnimal());
    {
        Model g = single([](MeshBuilder& b) {
            b.setColor({255, 200, 40}, true);
            for (float x : {-6.0f, 6.0f}) b.cylinder({x, 0, 0}, {x, 6, 0}, 0.18f, 10);
            // The bar covers the posts' full width (6.2 against 6.18 on each side) and ends flush
            // with their tops at 6.
            b.box({0, 5.6f, 0}, {12.4f, 0.8f, 0.2f});
            b.setColor({255, 255, 255});
            for (float x : {-6.0f, 6.0f}) b.sphere({x, 6.05f, 0}, {0.3f, 0.3f, 0.3f}, 10, 6);
        });
        g.unlit = true;
        put("gate", std::move(g));
    }
    {
        Model r = single([](MeshBuilder& b) {
            b.setColor({255, 214, 40}, true);
            // With its axis along Z the ring stands upright, its lowest point 0.14 above the
            // ground (2.3 - 2.0 - 0.16).
            b.torus({0, 2.3f, 0}, {0, 0, 1}, 2.0f, 0.16f, 32, 8);
        });
        r.unlit = true;
        put("ring", std::move(r));
    }
    {
        // A lantern on a post for night rides: it glows in its own colours, so it reads in the dark.
        Model l = single([](MeshBuilder& b) {
            b.setColor({46, 44, 42});
            b.cylinder({0, 0, 0}, {0, 2.6f, 0}, 0.07f, 6);
            b.box({0, 2.62f, 0}, {0.42f, 0.06f, 0.42f});
            b.setColor({255, 214, 130});
            // The glowing box runs from 2.65, the top of the plate, to 3.11, just inside the roof
            // that starts at 3.1.
            b.box({0, 2.88f, 0}, {0.32f, 0.46f, 0.32f});
            b.setColor({46, 44, 42});
            b.cone({0, 3.1f, 0}, {0, 3.34f, 0}, 0.3f, 0.02f, 4);
        });
        l.unlit = true;
        put("lantern", std::move(l));
    }
    put("flag", single([](MeshBuilder& b) {
        b.setColor(kSteel);
        b.cylinder({0, 0, 0}, {0, 3, 0}, 0.04f, 6);
        b.setColor(kPaint, true);
        // The cloth runs from the pole's centre to 0.9 along Z. A thin box has a face on either
        // side, where a single plane would have only one.
        b.box({0, 2.6f, 0.45f}, {0.02f, 0.6f, 0.9f});
    }));
    put("traffic_cone", single([](MeshBuilder& b) {
        b.setColor({240, 100, 20}, true);
        b.cone({0, 0.03f, 0}, {0, 0.7f, 0}, 0.2f, 0.03f, 12);
        b.setColor({240, 240, 240});
        b.cone({0, 0.35f, 0}, {0, 0.45f, 0}, 0.115f, 0.1f, 12, false);
        b.setColor({240, 100, 20}, true);
        b.box({0, 0.015f, 0}, {0.45f, 0.03f, 0.45f});
    }));
    put("barrel", single([](MeshBuilder& b) {
        b.setColor({40, 90, 160}, true);
        b.cylinder({0, 0, 0}, {0, 0.9f, 0}, 0.3f, 14);
        b.setColor(kDarkSteel);
        // The hoops are centred on the barrel's surface, so half their thickness stands out. They
        // use the same 14 segments, which keeps their flats lined up with its sides.
        for (float y : {0.3f, 0.6f}) b.torus({0, y, 0}, {0, 1, 0}, 0.3f, 0.015f, 14, 4);
    }));
    put("fence", single([](MeshBuilder& b) {
        b.setColor({150, 110, 70}, true);
        for (float x : {-2.0f, 0.0f, 2.0f}) b.box({x, 0.55f, 0}, {0.12f, 1.1f, 0.12f});
        for (float y : {0.45f, 0.9f}) b.box({0, y, 0}, {4.1f, 0.12f, 0.05f});
    }));
    return all;
}

const std::map<std::string, Model, std::less<>>& library() {
    // Built on the first call, with the language making sure this happens once even across
    // threads. The map never changes afterwards, so pointers into it hold until the program ends.
    static const auto all = buildAll();
    return all;
}

}  // namespace

const Model* findModel(std::string_view name) {
    auto& all = library();
    // The map's std::less<> compares a string_view with its keys directly, so no temporary string
    // is made. Names must match exactly, case included, and an unknown one gives nullptr.
    auto it = all.find(name);
    return it == all.end() ? nullptr : &it->second;
}

const std::vector<std::string>& modelNames() {
    // Written out by hand and not read from the library, so asking for names builds no models. A
    // model added to buildAll needs its name added here too.
    static const std::vector<std::string> names = {
        "box", "cube", "plane", "quad", "cylinder", "sphere", "cone", "ramp", "wheel", "bike", "bike_frame",
        "rider", "arch", "rock", "tree", "tree_round", "bush", "water", "animal", "lion", "ring", "gate", "lantern", "flag",
        "traffic_cone", "barrel", "fence"};
    return names;
}

}  // namespace dl::render
