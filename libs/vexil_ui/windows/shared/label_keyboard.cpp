// The keyboard loan of label_keyboard.h, over the label selection's news and the X server's focus.
#include "vexil_ui/windows/shared/label_keyboard.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "vexil_ui/text/selectable.h"
#include "vexil_ui/x11/focus.h"

namespace vexil_ui::windows {

namespace {

using text::selectable::SelectableText;

struct Loan {
  QPointer<QWidget> window;  // the window that has the keyboard for its label
  uint64_t id = 0;           // its X window
  x11::InputFocus previous;  // where the focus was before
};

std::optional<Loan>& loan() {
  static std::optional<Loan> held;
  return held;
}

// A label of `window` holds the selection: some of its text is selected, or a drag over it goes
// on.
bool holds_selection(const QWidget* window) {
  const auto& sel = text::selectable::label_selection();
  if (!sel || (sel->anchor == sel->head && !sel->selecting)) return false;
  for (const SelectableText* label : window->findChildren<SelectableText*>())
    if (label->owns_selection() && label->isVisible()) return true;
  return false;
}

bool is_on(const x11::InputFocus& focus, uint64_t id) {
  return !focus.nowhere && focus.window == id;
}

void borrow(QWidget* window) {
  if (!window->isVisible()) return;
  const auto id = uint64_t(window->winId());
  const auto focus = x11::input_focus();
  if (!focus || is_on(*focus, id)) return;
  // Handed on from another window that has it on loan, it goes back to the first owner.
  const x11::InputFocus previous = loan() && is_on(*focus, loan()->id) ? loan()->previous : *focus;
  loan().reset();
  if (x11::take_input_focus(window)) loan() = Loan{window, id, previous};
}

// Gives the keyboard back when the borrowing window holds no selection any more, is hidden, or
// goes (`gone`).
void settle(bool gone = false) {
  if (!loan()) return;
  QWidget* window = loan()->window;
  const auto focus = x11::input_focus();
  // Another window took the focus (the window manager focuses a window clicked): it stays there.
  const bool taken = !focus || (!focus->nowhere && !is_on(*focus, loan()->id));
  if (!taken && !gone && window != nullptr && window->isVisible() && holds_selection(window))
    return;
  const x11::InputFocus previous = loan()->previous;
  loan().reset();
  if (!taken) x11::give_input_focus(previous);
}

// Lives on a lending window: borrows for its labels, and settles on every change of the
// selection, of the focus, and when the window is hidden.
class Lender : public QObject {
 public:
  explicit Lender(QWidget* window) : QObject(window), window_(window) {
    setObjectName(QLatin1String(kName));
    auto& news = text::selectable::selection_news();
    connect(&news, &text::selectable::SelectionNews::selected, this, [this](QWidget* label) {
      if (label->window() == window_) borrow(window_);
    });
    connect(&news, &text::selectable::SelectionNews::changed, this, [] { settle(); });
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [] { settle(); });
    window->installEventFilter(this);
  }
  ~Lender() override {
    // The window goes: its loan ends with it.
    if (loan() && (loan()->window.isNull() || loan()->window == window_)) settle(/*gone=*/true);
  }

  static constexpr char kName[] = "label-keyboard-lender";

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) settle();
    return false;
  }

 private:
  QWidget* window_;
};

}  // namespace

void lend_keyboard_to_labels(QWidget* window) {
  if (window->findChild<QObject*>(QLatin1String(Lender::kName), Qt::FindDirectChildrenOnly) ==
      nullptr)
    new Lender(window);
}

}  // namespace vexil_ui::windows
