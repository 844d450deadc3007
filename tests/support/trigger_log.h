// Every animator trigger fired in a world, in order, through the world's trigger observer: the
// tests ask what a model was told. Lives no longer than its world.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/animation.h"
#include "platform/scene.h"
#include "platform/world.h"

class TriggerLog {
 public:
  explicit TriggerLog(platform::World& world) : world_(world) {
    world_.animation().onTrigger = [this](platform::Animator& a, std::string_view trigger) {
      fired_.push_back(Entry{platform::Handle<platform::Animator>(&a), std::string(trigger)});
    };
  }
  TriggerLog(const TriggerLog&) = delete;
  TriggerLog& operator=(const TriggerLog&) = delete;
  ~TriggerLog() { world_.animation().onTrigger = nullptr; }

  // The triggers that `a` fired, oldest first. A destroyed animator's entries never match a new
  // one in its place (handles carry a generation).
  std::vector<std::string> Of(const platform::Animator* a) const {
    std::vector<std::string> out;
    const platform::Handle<platform::Animator> h(const_cast<platform::Animator*>(a));
    for (const Entry& e : fired_)
      if (e.animator == h) out.push_back(e.trigger);
    return out;
  }
  // How often `a` fired `trigger`.
  int Count(const platform::Animator* a, std::string_view trigger) const {
    int n = 0;
    for (const std::string& t : Of(a)) n += t == trigger;
    return n;
  }
  // Triggers fired by every animator of the world.
  std::size_t size() const { return fired_.size(); }

 private:
  struct Entry {
    platform::Handle<platform::Animator> animator;
    std::string trigger;
  };
  platform::World& world_;
  std::vector<Entry> fired_;
};
