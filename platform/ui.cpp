#include "platform/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/world.h"

namespace platform {

namespace {

UiRect* ParentRectOf(const GameObject& object) {
  for (Transform* t = object.transform().parent(); t; t = t->parent())
    if (auto* r = t->gameObject().GetComponent<UiRect>()) return r;
  return nullptr;
}

}  // namespace

float Ui::scaleFactor(int screenW, int screenH) const {
  if (screenW <= 0 || screenH <= 0 || referenceSize.x <= 0 || referenceSize.y <= 0) return 1.0f;
  const float byWidth = std::log2(float(screenW) / referenceSize.x);
  const float byHeight = std::log2(float(screenH) / referenceSize.y);
  const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  return std::exp2(byWidth + (byHeight - byWidth) * m);
}

Ui::ScreenRect Ui::Layout::rect() const {
  const Vec2 a = origin + scale * lo;
  const Vec2 b = origin + scale * (lo + size);
  const Vec2 mn = glm::min(a, b);
  const Vec2 extent = glm::abs(b - a);
  return {mn.x, mn.y, extent.x, extent.y};
}

Ui::Layout Ui::LayOutIn(const Layout& parent, const UiRect& rect) {
  // Anchors and offsets live in the parent's own (unscaled) space; the parent's map carries
  // them, and this rect's own space adds its local position at the pivot and its local scale.
  const Vec3& position = rect.transform().localPosition();
  const Vec3& scale = rect.transform().localScale();
  const Vec2 aMin = parent.lo + rect.anchorMin * parent.size;
  const Vec2 aMax = parent.lo + rect.anchorMax * parent.size;
  const Vec2 size = (aMax - aMin) + rect.size;
  const Vec2 pivotAt = aMin + (aMax - aMin) * rect.pivot + rect.anchoredPosition + Vec2(position.x, position.y);
  Layout out;
  out.origin = parent.origin + parent.scale * pivotAt;
  out.scale = parent.scale * Vec2(scale.x, scale.y);
  out.lo = -rect.pivot * size;
  out.size = size;
  return out;
}

Ui::Layout Ui::LayoutRect(const UiRect& rect, const Layout& screen) {
  const UiRect* parentRect = ParentRectOf(rect.gameObject());
  // A canvas's root rect is the screen: the canvas places it, whatever its Transform holds.
  if (!parentRect && rect.gameObject().GetComponent<Canvas>()) return screen;
  return LayOutIn(parentRect ? LayoutRect(*parentRect, screen) : screen, rect);
}

Ui::Layout Ui::LayoutOf(const UiRect& rect) const {
  const Input& in = world_->input();
  const float s = scaleFactor(in.screenWidth(), in.screenHeight());
  // The root fills the screen, so its size in reference pixels is the screen's over the scale.
  Layout screen;
  screen.scale = {s, s};
  screen.size = {float(in.screenWidth()) / s, float(in.screenHeight()) / s};
  return LayoutRect(rect, screen);
}

Canvas* Ui::CanvasOf(const GameObject& object) {
  for (const Transform* t = &object.transform(); t; t = t->parent())
    if (auto* c = t->gameObject().GetComponent<Canvas>()) return c;
  return nullptr;
}

float Ui::OpacityOf(const GameObject& object) {
  float a = 1.0f;
  for (const Transform* t = &object.transform(); t; t = t->parent())
    for (const auto& c : t->gameObject().components())
      if (auto* g = ComponentCast<const FadingGroup>(c.get()); g && g->enabled()) a *= std::clamp(g->alpha, 0.0f, 1.0f);
  return a;
}

bool Ui::Responds(const Button& button) const {
  if (!button.isActiveAndEnabled()) return false;
  const Canvas* canvas = CanvasOf(button.gameObject());
  return canvas && canvas->isActiveAndEnabled() && canvas->worldCamera == nullptr &&
         button.GetComponent<UiRect>() != nullptr;
}

void Ui::HandlePointer(Input& input) {
  const Vec2 p = input.pointerPosition();
  if (input.rawPointerPressed()) {
    // Scene order is drawing order: the last control under the pointer lies on top.
    // One pointer captured keeps the std::function in its small buffer: no allocation per tap.
    struct Search {
      const Ui* ui;
      Vec2 p;
      Button* top = nullptr;
    } search{this, p};
    world_->scene().ForEachActiveObject([s = &search](GameObject& o) {
      auto* b = o.GetComponent<Button>();
      if (b && s->ui->Responds(*b) && s->ui->ScreenRectOf(*b->GetComponent<UiRect>()).Contains(s->p)) s->top = b;
    });
    pressed_ = Handle<Button>(search.top);
    if (search.top && search.top->capturesPointer) input.CapturePointer();
  }
  if (input.rawPointerReleased()) {
    Button* b = pressed_.get();
    pressed_.reset();
    if (b && b->interactable && Responds(*b) && ScreenRectOf(*b->GetComponent<UiRect>()).Contains(p)) {
      // By index: a bound operation may add further bindings, which wait for the next click.
      const std::size_t n = b->onClick.size();
      if (n > 0 && onAnyClick) onAnyClick();
      const Handle<Button> alive(b);
      for (std::size_t i = 0; i < n && alive && i < b->onClick.size(); ++i)
        if (b->onClick[i]) b->onClick[i]();
    }
  }
}

}  // namespace platform
