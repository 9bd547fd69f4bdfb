// Our own windows left out of the frames of display and area recordings. X11 reads the screen as
// it is, so a root grab shows the record bar, the speaker notes and our notices over what the user
// records. While a stream runs, its connection redirects the root's children (Composite,
// automatically: the screen looks the same), so the server keeps every top-level window's picture
// in a pixmap of its own; in each frame, the rectangles our windows cover are drawn again from the
// pictures of the other windows, bottom to top, over what the root shows (the desktop's picture,
// else the root's own background). Our windows are known by their role (WM_WINDOW_ROLE) or as this
// process's bars, notices and menus (by their window type), looked at once when they appear and
// again now and then. A frame where none of ours lies costs two round trips. As the screen is read
// a moment before our windows are looked for, what they covered at the frame before is painted out
// as well: a bar that moves, shrinks or goes in between is not left in the frame.
//
// A server without Composite keeps no picture of what lies under a window. There each frame is
// kept, and what our windows cover is drawn from the frame before: what lay there before they came
// (a still of it while they stay); where one of ours has stood since the first frame, what the
// desktop's picture shows, else the pixels just above and below it drawn on over it.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vexil_capture/provider.h"
#include "vexil_capture/x11/connection.h"
#include "vexil_capture/x11/grab.h"

namespace vexil_capture::x11 {

// Whether a window of `role` is one of ours that recordings leave out: every kind of our bars,
// panels, notices and helpers, and the speaker notes; pinned screenshots, which the user puts
// on the screen as content, stay.
bool left_out_of_recordings(std::string_view role);

// Whether the screen streams of the default display paint our windows out: an X server answers
// there (they do with Composite and without). Asked once.
bool streams_paint_own_windows_out();

class OwnWindowsPaintOut {
 public:
  // Whether the paint-out redirects the root's children itself, or another connection of this
  // process keeps them redirected (`hold_still_composition`) for as long as it is used.
  enum class Redirection : uint8_t { Own, HeldElsewhere };
  // With `Own`, redirects the root's children on `conn` (undone with the connection or the
  // destructor).
  OwnWindowsPaintOut(const Connection& conn, ImageGrabber& grabber,
                     Redirection redirection = Redirection::Own);
  ~OwnWindowsPaintOut();
  OwnWindowsPaintOut(const OwnWindowsPaintOut&) = delete;
  OwnWindowsPaintOut& operator=(const OwnWindowsPaintOut&) = delete;

  // `image` holds the root read from (x, y): what our windows cover of it is painted out.
  void apply(BgraImage& image, int32_t x, int32_t y);

  // A rectangle of the root.
  struct Part {
    int32_t x = 0, y = 0, w = 0, h = 0;
  };

  // What `paint_out_of_still` did.
  struct StillPaint {
    // False where the pictures of the other windows could show other than the screen would
    // without ours: nothing redirected, another program's override-redirect window (a menu, a
    // tip) over what ours cover, or a window whose picture the server does not give.
    bool faithful = true;
    std::vector<Part> covered;  // what the windows left out cover of the image
  };
  // For a still: `image` holds the root read from (x, y) with the root children `left_out` (our
  // windows left on the screen) in it; what they cover is drawn again from the pictures of the
  // other windows, those in `off_screen` (drawn off the screen, though mapped) passed over.
  StillPaint paint_out_of_still(BgraImage& image, int32_t x, int32_t y,
                                const std::set<xcb_window_t>& left_out,
                                const std::set<xcb_window_t>& off_screen);

