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

Ui::ScreenRect Ui::LayoutRect(const UiRect& rect, Vec2 screenRef) const {
  const UiRect* parentRect = ParentRectOf(rect.gameObject());
  if (!parentRect && rect.gameObject().GetComponent<Canvas>()) return {0, 0, screenRef.x, screenRef.y};
  const ScreenRect parent = parentRect ? LayoutRect(*parentRect, screenRef) : ScreenRect{0, 0, screenRef.x, screenRef.y};
  const Vec2 pMin{parent.x, parent.y};
  const Vec2 pSize{parent.w, parent.h};
  const Vec2 aMin = pMin + rect.anchorMin * pSize;
  const Vec2 aMax = pMin + rect.anchorMax * pSize;
  const Vec2 size = (aMax - aMin) + rect.size;
  const Vec2 pivotAt = aMin + (aMax - aMin) * rect.pivot + rect.anchoredPosition;
  const Vec2 lo = pivotAt - rect.pivot * size;
  return {lo.x, lo.y, size.x, size.y};
}

Ui::ScreenRect Ui::ScreenRectOf(const UiRect& rect) const {
  const Input& in = world_->input();
  const float s = scaleFactor(in.screenWidth(), in.screenHeight());
  // The root fills the screen, so its size in reference pixels is the screen's over the scale.
  const Vec2 screenRef{float(in.screenWidth()) / s, float(in.screenHeight()) / s};
  const ScreenRect r = LayoutRect(rect, screenRef);
  return {r.x * s, r.y * s, r.w * s, r.h * s};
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
      if (auto* g = dynamic_cast<const FadingGroup*>(c.get()); g && g->enabled()) a *= std::clamp(g->alpha, 0.0f, 1.0f);
  return a;
}

bool Ui::Responds(const Button& button) const {
  if (!button.isActiveAndEnabled()) return false;
  const Canvas* canvas = CanvasOf(button.gameObject());
  return canvas && canvas->isActiveAndEnabled() && canvas->worldCamera == nullptr &&
         button.GetComponent<UiRect>() != nullptr;
}

void Ui::HandlePointer(const Input& input) {
  const Vec2 p = input.pointerPosition();
  if (input.pointerPressed()) {
    // Scene order is drawing order: the last control under the pointer lies on top.
    // One pointer captured keeps the std::function in its small buffer: no allocation per tap.
    struct Search {
      const Ui* ui;
      Vec2 p;
      Button* top = nullptr;
    } search{this, p};
    world_->scene().ForEachObject([s = &search](GameObject& o) {
      if (!o.activeInHierarchy()) return;
      auto* b = o.GetComponent<Button>();
      if (b && s->ui->Responds(*b) && s->ui->ScreenRectOf(*b->GetComponent<UiRect>()).Contains(s->p)) s->top = b;
    });
    pressed_ = Handle<Button>(search.top);
  }
  if (input.pointerReleased()) {
    Button* b = pressed_.get();
    pressed_.reset();
    if (b && b->interactable && Responds(*b) && ScreenRectOf(*b->GetComponent<UiRect>()).Contains(p)) {
      // By index: a bound operation may add further bindings, which wait for the next click.
      const std::size_t n = b->onClick.size();
      const Handle<Button> alive(b);
      for (std::size_t i = 0; i < n && alive && i < b->onClick.size(); ++i)
        if (b->onClick[i]) b->onClick[i]();
    }
  }
}

}  // namespace platform
