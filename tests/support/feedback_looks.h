// What the feedback effects show, read from the scene objects that FeedbackDisplay makes under
// its own object (and the count of earned coins on the win panel), by their names.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/scene/feedback_display.h"
#include "platform/effects.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "platform/ui.h"

class FeedbackLooks {
 public:
  FeedbackLooks(const app::FeedbackDisplay& display, const platform::GameObject& completePanel)
      : display_(display), completePanel_(completePanel) {}

  struct PopUp {
    bool shown;
    std::string text;
    platform::Vec3 color;
  };
  // Pop-up i: shown while its object is on and not faded out.
  PopUp popUp(int i) const {
    const platform::GameObject& o = Child(Layer(), "Pop Up " + std::to_string(i));
    const auto* text = o.GetComponent<platform::Text>();
    const auto* fade = o.GetComponent<platform::FadingGroup>();
    return {o.activeSelf() && fade->alpha > 0, text->text(), text->color};
  }
  // The flying coins that are on their way (each shows from its turn until it lands).
  std::vector<const platform::GameObject*> coinsInFlight() const {
    std::vector<const platform::GameObject*> out;
    for (const platform::GameObject* o : Named(Layer(), "Flying Coin ", true))
      if (o->activeSelf()) out.push_back(o);
    return out;
  }
  int confettiShown() const { return Shown(Layer(), "Confetto"); }
  // The boss's pieces that show, in their order.
  std::vector<platform::Vec3> debris() const {
    std::vector<platform::Vec3> out;
    for (const platform::GameObject* o : Named(display_.gameObject(), "Boss Piece", false))
      if (o->activeSelf()) out.push_back(o->transform().position());
    return out;
  }
  // The boss's end: its blast, sparks and smoke.
  std::vector<const platform::ParticleEffect*> bossExplosion() const {
    std::vector<const platform::ParticleEffect*> out;
    for (const char* name : {"Boss Blast", "Boss Sparks", "Boss Smoke"})
      out.push_back(Child(display_.gameObject(), name).GetComponent<platform::ParticleEffect>());
    return out;
  }
  const platform::Text& earnedText() const {
    return *Child(Child(completePanel_, "Earned Coins"), "Earned Coins Text").GetComponent<platform::Text>();
  }

 private:
  const platform::GameObject& Layer() const { return Child(display_.gameObject(), "Feedback UI"); }
  static const platform::GameObject& Child(const platform::GameObject& parent, const std::string& name) {
    for (const platform::Transform* c : parent.transform().children())
      if (c->gameObject().name() == name) return c->gameObject();
    ADD_FAILURE() << "no \"" << name << "\" under \"" << parent.name() << "\"";
    return parent;
  }
  // The children named `name` (prefix: whose names start with it), in their order.
  static std::vector<const platform::GameObject*> Named(const platform::GameObject& parent, const std::string& name,
                                                        bool prefix) {
    std::vector<const platform::GameObject*> out;
    for (const platform::Transform* c : parent.transform().children()) {
      const std::string& n = c->gameObject().name();
      if (prefix ? n.rfind(name, 0) == 0 : n == name) out.push_back(&c->gameObject());
    }
    return out;
  }
  static int Shown(const platform::GameObject& parent, const std::string& name) {
    int n = 0;
    for (const platform::GameObject* o : Named(parent, name, false)) n += o->activeSelf() ? 1 : 0;
    return n;
  }

  const app::FeedbackDisplay& display_;
  const platform::GameObject& completePanel_;
};
