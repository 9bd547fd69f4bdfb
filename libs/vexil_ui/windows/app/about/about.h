// The About window: the logo, the product name, the running version and build, and the maker's
// website. One window at a time; Escape closes it.
#pragma once

#include <QWidget>

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::app::about {

// The maker's website, shown and opened by the link.
inline constexpr const char* kWebsite = "https://glimmet.app";

class AboutView : public QWidget {
  Q_OBJECT

 public:
  explicit AboutView(state::AppState& app, QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Builds the content again from the state (theme, language, version).
  void render();

  state::AppState& app_;
  QWidget* root_ = nullptr;
};

// Opens the About window or brings the open one to the front.
AboutView* open(state::AppState& app);

}  // namespace vexil_ui::windows::app::about
