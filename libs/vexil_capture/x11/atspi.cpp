// The accessibility backend on Linux: AT-SPI2 element trees, used only where an accessibility bus
// can be reached (so a desktop without one never waits on D-Bus). libatspi is not thread-safe:
// every call goes through one lock.
#include <atspi/atspi.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "vexil_capture/accessibility.h"
#include "vexil_capture/content.h"
#include "vexil_capture/x11/connection.h"
#include "vexil_core/xdg.h"

namespace vexil_capture {

namespace {

constexpr int kTimeoutMs = 120;  // per accessibility call
constexpr int kMaxHitDepth = 32;

std::recursive_mutex g_atspi_mu;

// Whether an accessibility bus can be found without starting anything: its address in the
// environment or on the root window, or a session bus that can tell it.
bool bus_reachable() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  if (set("AT_SPI_BUS_ADDRESS") || set("DBUS_SESSION_BUS_ADDRESS")) return true;
  if (auto runtime = vexil_core::xdg::runtime_dir()) {
    struct stat st {};
    if (stat((*runtime / "bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return true;
  }
  auto conn = x11::Connection::open();
  if (!conn) return false;
  return conn.value()
      ->property(conn.value()->root(), conn.value()->atom("AT_SPI_BUS"), 4096)
      .has_value();
}

bool atspi_ready() {
  static const bool ready = [] {
    if (!bus_reachable()) return false;
    std::lock_guard lock(g_atspi_mu);
    int rc = atspi_init();
    if (rc != 0 && rc != 1) return false;
    atspi_set_timeout(kTimeoutMs, kTimeoutMs);
    return true;
  }();
  return ready;
}

void clear(GError*& e) {
  if (e) g_error_free(e);
  e = nullptr;
}

std::string ax_role(AtspiRole role) {
  switch (role) {
    case ATSPI_ROLE_APPLICATION:
      return "AXApplication";
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
    case ATSPI_ROLE_DIALOG:
    case ATSPI_ROLE_ALERT:
    case ATSPI_ROLE_FILE_CHOOSER:
      return "AXWindow";
    case ATSPI_ROLE_MENU_BAR:
      return "AXMenuBar";
    case ATSPI_ROLE_UNKNOWN:
    case ATSPI_ROLE_INVALID:
      return "AXUnknown";
    case ATSPI_ROLE_SEPARATOR:
      return "AXSplitter";
    default: {
      gchar* name = atspi_role_get_name(role);
      std::string out = name ? name : "";
      g_free(name);
      return out;
    }
  }
}

class AtspiElement : public AxElement {
 public:
  explicit AtspiElement(AtspiAccessible* obj) : obj_(obj) {}  // takes the reference
  ~AtspiElement() override {
    std::lock_guard lock(g_atspi_mu);
    g_object_unref(obj_);
  }

  static AxRef wrap(AtspiAccessible* obj) {
    return obj ? std::make_shared<AtspiElement>(obj) : nullptr;
  }

  std::optional<Rect> frame() const override {
    std::lock_guard lock(g_atspi_mu);
    AtspiComponent* comp = atspi_accessible_get_component_iface(obj_);
    if (!comp) return std::nullopt;
    GError* e = nullptr;
    AtspiRect* r = atspi_component_get_extents(comp, ATSPI_COORD_TYPE_SCREEN, &e);
    g_object_unref(comp);
    std::optional<Rect> out;
    if (r && !e) out = Rect{double(r->x), double(r->y), double(r->width), double(r->height)};
    g_free(r);
    clear(e);
    return out;
  }

  std::optional<std::string> role() const override {
    std::lock_guard lock(g_atspi_mu);
    GError* e = nullptr;
    AtspiRole role = atspi_accessible_get_role(obj_, &e);
    if (e) {
      clear(e);
      return std::nullopt;
    }
    return ax_role(role);
  }

  std::vector<AxRef> elements(std::string_view attribute) const override {
    if (attribute != "AXChildren" && attribute != "AXWindows") return {};
    std::lock_guard lock(g_atspi_mu);
    std::vector<AxRef> out;
    GError* e = nullptr;
    int n = atspi_accessible_get_child_count(obj_, &e);
    clear(e);
    for (int i = 0; i < n && i < 4096; ++i) {
      AtspiAccessible* kid = atspi_accessible_get_child_at_index(obj_, i, &e);
      clear(e);
      if (kid) out.push_back(wrap(kid));
    }
    return out;
  }

  AxRef parent() const override {
    std::lock_guard lock(g_atspi_mu);
    GError* e = nullptr;
    AtspiAccessible* p = atspi_accessible_get_parent(obj_, &e);
    clear(e);
    return wrap(p);
  }

  // The deepest element at a screen point, descending from the windows of an application.
  AxRef element_at(float x, float y) const override {
    for (const AxRef& window : elements("AXWindows")) {
      auto f = window->frame();
      if (!f || !(f->x <= x && x < f->x + f->width && f->y <= y && y < f->y + f->height)) continue;
      std::lock_guard lock(g_atspi_mu);
      AtspiAccessible* cur = static_cast<AtspiElement&>(*window).obj_;
      g_object_ref(cur);
      for (int depth = 0; depth < kMaxHitDepth; ++depth) {
        AtspiComponent* comp = atspi_accessible_get_component_iface(cur);
        if (!comp) break;
        GError* e = nullptr;
        AtspiAccessible* next = atspi_component_get_accessible_at_point(
            comp, static_cast<gint>(x), static_cast<gint>(y), ATSPI_COORD_TYPE_SCREEN, &e);
        g_object_unref(comp);
        clear(e);
        if (!next || next == cur) {
          if (next) g_object_unref(next);
          break;
        }
        g_object_unref(cur);
        cur = next;
      }
      return wrap(cur);
    }
    return nullptr;
  }

  bool set_true(std::string_view attribute) override {
    if (attribute != "AXFocused") return false;  // windows are raised through the window manager
    std::lock_guard lock(g_atspi_mu);
    AtspiComponent* comp = atspi_accessible_get_component_iface(obj_);
    if (!comp) return false;
    GError* e = nullptr;
    bool ok = atspi_component_grab_focus(comp, &e);
    g_object_unref(comp);
    clear(e);
    return ok;
  }

  bool same_as(const AxElement& other) const override {
    auto* o = dynamic_cast<const AtspiElement*>(&other);
    return o && o->obj_ == obj_;  // libatspi keeps one object per remote element
  }

 private:
  AtspiAccessible* obj_;
};

class AtspiBackend : public AxBackend {
 public:
  AxRef application(int32_t pid) override {
    if (pid < 1 || !atspi_ready()) return nullptr;
    std::lock_guard lock(g_atspi_mu);
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop) return nullptr;
    GError* e = nullptr;
    int n = atspi_accessible_get_child_count(desktop, &e);
    clear(e);
    AtspiAccessible* found = nullptr;
    for (int i = 0; i < n && !found; ++i) {
      AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, &e);
      clear(e);
      if (!app) continue;
      guint app_pid = atspi_accessible_get_process_id(app, &e);
      clear(e);
      if (static_cast<int32_t>(app_pid) == pid)
        found = app;
      else
        g_object_unref(app);
    }
    g_object_unref(desktop);
    return AtspiElement::wrap(found);
  }

  double main_display_height() override {
    auto content = default_backend().provider.shareable_content(false);
    if (!content || content->displays.empty()) return 0;
    return content->displays.front().bounds.height;
  }

  int32_t own_pid() const override { return static_cast<int32_t>(getpid()); }
};

}  // namespace

AxBackend& default_ax_backend() {
  static AtspiBackend backend;
  return backend;
}

}  // namespace vexil_capture