 private:
  // A child of the root as drawn: its place with its border, and whether it is ours.
  struct Child {
    xcb_window_t id = 0;
    int32_t x = 0, y = 0, w = 0, h = 0;
    xcb_visualid_t visual = 0;
    uint8_t depth = 0;
    bool ours = false;
    bool override_redirect = false;
    Part box() const { return {x, y, w, h}; }
  };
  struct Seen {
    bool ours = false;
    uint64_t looked_at = 0;  // the frame it was last looked at
    // Whether a client's role or process was found: until then (a frame the manager has not
    // put its client in yet) the window is looked at again on the next frame.
    bool told = false;
    uint32_t untold_looks = 0;
  };
  // A root child is ours by the role of the window or of the client in its frame, or as a
  // helper window (a bar, notice or menu: helper_type) of this process.
  bool is_ours(xcb_window_t child);
  bool helper_type(const std::optional<Property>& type) const;
  std::vector<Child> viewable_children();
  std::vector<Part> covered_by_ours(std::vector<Child>& shown, const Part& frame);
  // What the children of `shown` marked ours cover of `frame`.
  std::vector<Part> covered_by_marked(const std::vector<Child>& shown, const Part& frame);
  // Copies `part` of the root from `drawable` (whose top-left lies at (dx, dy) on the root) into
  // `image` (the root from (ox, oy)).
  void copy_from(xcb_drawable_t drawable, const PixelFormat& fmt, int32_t dx, int32_t dy,
                 const Part& part, BgraImage& image, int32_t ox, int32_t oy);
  // Copies the parts of `parts` inside `box` (a rectangle of the root where `drawable`, whose
  // top-left lies at (dx, dy), has pixels) into `image`: one read of all of them. False when the
  // read failed.
  bool copy_parts_from(xcb_drawable_t drawable, const PixelFormat& fmt, int32_t dx, int32_t dy,
                       const Part& box, const std::vector<Part>& parts, BgraImage& image,
                       int32_t ox, int32_t oy);
  // Draws `covered` again from the pictures of the other windows in `shown` (Composite): what
  // the root shows there, then each window bottom to top, one read each for all the parts it
  // lies over. False when the server gave no picture of one of them.
  bool paint_from_windows(const std::vector<Child>& shown, const std::vector<Part>& covered,
                          BgraImage& image, int32_t x, int32_t y,
                          const std::optional<Part>& background_box = std::nullopt);
  // Draws `covered` again from the frame before, then keeps this frame (no Composite). In the
  // first frame, from the desktop's picture, else as extend_around does.
  void paint_from_frame_before(const std::vector<Part>& covered, BgraImage& image, int32_t x,
                               int32_t y);
  // Where nothing was seen under our windows yet: each pixel of a part takes the pixel of its
  // column just above or just below the part, the nearer one, so a plain desktop stays plain and
  // an edge across the part stays about where it was.
  void extend_around(std::vector<Part> covered, BgraImage& image, int32_t x, int32_t y);
  // Fills `part` with what the root shows there when no window lies over it: the desktop's
  // picture, else the root's own background (read as root_background does), else black.
  // The root's background is read over `background_box` (which holds `part`; the whole image
  // when none).
  void paint_root(const Part& part, BgraImage& image, int32_t ox, int32_t oy,
                  const std::optional<Part>& background_box = std::nullopt);
  // The root's own background (its colour or tile) over `frame`, from a window of ours that shows
  // its parent's background, made for the read below every other window (where it looks as the
  // root does, so the screen does not change) and destroyed at once; kept for a while. Needs the
  // redirection: none without it.
  const BgraImage* root_background(const Part& frame);

  const Connection& conn_;
  ImageGrabber& grabber_;
  std::optional<PixelFormat> root_format_;
  bool redirected_ = false;
  bool held_elsewhere_ = false;  // the redirection is another connection's to undo
  int32_t own_pid_ = 0;
  std::vector<xcb_atom_t> helper_types_;
  bool shape_ = false;  // the server has SHAPE: our windows' bounding shapes are read
  uint64_t frame_ = 0;
  std::unordered_map<xcb_window_t, Seen> seen_;
  std::vector<Part> covered_before_;  // what our windows covered at the last frame's look
  struct Kept {
    BgraImage image;
    Part at;
    uint64_t frame = 0;  // when it was read or kept
  };
  std::optional<xcb_pixmap_t> desktop_picture_;  // _XROOTPMAP_ID in this frame
  std::optional<Kept> root_background_;
  std::optional<Kept> frame_before_;  // without Composite
};

}  // namespace vexil_capture::x11
