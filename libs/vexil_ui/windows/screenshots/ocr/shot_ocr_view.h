// The text window: the recognised lines over the spot of the shot where they stood, selectable
// across lines and copyable, a toggle that shows the shot (or, translating, the translated
// picture) behind them, the pencil that hands the shot to the editor, and a small context menu.
// A frameless tool window known to the capture exclusion by its role ("Vexil Shot OCR"), titled
// in the user's language; child widgets carry the ids as object names.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vexil_app/settings/enums.h"
#include "vexil_app/shot_delivery/shot_delivery.h"
#include "vexil_capture/ocr.h"
#include "vexil_ui/windows/screenshots/ocr/line.h"
#include "vexil_ui/windows/screenshots/ocr/model.h"

class QPushButton;
class QLabel;

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::screenshots::ocr {

using FinishedShot = vexil_app::shot_delivery::ShotImage;

// The translation service's base address (the API's, unless tests point it elsewhere).
std::function<std::string()>& translate_base_url();
// The time limit of one translation request in seconds (45, shorter in tests).
unsigned& translate_time_limit_secs();

struct TranslateResult;

// What a window opened for translation keeps.
struct ShotTranslation {
  std::string access_token;
  std::string installation_id;
  uint64_t generation = 1;
  std::optional<QImage> translated_image;
  std::shared_ptr<const std::vector<uint8_t>> translated_pixels;
  uint32_t translated_width = 0;
  uint32_t translated_height = 0;
  bool working = false;
  // The message id of the last request's failure; none while working or once translated.
  const char* failed = nullptr;
  // Whether the shot's text is being read, or was read, after a failure: the window then shows
  // and copies that text until a translation arrives.
  bool text_asked = false;
  vexil_app::settings::TranslateLang target_lang = vexil_app::settings::TranslateLang::En;
};

class ShotOcrView : public QWidget {
  Q_OBJECT

 public:
  // A window of recognised text.
  ShotOcrView(state::AppState& app, FinishedShot shot, vexil_capture::OcrLayout layout);
  // A window that translates the shot; the first request starts at once.
  static ShotOcrView* new_translate(state::AppState& app, FinishedShot shot,
                                    vexil_app::settings::TranslateLang lang,
                                    std::string access_token, std::string installation_id);
  ~ShotOcrView() override;

  // The shot the commands hand on: the translated picture (keeping the shot as its source)
  // once there is one, else the shot.
  FinishedShot result_shot() const;

  // Starts closing: hidden at once, gone through close_shot_ocr 32 ms later; once only.
  void close_view();
  void copy_selection();
  void copy_all();
  void annotate();
  void toggle_backdrop();
  void open_menu(QPointF at);
  void close_menu();
  void select_all();

  // For the line widgets: a press, a drag move and a release at a point of the view.
  void press_line(size_t index, size_t byte, bool whole_line);
  void drag_to(QPointF view_pos);
  void release_drag();

  const OcrSelection& selection() const { return selection_; }
  const vexil_capture::OcrLayout& lines() const { return lines_; }
  const std::optional<ShotTranslation>& translation() const { return translation_; }
  const FinishedShot& shot() const { return shot_; }
  bool closing() const { return closing_; }
  std::optional<QPointF> menu_at() const { return menu_at_; }
  // Whether a translation failed and the shot's recognised text stands in for it.
  bool text_instead() const;
  Backdrop current_backdrop() const;
  // The line widgets drawn (lines too small to draw have none).
  std::vector<OcrLineText*> line_widgets() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void build();
  void refresh();
  void request_translation();
  void take_translation(uint64_t generation, TranslateResult result);
  // Reads the shot's text in the background once a translation failed, then shows it.
  void read_text_after_failure();
  // The line widgets over the content block, one per line that can be drawn.
  void make_line_widgets();
  void redraw_lines();
  void place_status(bool shown);

  QPointer<state::AppState> app_;
  FinishedShot shot_;
  vexil_capture::OcrLayout lines_;
  std::optional<ShotTranslation> translation_;
  OcrSelection selection_;
  QImage image_;
  std::optional<QPointF> menu_at_;
  bool opened_ = false;
  bool closing_ = false;
  bool show_original_ = false;

  QWidget* content_ = nullptr;
  QWidget* overlay_ = nullptr;
  QWidget* status_ = nullptr;
  QLabel* overlay_text_ = nullptr;
  QWidget* failed_ = nullptr;
  QLabel* failed_text_ = nullptr;
  QWidget* toolbar_ = nullptr;
  QPushButton* toggle_ = nullptr;
  QWidget* menu_ = nullptr;
  QPushButton* copy_ = nullptr;
  std::vector<OcrLineText*> line_widgets_;
};

}  // namespace vexil_ui::windows::screenshots::ocr
