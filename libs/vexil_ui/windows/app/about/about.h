// The About window: the logo, the product name, the running version and build, the maker's
// website and the Licences view (every library the program is built on, its licence and texts).
// One fixed-size window at a time, without a maximise button; Escape leaves the Licences view,
// then closes the window.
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

  // Switches between the main view and the Licences view.
  void show_licences(bool on);
  bool showing_licences() const { return licences_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Builds the content again from the state (theme, language, version).
  void render();
  void render_licences(QWidget* root, const QColor& primary, const QColor& secondary,
                       const QColor& accent);

  state::AppState& app_;
  QWidget* root_ = nullptr;
  bool licences_ = false;
  int selected_ = 0;  // the library shown in the Licences view
};

// Opens the About window or brings the open one to the front.
AboutView* open(state::AppState& app);

}  // namespace vexil_ui::windows::app::about
