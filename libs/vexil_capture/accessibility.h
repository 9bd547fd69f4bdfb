// Accessibility helpers: the element under the pointer inside a window with the frames of the
// elements around it (so the window picker can highlight a button or a panel instead of the whole
// window), the window lookup of the scrolling capture, the remembered window order of a scrolling
// capture, and the test for document applications that must not be clicked into.
//
// Element trees come through the AxBackend seam: AT-SPI2 on Linux (x11/atspi.cpp), a fake tree in
// tests. Without an accessibility bus the helpers find nothing and callers use the whole window.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_capture/provider.h"

namespace vexil_capture {

// One element of an application's tree. Roles use the names "AXApplication", "AXWindow",
// "AXMenuBar", ... (the AT-SPI backend maps its roles onto them).
class AxElement {
 public:
  virtual ~AxElement() = default;
  // The element's frame in global points; none when it has none.
  virtual std::optional<Rect> frame() const = 0;
  virtual std::optional<std::string> role() const = 0;
  // The elements of a list attribute: "AXChildren", "AXVisibleChildren", "AXWindows".
  virtual std::vector<std::shared_ptr<AxElement>> elements(std::string_view attribute) const = 0;
  virtual std::shared_ptr<AxElement> parent() const = 0;
  // The window number of a window element, when the backend knows it.
  virtual std::optional<uint64_t> window_number() const { return std::nullopt; }
  // The deepest element at a global point (asked of an application element).
  virtual std::shared_ptr<AxElement> element_at(float x, float y) const = 0;
  // Sets a boolean attribute ("AXMain", "AXFocused") to true; false when that failed.
  virtual bool set_true(std::string_view attribute) = 0;
  // The same element of the same application.
  virtual bool same_as(const AxElement& other) const = 0;
};
using AxRef = std::shared_ptr<AxElement>;

class AxBackend {
 public:
  virtual ~AxBackend() = default;
  // The application element of a process; null when there is none or no accessibility bus.
  virtual AxRef application(int32_t pid) = 0;
  // The height of the main display (for frames given with a bottom-left origin).
  virtual double main_display_height() = 0;
  virtual int32_t own_pid() const = 0;
};

// AT-SPI2 where an accessibility bus runs.
AxBackend& default_ax_backend();

struct ElementChain {
  std::vector<Rect> frames;  // the element under the point first, then the ones around it
  size_t start = 0;          // the first frame large enough to highlight
};

// The element's frame when its width and height are finite.
std::optional<Rect> element_frame(const AxElement& element);
std::optional<std::string> element_role(const AxElement& element);
std::vector<AxRef> copy_element_array(const AxElement& element, std::string_view attribute);
void set_element_true(AxElement& element, std::string_view attribute);

// The application's window element that is window `number` with rectangle `rect`.
AxRef find_ax_window(const AxElement& app, uint64_t number, const Rect& rect,
                     double main_display_height);

// The deepest descendant of `element` whose frame holds `point` (at most 20 levels, 480 visits
// counted in `visits`).
AxRef deepest_element_at(const AxRef& element, bool flipped, int depth, int& visits,
                         Point window_origin, Point point, double main_display_height);

// The element under (x, y) inside window `number` of process `pid` (whose rectangle is `window`)
// and the frames around it. Blocking: accessibility calls wait up to 0.12 s each.
std::optional<ElementChain> ui_element_chain_at(int32_t pid, uint32_t number, const Rect& window,
                                                double x, double y);
std::optional<ElementChain> ui_element_chain_at(AxBackend& backend, int32_t pid, uint32_t number,
                                                const Rect& window, double x, double y);

// The on-screen window order remembered for a scrolling capture (so the capture's own windows
// shown later do not hide the target).
void remember_scroll_zorder();
void remember_scroll_zorder_if_empty();
void forget_scroll_zorder();
// A copy of the remembered order; none when nothing is remembered.
std::optional<std::vector<OnScreenWindow>> remembered_scroll_zorder();
// The same with the window list of `provider`.
void remember_scroll_zorder(ContentProvider& provider);
void remember_scroll_zorder_if_empty(ContentProvider& provider);

// Applications whose documents must not be clicked into before scrolling (office suites).
bool is_document_scroll_family(std::string_view bundle_id);

// No settings pane on Linux: logs and returns.
void open_accessibility_settings();

}  // namespace vexil_capture
