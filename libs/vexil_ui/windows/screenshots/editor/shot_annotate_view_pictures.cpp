// The editor window's stacked pictures: adding a capture, image overlays chosen from a file or
// pasted from the clipboard (decoded off the main thread), and removing the selected one.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/screenshots/editor/captures/captures.h"
#include "vexil_ui/windows/screenshots/editor/output/export_dialog.h"
#include "vexil_ui/windows/screenshots/editor/overlays/overlays.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"
#include "vexil_ui/windows/shared/choosers.h"

namespace vexil_ui::windows::screenshots::editor {

void ShotAnnotateView::add_capture() {
  if (export_sheet() != nullptr) return;
  apply_effects(captures::add_capture(state_));
}

QWidget* ShotAnnotateView::overlay_panel() const { return overlay_panel_; }

void ShotAnnotateView::remove_selected_picture() {
  Effects effects;
  if (state_.selected_overlay) {
    effects = overlays::remove_overlay(state_, *state_.selected_overlay);
  } else if (state_.selected_capture) {
    if (!captures::remove_capture(state_, *state_.selected_capture)) return sync();
    layers_changed();
    effects.refresh = true;
  }
  apply_effects(effects);
  sync();
}

void ShotAnnotateView::take_picture(Pixels pixels, uint32_t width, uint32_t height,
                                    std::string name, bool replace) {
  apply_effects(
      replace ? overlays::replace_overlay(state_, std::move(pixels), width, height)
              : overlays::add_overlay(state_, std::move(pixels), width, height, std::move(name)));
  sync();
}

void ShotAnnotateView::choose_overlay(bool replace) {
  if (state_.saving) return;
  if (replace ? !state_.selected_overlay : !overlays::may_add_overlay(state_)) return sync();
  choosers::Request request;
  request.kind = choosers::Kind::OpenImage;
  request.title = i18n::manager::t("shot-pick-image");
  const std::filesystem::path folder =
      app_ ? app_->settings.screenshot.screenshot_dir() : std::filesystem::path();
  QPointer<ShotAnnotateView> self(this);
  choosers::choose(request, folder, [self, replace](std::optional<std::filesystem::path> chosen) {
    if (self.isNull() || !chosen || chosen->empty()) return;
    const std::string path = chosen->string();
    shell::in_lane(
        shell::Lane::Decode,
        [self, path, replace]() -> std::function<void()> {
          auto picture =
              std::make_shared<overlays::DecodedPicture>(overlays::decode_overlay_file(path));
          return [self, picture, name = overlays::overlay_name_for_path(path), replace] {
            if (!self.isNull())
              self->take_decoded(std::move(picture->image), picture->refusal, name, replace);
          };
        },
        [self](const std::string&) {
          if (self.isNull()) return;
          self->take_decoded({}, "shot-overlay-bad-image", {}, false);
        });
  });
}

bool ShotAnnotateView::paste_overlay() {
  const QClipboard* clip = QGuiApplication::clipboard();
  const QMimeData* data = clip != nullptr ? clip->mimeData() : nullptr;
  if (data == nullptr) return false;
  std::vector<std::vector<uint8_t>> entries;
  for (const QString& format : data->formats()) {
    if (!format.startsWith(QStringLiteral("image/"))) continue;
    const QByteArray bytes = data->data(format);
    if (!bytes.isEmpty()) entries.emplace_back(bytes.begin(), bytes.end());
  }
  if (entries.empty()) return false;
  // The paste is the overlay's even when it is refused: the limit says so.
  if (state_.saving || !overlays::may_add_overlay(state_)) {
    sync();
    return true;
  }
  QPointer<ShotAnnotateView> self(this);
  // Named in the language of the moment it was pasted, as a file's picture keeps its file's name.
  std::string name = i18n::manager::t("shot-overlay-clipboard").toStdString();
  shell::in_lane(
      shell::Lane::Decode,
      [self, entries = std::move(entries), name = std::move(name)]() -> std::function<void()> {
        auto decoded = overlays::decode_first_picture(entries);
        auto picture = std::make_shared<overlays::DecodedPicture>(
            decoded ? std::move(*decoded) : overlays::DecodedPicture{{}, "shot-overlay-bad-image"});
        return [self, picture, name] {
          if (!self.isNull())
            self->take_decoded(std::move(picture->image), picture->refusal, name, false);
        };
      },
      [self](const std::string&) {
        if (!self.isNull()) self->take_decoded({}, "shot-overlay-bad-image", {}, false);
      });
  return true;
}

void ShotAnnotateView::take_decoded(vexil_app::bgra::Image image, const std::string& refusal,
                                    std::string name, bool replace) {
  if (!refusal.empty()) {
    state_.notice = refusal;
    state_.notice_n.reset();
    return sync();
  }
  const uint32_t w = image.width, h = image.height;
  take_picture(std::make_shared<const std::vector<uint8_t>>(std::move(image.pixels)), w, h,
               std::move(name), replace);
}

}  // namespace vexil_ui::windows::screenshots::editor
