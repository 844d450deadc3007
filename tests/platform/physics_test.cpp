#include "platform/physics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/world.h"

namespace {

using platform::BoxCollider;
using platform::CapsuleCollider;
using platform::Collider;
using platform::GameObject;
using platform::Rigidbody;
using platform::SphereCollider;
using platform::Transform;
using platform::Vec3;
using testing::ElementsAre;

// Records every contact call its object receives as "receiver<other".
struct ContactProbe : platform::Component {
  std::vector<std::string>* log = nullptr;
  std::function<void(Collider&)> onContact;
  void OnContact(Collider& other) override {
    if (log) log->push_back(gameObject().name() + "<" + other.gameObject().name());
    if (onContact) onContact(other);
  }
};

// A headless world whose frames each run exactly one fixed step.
struct Rig {
  platform::World world;
  std::vector<std::string> log;

  template <class C>
  C& Add(const std::string& name, Vec3 position, bool trigger = true, Transform* parent = nullptr) {
    GameObject& o = world.scene().CreateObject(name, parent);
    o.transform().SetPosition(position);
    C& c = o.AddComponent<C>();
    c.isTrigger = trigger;
    o.AddComponent<ContactProbe>().log = &log;
    return c;
  }
  ContactProbe& Probe(Collider& c) { return *c.GetComponent<ContactProbe>(); }
  Rigidbody& Body(Collider& c, bool kinematic, bool gravity, float mass = 1) {
    Rigidbody& b = c.gameObject().AddComponent<Rigidbody>();
    b.mass = mass;
    b.SetKinematic(kinematic);
    b.SetUseGravity(gravity);
    return b;
  }
  void Frames(int n) { world.Run(n, 0.02f); }
  platform::Physics& physics() { return world.physics(); }
};

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

TEST(PhysicsContacts, NewOverlapsOnlyAndAgainAfterSwitchingOffAndOn) {
  Rig r;
  auto& box = r.Add<BoxCollider>("box", Vec3(0, 0, 0), /*trigger=*/false);
  auto& ball = r.Add<SphereCollider>("ball", Vec3(3, 0, 0));
  r.world.Load();
  r.Frames(2);
  EXPECT_TRUE(r.log.empty());

  ball.transform().SetPosition(Vec3(0.9f, 0, 0));  // the sphere reaches x 0.4; the box ends at 0.5
  r.Frames(1);
  EXPECT_THAT(r.log, ElementsAre("box<ball", "ball<box")) << "the box took part first";
  r.Frames(5);
  EXPECT_EQ(r.log.size(), 2u) << "a lasting overlap is not a new one";

  // Off and on within one frame, still overlapping: a new pair.
  r.log.clear();
  box.SetEnabled(false);
  box.SetEnabled(true);
  r.Frames(1);
  EXPECT_THAT(r.log, ElementsAre("box<ball", "ball<box"));

  // Off for two steps: nothing while off, a new pair when back.
  r.log.clear();
  ball.SetEnabled(false);
  r.Frames(2);
  EXPECT_TRUE(r.log.empty());
  ball.SetEnabled(true);
  r.Frames(1);
  EXPECT_EQ(r.log.size(), 2u);

  // Leaving and coming back counts again; an inactive object takes no part.
  r.log.clear();
  ball.transform().SetPosition(Vec3(3, 0, 0));
  r.Frames(1);
  ball.transform().SetPosition(Vec3(0, 0, 0));
  ball.gameObject().SetActive(false);
  r.Frames(2);
  EXPECT_TRUE(r.log.empty());
  ball.gameObject().SetActive(true);
  r.Frames(1);
  EXPECT_THAT(r.log, ElementsAre("box<ball", "ball<box"));
}

struct ShapeCase {
  const char* name;
  std::function<Collider&(Rig&, const std::string&, Vec3)> a, b;
  Vec3 bPosition;
  bool touching;
};

std::function<Collider&(Rig&, const std::string&, Vec3)> Sphere(float radius, bool trigger) {
  return [=](Rig& r, const std::string& n, Vec3 p) -> Collider& {
    auto& c = r.Add<SphereCollider>(n, p, trigger);
    c.radius = radius;
    return c;
  };
}
std::function<Collider&(Rig&, const std::string&, Vec3)> Box(Vec3 size, float yaw, bool trigger) {
  return [=](Rig& r, const std::string& n, Vec3 p) -> Collider& {
    auto& c = r.Add<BoxCollider>(n, p, trigger);
    c.size = size;
    c.transform().SetEulerAngles(Vec3(0, yaw, 0));
    return c;
  };
}
std::function<Collider&(Rig&, const std::string&, Vec3)> Capsule(float radius, float height, bool trigger) {
  return [=](Rig& r, const std::string& n, Vec3 p) -> Collider& {
    auto& c = r.Add<CapsuleCollider>(n, p, trigger);
    c.radius = radius;
    c.height = height;
    return c;
  };
}

TEST(PhysicsContacts, OverlapMeansTouchingNotMerelyNear) {
  // Shapes a hair apart must not count, though a contact manifold keeps such near points.
  const float corner = 0.7071f;  // a unit box turned 45 degrees reaches this far along x
  const ShapeCase cases[] = {
      {"spheres overlapping", Sphere(0.5f, true), Sphere(0.5f, false), Vec3(0.97f, 0, 0), true},
      {"spheres 0.02 apart", Sphere(0.5f, true), Sphere(0.5f, false), Vec3(1.02f, 0, 0), false},
      {"sphere in a box face", Box(Vec3(1), 0, false), Sphere(0.3f, true), Vec3(0, 0.77f, 0), true},
      {"sphere 0.02 off a box face", Box(Vec3(1), 0, false), Sphere(0.3f, true), Vec3(0, 0.82f, 0), false},
      {"sphere at a turned box's corner", Box(Vec3(1), 45, false), Sphere(0.3f, true), Vec3(corner + 0.27f, 0, 0),
       true},
      {"sphere past a turned box's corner", Box(Vec3(1), 45, false), Sphere(0.3f, true), Vec3(corner + 0.33f, 0, 0),
       false},
      {"boxes overlapping", Box(Vec3(1), 0, true), Box(Vec3(1), 0, true), Vec3(0.98f, 0, 0), true},
      {"boxes 0.02 apart", Box(Vec3(1), 0, true), Box(Vec3(1), 0, true), Vec3(1.02f, 0, 0), false},
      {"long thin box across a sphere", Box(Vec3(4, 0.1f, 0.1f), 0, true), Sphere(0.2f, false), Vec3(1.9f, 0.2f, 0),
       true},
      {"capsule cap in a sphere", Capsule(0.5f, 2, true), Sphere(0.5f, false), Vec3(0, 1.45f, 0), true},
      {"capsule cap below a sphere", Capsule(0.5f, 2, true), Sphere(0.5f, false), Vec3(0, 1.53f, 0), false},
      {"capsule side in a box", Capsule(0.5f, 2, true), Box(Vec3(1), 0, false), Vec3(0.97f, 0, 0), true},
      {"capsule side 0.03 off a box", Capsule(0.5f, 2, true), Box(Vec3(1), 0, false), Vec3(1.03f, 0, 0), false},
      {"two solids never meet", Sphere(0.5f, false), Sphere(0.5f, false), Vec3(0.5f, 0, 0), false},
  };
  for (const ShapeCase& c : cases) {
    Rig r;
    c.a(r, "a", Vec3(0));
    c.b(r, "b", Vec3(10, 0, 0));
    r.world.Load();
    r.Frames(1);
    // Moved into place, as a fireball flies in.
    r.world.scene().Find("b")->transform().SetPosition(c.bPosition);
    r.Frames(2);
    EXPECT_EQ(r.log.size(), c.touching ? 2u : 0u) << c.name;
  }
}

TEST(PhysicsContacts, ASweptSphereMeetsWhatLayOnItsWaySinceTheLastStep) {
  // A 0.25 sphere and a stand-like box 0.2 deep at z 0; between two steps each side jumps as a
  // fireball and the track do in a long frame.
  struct Case {
    const char* name;
    bool swept;
    Vec3 ballFrom, ballTo, boxFrom, boxTo;
    bool reappear;  // the ball is switched off before its jump and on after it (a pooled copy)
    bool touching;
  };
  const Case cases[] = {
      {"through the box", true, Vec3(0, 0, -2), Vec3(0, 0, 2), Vec3(0), Vec3(0), false, true},
      {"through it, not swept", false, Vec3(0, 0, -2), Vec3(0, 0, 2), Vec3(0), Vec3(0), false, false},
      {"past its side", true, Vec3(0.9f, 0, -2), Vec3(0.9f, 0, 2), Vec3(0), Vec3(0), false, false},
      {"the box runs through the ball", true, Vec3(0), Vec3(0), Vec3(0, 0, 2), Vec3(0, 0, -2), false, true},
      {"both moving alike", true, Vec3(0, 0, -2), Vec3(0, 0, 2), Vec3(0, 0, 1), Vec3(0, 0, 5), false, false},
      {"taken out and put back beyond it", true, Vec3(0, 0, -2), Vec3(0, 0, 2), Vec3(0), Vec3(0), true, false},
  };
  for (const Case& c : cases) {
    Rig r;
    auto& box = r.Add<BoxCollider>("box", c.boxFrom, /*trigger=*/false);
    box.size = Vec3(1, 1, 0.2f);
    auto& ball = r.Add<SphereCollider>("ball", c.ballFrom);
    ball.radius = 0.25f;
    ball.swept = c.swept;
    r.world.Load();
    r.Frames(1);
    if (c.reappear) ball.gameObject().SetActive(false);
    ball.transform().SetPosition(c.ballTo);
    box.transform().SetPosition(c.boxTo);
    if (c.reappear) ball.gameObject().SetActive(true);
    r.Frames(2);
    if (c.touching) EXPECT_THAT(r.log, ElementsAre("box<ball", "ball<box")) << c.name;
    else EXPECT_TRUE(r.log.empty()) << c.name;
  }
}

TEST(PhysicsContacts, ACallToAnObjectSwitchedOffEarlierInTheStepIsDropped) {
  // A stand with one hit left, hit by two fireballs in the same step.
  Rig r;
  auto& stand = r.Add<BoxCollider>("stand", Vec3(0, 0, 0));
  auto& ball1 = r.Add<SphereCollider>("ball1", Vec3(-0.3f, 0, -5));
  auto& ball2 = r.Add<SphereCollider>("ball2", Vec3(0.3f, 0, -5));
  ball1.radius = ball2.radius = 0.2f;  // the two balls do not touch each other
  r.Probe(stand).onContact = [&](Collider& other) {
    other.gameObject().SetActive(false);
    stand.gameObject().SetActive(false);
  };
  r.world.Load();
  r.Frames(1);
  ball1.transform().SetPosition(Vec3(-0.3f, 0, -0.6f));
  ball2.transform().SetPosition(Vec3(0.3f, 0, -0.6f));
  r.Frames(1);
  // (stand, ball1): the stand switches both off, so ball1's call is dropped. (stand, ball2): the
  // stand is off, its call dropped; ball2 still hears of the stand, now inactive.
  EXPECT_THAT(r.log, ElementsAre("stand<ball1", "ball2<stand"));
  EXPECT_FALSE(stand.gameObject().activeSelf());
  EXPECT_TRUE(ball2.gameObject().activeSelf());
}

TEST(PhysicsContacts, TheOrderOfCallsIsTheSameOnEveryRun) {
  auto run = [] {
    Rig r;
    platform::Random random(7);
    std::vector<Collider*> balls;
    for (int i = 0; i < 20; ++i)
      r.Add<BoxCollider>("prop" + std::to_string(i), Vec3(random.Range(-3, 3), 0, random.Range(2, 12)), false);
    for (int i = 0; i < 30; ++i)
      balls.push_back(&r.Add<SphereCollider>("ball" + std::to_string(i), Vec3(random.Range(-3, 3), 0, 0)));
    r.world.Load();
    for (int f = 0; f < 100; ++f) {
      for (Collider* b : balls) b->transform().Translate(Vec3(0, 0, 0.15f));
      r.Frames(1);
    }
    return r.log;
  };
  const std::vector<std::string> first = run();
  ASSERT_GT(first.size(), 20u) << "the scene should make contacts";
  EXPECT_EQ(first, run());
}

TEST(PhysicsContacts, TheContactFrameChangesNothingButTheCost) {
  // Props on a turned, moving track root meet a fixed trigger: the same calls in either frame.
  auto run = [](bool trackFrame) {
    Rig r;
    GameObject& track = r.world.scene().CreateObject("track");
    track.transform().SetEulerAngles(Vec3(0, 30, 0));
    for (int i = 0; i < 8; ++i) {
      auto& prop = r.Add<BoxCollider>("prop" + std::to_string(i), Vec3(0), false, &track.transform());
      prop.transform().SetLocalPosition(Vec3(float(i % 3) - 1, 0, 3.0f + float(i)));
      prop.center = Vec3(0, 0.5f, 0);
    }
    r.Add<SphereCollider>("player", Vec3(0, 0, 0)).radius = 0.4f;
    if (trackFrame) r.physics().SetContactFrame(&track.transform());
    r.world.Load();
    for (int f = 0; f < 150; ++f) {
      track.transform().Translate(Vec3(0, 0, -0.1f));
      r.Frames(1);
    }
    return r.log;
  };
  const std::vector<std::string> world = run(false);
  EXPECT_GE(world.size(), 4u);
  EXPECT_EQ(world, run(true));
}

TEST(PhysicsContacts, AChangeBesidesARootsMoveIsSeenAtTheNextStep) {
  // A prop under a root that moves every step (as the stage does) is placed from what its chain
  // kept; each other change, up the chain or of its own shape, brings it onto a trigger.
  struct Case {
    const char* what;
    std::function<void(Transform& root, Transform& mid, BoxCollider& prop)> change;
  };
  // The prop: a long thin box along z, beside a trigger on the x axis that it meets only once
  // it lies along x, stands there or grows.
  const Case cases[] = {
      {"root turned", [](Transform& root, Transform&, BoxCollider&) { root.SetLocalEulerAngles(Vec3(0, 90, 0)); }},
      {"root scaled", [](Transform& root, Transform&, BoxCollider&) { root.SetLocalScale(Vec3(12, 1, 1)); }},
      {"middle turned", [](Transform&, Transform& mid, BoxCollider&) { mid.SetLocalEulerAngles(Vec3(0, 90, 0)); }},
      {"middle moved", [](Transform&, Transform& mid, BoxCollider&) { mid.SetLocalPosition(Vec3(1.5f, 0, 0)); }},
      {"centre moved", [](Transform&, Transform&, BoxCollider& prop) { prop.center = Vec3(1.5f, 0, 0); }},
      {"box grown", [](Transform&, Transform&, BoxCollider& prop) { prop.size = Vec3(4, 0.2f, 0.2f); }},
  };
  for (const Case& c : cases) {
    Rig r;
    GameObject& root = r.world.scene().CreateObject("root");
    GameObject& mid = r.world.scene().CreateObject("mid", &root.transform());
    auto& prop = r.Add<BoxCollider>("prop", Vec3(0), false, &mid.transform());
    prop.size = Vec3(0.2f, 0.2f, 4);
    r.Add<SphereCollider>("player", Vec3(1.5f, 0, 0)).radius = 0.4f;
    r.world.Load();
    for (int f = 0; f < 5; ++f) {
      root.transform().Translate(Vec3(0, 0, 0.001f));
      r.Frames(1);
    }
    EXPECT_THAT(r.log, ElementsAre()) << c.what;
    root.transform().Translate(Vec3(0, 0, 0.001f));
    c.change(root.transform(), mid.transform(), prop);
    r.Frames(1);
    EXPECT_THAT(r.log, ElementsAre("prop<player", "player<prop")) << c.what;
  }
}

TEST(PhysicsContacts, LayersThatDoNotMeetMakeNoPairs) {
  Rig r;
  r.physics().SetLayerCollision(3, 3, false);
  auto& a = r.Add<SphereCollider>("a", Vec3(0));
  auto& b = r.Add<SphereCollider>("b", Vec3(0.5f, 0, 0));
  auto& c = r.Add<SphereCollider>("c", Vec3(-0.6f, 0, 0));
  a.layer = 3;
  b.layer = 3;
  r.world.Load();
  r.Frames(1);
  EXPECT_FALSE(r.physics().LayersCollide(3, 3));
  EXPECT_TRUE(r.physics().LayersCollide(3, 0));
  EXPECT_THAT(r.log, ElementsAre("a<c", "c<a"));

  // Moving b to a layer that meets a, both standing still: their overlap is new now.
  r.log.clear();
  b.layer = 0;
  r.Frames(1);
  EXPECT_THAT(r.log, ElementsAre("a<b", "b<a"));
  (void)c;
}

TEST(PhysicsContacts, ALeavingColliderIsGoneAtOnceAndComingBackInTheSameFrameIsANewPair) {
  Rig r;
  auto& box = r.Add<BoxCollider>("box", Vec3(0), /*trigger=*/false);
  auto& ball = r.Add<SphereCollider>("ball", Vec3(0.9f, 0, 0));
  r.world.Load();
  r.Frames(1);
  ASSERT_EQ(r.physics().overlappingPairs(), 1);
  // Gone from the counts before the next step sweeps it out.
  ball.SetEnabled(false);
  EXPECT_EQ(r.physics().collidersTakingPart(), 1);
  EXPECT_EQ(r.physics().overlappingPairs(), 0);
  // Back in the same frame, beside a newcomer that takes a fresh slot: two new pairs.
  ball.SetEnabled(true);
  r.Add<SphereCollider>("other", Vec3(-0.9f, 0, 0));
  EXPECT_EQ(r.physics().collidersTakingPart(), 3);
  r.log.clear();
  r.Frames(1);
  EXPECT_THAT(r.log, ElementsAre("box<ball", "ball<box", "box<other", "other<box"));
  EXPECT_EQ(r.physics().overlappingPairs(), 2);
  // Off for good: its slot serves a later collider, which meets nothing of the old pair.
  ball.gameObject().SetActive(false);
  r.Frames(1);
  r.log.clear();
  r.Add<SphereCollider>("late", Vec3(0, 5, 0));
  r.Frames(2);
  EXPECT_TRUE(r.log.empty());
  EXPECT_EQ(r.physics().overlappingPairs(), 1);
  (void)box;
}

TEST(PhysicsContacts, ComponentsWithoutAContactHandlerAreCalledOnceAtMost) {
  platform::World world;
  auto add = [&](const char* name, Vec3 at) -> SphereCollider& {
    GameObject& o = world.scene().CreateObject(name);
    o.transform().SetPosition(at);
    auto& c = o.AddComponent<SphereCollider>();
    c.isTrigger = true;
    return c;
  };
  add("a", Vec3(0));
  auto& b = add("b", Vec3(0.5f, 0, 0));
  world.Load();
  world.Run(1, 0.02f);
  // The first contact finds out that the two colliders' components handle nothing.
  const int first = world.physics().contactCallsDelivered();
  EXPECT_EQ(first, 2);
  for (int i = 0; i < 3; ++i) {
    b.gameObject().SetActive(false);
    world.Run(1, 0.02f);
    b.gameObject().SetActive(true);
    world.Run(1, 0.02f);
  }
  EXPECT_EQ(world.physics().contactCallsDelivered(), first);
}

// ---- bodies --------------------------------------------------------------------------------

struct ExplosionCase {
  const char* name;
  Vec3 body, centre;
  float force, radius, up, mass;
  Vec3 expected;  // the velocity change
};

TEST(PhysicsBodies, ExplosionImpulseHasTheRightDirectionAndSize) {
  const ExplosionCase cases[] = {
      // d = 5 of 10: half the force, straight along +x.
      {"level", Vec3(5, 1, 0), Vec3(0, 1, 0), 8, 10, 0, 2, Vec3(2, 0, 0)},
      // The enemy's knock: from (p.x + 2, p.y, p.z - 2) with radius 20 and upward modifier 5.
      {"enemy", Vec3(0, 0, 0), Vec3(2, 0, -2), 10, 20, 5, 1,
       glm::normalize(Vec3(-2, 5, 2)) * (10 * (1 - 2.828427f / 20))},
      // The player's throw: force 8 at (0, 0, 1), radius 3, upward modifier 2.
      {"player", Vec3(0, 0, 0), Vec3(0, 0, 1), 8, 3, 2, 1, glm::normalize(Vec3(0, 2, -1)) * (8 * (1 - 1.0f / 3))},
      {"beyond the radius", Vec3(0, 0, 10.01f), Vec3(0), 100, 10, 0, 1, Vec3(0)},
  };
  for (const ExplosionCase& c : cases) {
    Rig r;
    auto& box = r.Add<BoxCollider>("body", c.body, false);
    Rigidbody& body = r.Body(box, /*kinematic=*/false, /*gravity=*/false, c.mass);
    r.world.Load();
    body.AddExplosionForce(c.force, c.centre, c.radius, c.up);
    ExpectNear(body.velocity(), c.expected, 1e-4f, c.name);
  }
}

TEST(PhysicsBodies, KinematicBodiesIgnoreImpulsesAndStartAtRestWhenReleased) {
  Rig r;
  auto& box = r.Add<BoxCollider>("body", Vec3(0, 2, 0), false);
  Rigidbody& body = r.Body(box, true, true);
  r.world.Load();
  body.AddExplosionForce(10, Vec3(-1, 2, 0), 5, 0);
  body.AddTorque(Vec3(0, 1, 0));
  r.Frames(10);
  EXPECT_EQ(body.velocity(), Vec3(0));
  EXPECT_EQ(box.transform().position(), Vec3(0, 2, 0)) << "a kinematic body follows its transform";

  box.transform().SetPosition(Vec3(1, 2, 0));
  body.SetKinematic(false);
  EXPECT_EQ(body.velocity(), Vec3(0));
  body.SetUseGravity(false);
  body.AddExplosionForce(10, Vec3(0, 2, 0), 5, 0);  // d = 1: 8 along +x
  ExpectNear(body.velocity(), Vec3(8, 0, 0), 1e-4f, "released");
  r.Frames(5);  // 0.1 s
  ExpectNear(box.transform().position(), Vec3(1.8f, 2, 0), 1e-3f, "moved by the world");
}

TEST(PhysicsBodies, TorqueImpulseUsesTheInverseInertia) {
  Rig r;
  auto& box = r.Add<BoxCollider>("body", Vec3(0, 3, 0), false);
  box.size = Vec3(1, 2, 3);
  Rigidbody& body = r.Body(box, false, false, 12);
  r.world.Load();
  body.AddTorque(Vec3(1, 1, 1));
  // A box's inertia about x is m (h^2 + d^2) / 12, and so on.
  ExpectNear(body.angularVelocity(), Vec3(1 / 13.0f, 1 / 10.0f, 1 / 5.0f), 1e-4f, "unturned");
}

TEST(PhysicsBodies, ADynamicBodyFallsAndRestsOnTheFloor) {
  Rig r;
  auto& box = r.Add<BoxCollider>("crate", Vec3(0, 3, 0), false);
  Rigidbody& body = r.Body(box, false, true);
  r.world.Load();
  r.Frames(10);
  EXPECT_LT(box.transform().position().y, 3.0f);
  EXPECT_LT(body.velocity().y, -1.0f);
  r.Frames(150);
  EXPECT_NEAR(box.transform().position().y, 0.5f, 0.02f) << "resting on the floor at y 0";
  EXPECT_NEAR(glm::length(body.velocity()), 0.0f, 0.05f);

  // Without the floor it falls on.
  r.physics().SetFloor(false);
  r.Frames(20);
  EXPECT_LT(box.transform().position().y, 0.0f);
}

TEST(PhysicsBodies, ABodyUnderAMovingParentIsCarriedAlong) {
  Rig r;
  GameObject& track = r.world.scene().CreateObject("track");
  auto& box = r.Add<BoxCollider>("enemy", Vec3(0, 0.5f, 5), false, &track.transform());
  Rigidbody& body = r.Body(box, false, true);
  r.world.Load();
  for (int f = 0; f < 200; ++f) {
    track.transform().Translate(Vec3(0, 0, -0.06f));
    r.Frames(1);
  }
  EXPECT_NEAR(box.transform().position().z, -7.0f, 0.01f) << "it stands on the floor and moves with its parent";
  EXPECT_NEAR(box.transform().position().y, 0.5f, 0.02f);
  (void)body;
}

}  // namespace
