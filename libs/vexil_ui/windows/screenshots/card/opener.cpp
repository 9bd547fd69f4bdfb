#include "vexil_ui/windows/screenshots/card/opener.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "vexil_app/screenshot/screenshot.h"
#include "vexil_ui/render_image.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/screenshots/card/layout.h"
#include "vexil_ui/windows/screenshots/card/shot_overlay_view.h"
#include "vexil_ui/windows/shared/panels.h"
#include "vexil_ui/windows/shared/placement.h"
#include "vexil_ui/windows/shared/window_functions.h"
#include "vexil_ui/windows/shared/work_area.h"

namespace vexil_ui::windows::screenshots::card {

namespace delivery = vexil_app::shot_delivery;

namespace {

std::vector<ShotOverlayView*> open_cards(state::AppState& app) {
  std::vector<ShotOverlayView*> cards;
  for (const auto& handle : app.shot_overlays)
    if (auto* view = qobject_cast<ShotOverlayView*>(handle.data())) cards.push_back(view);
  return cards;
}

// The display the shot was taken on: the first whose bounds hold the centre of its rectangle
// (of the shot before its look when there is one), else the primary one.
QScreen* screen_for(const delivery::ShotImage& shot) {
  const auto& rect = shot.unbaked ? shot.unbaked->rect : shot.rect;
  const QPointF centre(rect.x + rect.width / 2, rect.y + rect.height / 2);
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRectF g = screen->geometry();
    if (centre.x() >= g.left() && centre.x() <= g.left() + g.width() && centre.y() >= g.top() &&
        centre.y() <= g.top() + g.height())
      return screen;
  }
  return QGuiApplication::primaryScreen();
}

// The card's pixels at one pixel per point when the settings ask for it.
vexil_app::bgra::Image pixels_at_1x(const delivery::ShotImage& shot, bool retina_1x) {
  const double r = delivery::scale_factor(shot.width, shot.rect.width);
  if (retina_1x && delivery::wants_1x(r)) {
    auto small = vexil_app::screenshot::downscale_to_1x(*shot.pixels, shot.width, shot.height, r);
    return {std::move(small.pixels), small.width, small.height};
  }
  return {*shot.pixels, shot.width, shot.height};
}

}  // namespace

ShotOverlayView* open_shot_overlay(state::AppState& app, delivery::ShotImage shot) {
  update_shot_overlay(app);
  static uint64_t next_id = 0;
  auto* view = new ShotOverlayView(app, shot, ++next_id);
  if (QScreen* screen = screen_for(shot)) {
    view->setScreen(screen);
    // Where the stack will put it, so the first frame on screen is already there.
    const QPointF at =
        windows::placement::overlay_origin(QRectF(windows::work_area(screen)), view->size(),
                                           app.settings.screenshot.overlay_corner, 0);
    view->move(static_cast<int>(std::lround(at.x())), static_cast<int>(std::lround(at.y())));
  }
  QObject::connect(view, &ShotOverlayView::dismiss_requested, &app,
                   [app_ptr = QPointer<state::AppState>(&app)](uint64_t id) {
                     if (!app_ptr.isNull()) dismiss_shot_overlay(*app_ptr, id);
                   });
  show_new_window(view);
  app.shot_overlays.push_back(view);
  place_shot_overlay(app);
  // The card is on screen at once; its pictures follow from the worker and start the fade.
  const bool usable =
      shot.pixels && vexil_app::bgra::holds(shot.pixels->size(), shot.width, shot.height);
  if (!usable) return view;
  QPointer<ShotOverlayView> card(view);
  shell::in_background([card, shot = std::move(shot),
                        retina_1x = app.settings.screenshot.retina_1x]() -> std::function<void()> {
    auto thumb = thumbnail_pixels(pixels_at_1x(shot, retina_1x));
    if (!thumb) return {};
    vexil_app::bgra::Image frosted = frosted_backdrop(*thumb);
    return [card, thumb = std::move(*thumb), frosted = std::move(frosted)]() mutable {
      if (card.isNull() || card->closing()) return;
      card->set_pictures(render_bgra(std::move(thumb)), render_bgra(std::move(frosted)));
    };
  });
  return view;
}

void update_shot_overlay(state::AppState& app) {
  state::WindowList kept;
  for (const auto& handle : app.shot_overlays) {
    auto* view = qobject_cast<ShotOverlayView*>(handle.data());
    if (view == nullptr) continue;
    if (view->closing()) {
      view->close();
      continue;
    }
    kept.push_back(handle);
  }
  app.shot_overlays = std::move(kept);
}

void place_shot_overlay(state::AppState& app) {
  std::vector<ShotOverlayView*> all = open_cards(app);
  std::reverse(all.begin(), all.end());  // newest first
  // One stack per monitor: a card climbs only for the newer cards of its own screen.
  std::vector<QScreen*> screens;
  for (ShotOverlayView* card : all)
    if (std::find(screens.begin(), screens.end(), card->screen()) == screens.end())
      screens.push_back(card->screen());
  const auto corner = app.settings.screenshot.overlay_corner;
  for (QScreen* screen : screens) {
    std::vector<ShotOverlayView*> cards;
    std::vector<CardSize> sizes;
    std::vector<bool> closing;
    for (ShotOverlayView* card : all) {
      if (card->screen() != screen) continue;
      cards.push_back(card);
      sizes.push_back(card->card());
      closing.push_back(card->closing());
    }
    const auto offsets = stack_offsets(sizes, closing);
    for (size_t i = 0; i < cards.size(); ++i) {
      if (!offsets[i]) {
        cards[i]->hide();
        continue;
      }
      cards[i]->set_offset(*offsets[i]);
      windows::place_overlay_window(cards[i], corner, *offsets[i]);
    }
  }
}

void dismiss_shot_overlay(state::AppState& app, uint64_t id) {
  state::WindowList kept;
  for (const auto& handle : app.shot_overlays) {
    auto* view = qobject_cast<ShotOverlayView*>(handle.data());
    if (view == nullptr) continue;
    if (view->id() == id) {
      view->close();
      continue;
    }
    kept.push_back(handle);
  }
  app.shot_overlays = std::move(kept);
  place_shot_overlay(app);
}

}  // namespace vexil_ui::windows::screenshots::card
