// The displays of an X screen: RandR monitors (the primary first, then the server's order), or
// the whole root window when RandR 1.5 is missing or reports none, each with the number the
// session knows it by (ContentDisplay::id). Each display is given in
// points (the program's drawing units) and in pixels; how many pixels make a point on each
// monitor is what the interface's toolkit draws with (set_monitor_scales).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "vexil_capture/provider.h"
#include "vexil_capture/x11/connection.h"

namespace vexil_capture::x11 {

// The pixels per point on the monitor whose top-left pixel is (x, y), and its size in pixels.
struct MonitorScale {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  double scale = 1;
};

// Replaces the scales read_displays applies. A monitor none of them starts at takes the first
// one's scale; without any a point is a pixel. Safe on any thread.
void set_monitor_scales(std::vector<MonitorScale> scales);

// The numbers the session knows its displays by, from 0. A monitor listed for the first time
// takes the lowest number no other monitor listed with it holds; it keeps that number while it
// stays, whatever the order of the list and whichever others come and go, and takes it again when
// it comes back (unless a monitor that stayed holds it by then). Not thread-safe.
class DisplayNumbers {
 public:
  // The numbers of the monitors listed now, known by their names, in their order.
  std::vector<uint32_t> number(const std::vector<uint32_t>& names);

 private:
  std::map<uint32_t, uint32_t> remembered_;  // name → its number
  std::set<uint32_t> listed_;                // the names of the last listing
};

// True when the server offers RandR 1.5 monitors (asks the server once per call).
bool has_randr_monitors(const Connection& conn);

// `randr_monitors`: the answer of has_randr_monitors for this connection. A display's points keep
// its pixel origin (as the toolkit places its screens) and divide its size by the scale.
std::vector<ContentDisplay> read_displays(const Connection& conn, bool randr_monitors);

// Root pixel coordinates of a global point, through the display whose points hold it (else the
// nearest); unchanged without displays.
Point points_to_pixels(const std::vector<ContentDisplay>& displays, Point at);
// Global points of root pixel coordinates, through the display whose pixels hold them.
Point pixels_to_points(const std::vector<ContentDisplay>& displays, Point at);
// The same through the monitors of set_monitor_scales, without asking the server.
Point pixels_to_points(Point at);
// A rectangle of root pixels in global points (its origin mapped, its size divided by the scale
// of the display holding the origin).
Rect pixels_to_points(const std::vector<ContentDisplay>& displays, const Rect& pixels);

}  // namespace vexil_capture::x11
