// The compositor: one full-target pass that draws the background, the drop shadow, the device
// frame, the screen card (rounded, optionally tilted, with the loupe, overlays, click ring and
// cursor), the camera picture and the keystroke display; and fs_mix, which blends two frames.
// Positions are output pixels, origin top-left, y down: the target is stored y-down, so a pixel
// is gl_FragCoord.xy as it is. Textures hold BGRA bytes read through an R<->B swizzle; the result
// is written as .bgra so that reading the target back as RGBA yields BGRA bytes.
// The program is built three times with one of VEXIL_VERTEX, VEXIL_FS_MAIN, VEXIL_FS_MIX defined.

precision highp float;
precision highp int;

#ifdef VEXIL_VERTEX

vec4 vs_main(int vid) {
  float x = vid == 2 ? 3.0 : -1.0;
  float y = vid == 1 ? 3.0 : -1.0;
  return vec4(x, y, 0.0, 1.0);
}

void main() { gl_Position = vs_main(gl_VertexID); }

#else

out vec4 frag_out;

float cover(float d, float feather) {
  float w = max(feather, 1.0);
  return 1.0 - smoothstep(-w, w, d);
}

float sd_round_box(vec2 p, vec2 b, float r) {
  vec2 q = abs(p) - b + r;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

float sd_circle(vec2 p, float r) { return length(p) - r; }

float sd_segment(vec2 p, vec2 a, vec2 b) {
  vec2 pa = p - a;
  vec2 ba = b - a;
  float h = clamp(dot(pa, ba) / max(dot(ba, ba), 0.0001), 0.0, 1.0);
  return length(pa - ba * h);
}

float sd_triangle(vec2 p, vec2 p0, vec2 p1, vec2 p2) {
  vec2 e0 = p1 - p0;
  vec2 e1 = p2 - p1;
  vec2 e2 = p0 - p2;
  vec2 v0 = p - p0;
  vec2 v1 = p - p1;
  vec2 v2 = p - p2;
  vec2 pq0 = v0 - e0 * clamp(dot(v0, e0) / max(dot(e0, e0), 1e-6), 0.0, 1.0);
  vec2 pq1 = v1 - e1 * clamp(dot(v1, e1) / max(dot(e1, e1), 1e-6), 0.0, 1.0);
  vec2 pq2 = v2 - e2 * clamp(dot(v2, e2) / max(dot(e2, e2), 1e-6), 0.0, 1.0);
  float s = sign(e0.x * e2.y - e0.y * e2.x);
  if (abs(s) < 1e-6) s = 1.0;
  vec2 d = min(min(vec2(dot(pq0, pq0), s * (v0.x * e0.y - v0.y * e0.x)),
                   vec2(dot(pq1, pq1), s * (v1.x * e1.y - v1.y * e1.x))),
               vec2(dot(pq2, pq2), s * (v2.x * e2.y - v2.y * e2.x)));
  return -sqrt(d.x) * sign(d.y);
}

float sd_diamond(vec2 p, vec2 c, float r) {
  vec2 q = abs(p - c);
  return q.x + q.y - r;
}

#endif

#ifdef VEXIL_FS_MAIN


struct Overlay {
  vec4 geo;
  vec4 look;
  vec4 color;
  int shape;
  int mode;
  int p0;
  int p1;
};

layout(std140) uniform Uniforms {
  vec2 out_size;
  vec2 pad0;
  vec4 bg0;
  vec4 bg1;
  vec4 video_rect;
  vec4 crop_uv;
  vec4 pip_rect;
  vec4 pip_border;
  vec4 cursor_color;
  vec4 extra;
  vec4 cursor;
  vec4 motion;
  vec4 motion_extra;
  int bg_fill;
  int has_video;
  int has_camera;
  int pip_round;
  int pip_mirror;
  int has_cursor;
  int cursor_kind;
  int overlay_count;
  int reserved0;
  int tail0;
  int tail1;
  int tail2;
  vec4 cinematic;
  vec4 keystroke_rect;
  int has_keystroke;
  int ks_pad0;
  int ks_pad1;
  int ks_pad2;
  Overlay overlays[8];
} u;

uniform sampler2D video;
uniform sampler2D camera;
uniform sampler2D background;
uniform sampler2D reserved_tex;
uniform sampler2D keystroke;

const float PI = 3.14159265;

bool tilted() { return u.cinematic.w > 0.5; }
bool loupe_mode() { return u.tail0 == 1; }

float card_radius_raw() {
  return min(max(u.extra.x, 0.0), 0.5 * min(u.video_rect.z, u.video_rect.w));
}

// Values that depend only on the block, worked out once per pixel in main (llvmpipe does not
// hoist them out of the many helpers that ask).
bool g_joined;
float g_card_radius;
int g_frame_kind;
vec4 g_box;
float g_box_radius;

bool split_joined() { return g_joined; }

bool split_joined_of_block() {
  if (u.has_video != 1 || u.has_camera != 1) return false;
  vec4 s = u.video_rect;
  vec4 c = u.pip_rect;
  float tol = 2.5;
  bool rows = abs(s.w - c.w) <= tol && abs(s.y - c.y) <= tol &&
              (abs(c.x + c.z - s.x) <= tol || abs(s.x + s.z - c.x) <= tol);
  bool cols = abs(s.z - c.z) <= tol && abs(s.x - c.x) <= tol &&
              (abs(c.y + c.w - s.y) <= tol || abs(s.y + s.w - c.y) <= tol);
  return rows || cols;
}

vec4 union_rect() {
  vec2 lo = min(u.video_rect.xy, u.pip_rect.xy);
  vec2 hi = max(u.video_rect.xy + u.video_rect.zw, u.pip_rect.xy + u.pip_rect.zw);
  return vec4(lo, hi - lo);
}

float rect_cover(vec2 px, vec4 r, float radius, float feather) {
  vec2 half_size = 0.5 * r.zw;
  float rr = min(max(radius, 0.0), min(half_size.x, half_size.y));
  return cover(sd_round_box(px - (r.xy + half_size), half_size, rr), feather);
}

float combined_card_cover(vec2 px) {
  if (!split_joined()) return 1.0;
  return rect_cover(px, union_rect(), u.extra.x, 1.2);
}

vec3 rotate_plane(vec2 p, float yaw, float pitch, float persp) {
  vec3 q = vec3(p.x, p.y * cos(pitch), p.y * sin(pitch));
  vec3 r = vec3(q.x * cos(yaw) + q.z * sin(yaw), q.y, -q.x * sin(yaw) + q.z * cos(yaw));
  float w = max(1.0 - r.z * persp, 0.18);
  return vec3(r.xy / w, r.z);
}

void cinematic_corners(out vec2 c0, out vec2 c1, out vec2 c2, out vec2 c3) {
  vec2 half_size = max(0.5 * u.video_rect.zw, vec2(1.0));
  vec2 centre = u.video_rect.xy + 0.5 * u.video_rect.zw;
  float yaw = u.cinematic.x;
  float pitch = u.cinematic.y;
  float persp = u.cinematic.z;
  c0 = centre + rotate_plane(vec2(-1.0, -1.0), yaw, pitch, persp).xy * half_size;
  c1 = centre + rotate_plane(vec2(1.0, -1.0), yaw, pitch, persp).xy * half_size;
  c2 = centre + rotate_plane(vec2(1.0, 1.0), yaw, pitch, persp).xy * half_size;
  c3 = centre + rotate_plane(vec2(-1.0, 1.0), yaw, pitch, persp).xy * half_size;
}

float cross2(vec2 s, vec2 t) { return s.x * t.y - s.y * t.x; }

vec2 inv_bilinear(vec2 p, vec2 a, vec2 b, vec2 c, vec2 d) {
  vec2 e = b - a;
  vec2 f = d - a;
  vec2 g = a - b + c - d;
  vec2 h = p - a;
  float k2 = cross2(g, f);
  float k1 = cross2(e, f) + cross2(h, g);
  float k0 = cross2(h, e);
  if (abs(k2) < 1e-5) {
    float v = abs(k1) < 1e-5 ? 0.0 : -k0 / k1;
    float uu = (h.x - f.x * v) / max(e.x + g.x * v, 1e-5);
    return vec2(uu, v);
  }
  float disc = k1 * k1 - 4.0 * k0 * k2;
  if (disc < 0.0) return vec2(-1.0);
  float sq = sqrt(disc);
  float v = (-k1 - sq) / (2.0 * k2);
  float uu = (h.x - f.x * v) / max(e.x + g.x * v, 1e-5);
  if (uu >= -0.08 && uu <= 1.08 && v >= -0.08 && v <= 1.08) return vec2(uu, v);
  v = (-k1 + sq) / (2.0 * k2);
  uu = (h.x - f.x * v) / max(e.x + g.x * v, 1e-5);
  return vec2(uu, v);
}

vec2 source_to_pixel(vec2 src) {
  if (loupe_mode()) return u.video_rect.xy + src * u.video_rect.zw;
  vec2 local = (src - u.crop_uv.xy) / max(u.crop_uv.zw, vec2(0.0001));
  if (!tilted()) return u.video_rect.xy + local * u.video_rect.zw;
  vec2 c0, c1, c2, c3;
  cinematic_corners(c0, c1, c2, c3);
  vec2 top = mix(c0, c1, local.x);
  vec2 bottom = mix(c3, c2, local.x);
  return mix(top, bottom, local.y);
}

float card_radius() { return g_card_radius; }

// The card point a pixel shows (xy) and how much of the pixel the card covers (z).
vec3 map_card(vec2 px) {
  vec4 r = u.video_rect;
  if (!tilted()) return vec3(px, rect_cover(px, r, card_radius(), 1.2));
  vec2 c0, c1, c2, c3;
  cinematic_corners(c0, c1, c2, c3);
  vec2 uv = inv_bilinear(px, c0, c1, c2, c3);
  vec2 point = r.xy + uv * r.zw;
  return vec3(point, rect_cover(point, r, card_radius(), 1.2));
}

vec4 sample_video(vec2 px) {
  vec2 local = (px - u.video_rect.xy) / max(u.video_rect.zw, vec2(1.0));
#ifndef VEXIL_NO_LOUPE
  if (loupe_mode()) return textureLod(video, clamp(local, 0.0, 1.0), 0.0);
#endif
  vec2 uv = u.crop_uv.xy + local * u.crop_uv.zw;
  int flags = int(u.motion_extra.y + 0.5);
  bool screen_blur = (flags & 2) != 0;
  bool zoom_blur = (flags & 4) != 0;
#ifdef VEXIL_NO_MOTION
  screen_blur = zoom_blur = false;
#endif
  if ((screen_blur || zoom_blur) && abs(u.motion.z) + abs(u.motion.w) + abs(u.motion_extra.x) >= 0.00015) {
    vec2 centre = u.crop_uv.xy + 0.5 * u.crop_uv.zw;
    vec4 sum = textureLod(video, clamp(uv, 0.0, 1.0), 0.0);
    for (int i = 1; i <= 4; ++i) {
      float t = float(i) / 4.0;
      vec2 s = uv;
      if (screen_blur) s -= u.motion.zw * t * 0.65;
      if (zoom_blur) s = centre + (s - centre) * (1.0 + u.motion_extra.x * t * 0.35);
      sum += textureLod(video, clamp(s, 0.0, 1.0), 0.0);
    }
    return sum / 5.0;
  }
  return textureLod(video, clamp(uv, 0.0, 1.0), 0.0);
}

// ---- device frames ----

// Insets of the frame around the card: top, right, bottom, left.
vec4 device_insets(int kind) {
  float m = min(u.video_rect.z, u.video_rect.w);
  if (kind == 1) return vec4(clamp(28.0 * m / 800.0, 22.0, 40.0), 1.0, 1.0, 1.0);
  if (kind == 2) return vec4(clamp(18.0 * m / 390.0, 12.0, 32.0));
  if (kind == 3) return vec4(clamp(14.0 * m / 600.0, 10.0, 24.0));
  if (kind == 4) return vec4(clamp(54.0 * m / 800.0, 42.0, 72.0), 1.0, 1.0, 1.0);
  if (kind == 5) return vec4(clamp(50.0 * m / 800.0, 38.0, 68.0), 1.0, 1.0, 1.0);
  return vec4(0.0);
}

int frame_kind() { return g_frame_kind; }

vec4 chrome_box(out float radius) {
  radius = g_box_radius;
  return g_box;
}

// The box that carries the frame (x, y, w, h) and its corner radius.
vec4 chrome_box_of_block(out float radius) {
  int kind = frame_kind();
  float cr = card_radius();
  if (split_joined()) {
    vec4 r = union_rect();
    radius = min(max(u.extra.x, 0.0), 0.5 * min(r.z, r.w));
    return r;
  }
  vec4 ins = device_insets(kind);
  vec4 r = u.video_rect;
  vec4 box = vec4(r.x - ins.w, r.y - ins.x, r.z + ins.y + ins.w, r.w + ins.x + ins.z);
  if (kind == 1) radius = max(cr, 0.35 * ins.x);
  else if (kind == 2) radius = max(cr, 2.1 * ins.x);
  else if (kind == 3) radius = max(cr, 1.35 * ins.x);
  else if (kind == 4 || kind == 5) radius = max(cr, 8.0);
  else radius = cr;
  radius = min(radius, 0.5 * min(box.z, box.w));
  return box;
}

float lights(vec2 p, vec2 box_corner, float top, float r, vec2 first, inout vec3 col, vec3 a,
             vec3 b, vec3 c) {
  vec2 centre = box_corner + first * top;
  float covered = 0.0;
  for (int i = 0; i < 3; ++i) {
    vec2 ci = centre + vec2(float(i) * 2.7 * r, 0.0);
    float k = cover(sd_circle(p - ci, r), 1.0);
    vec3 light = i == 0 ? a : (i == 1 ? b : c);
    col = mix(col, light, k);
    covered = max(covered, k);
  }
  return covered;
}

vec4 draw_device_chrome(vec4 col, vec2 p) {
  int kind = frame_kind();
  if (kind == 0) return col;
  float box_r;
  vec4 box = chrome_box(box_r);
  vec4 ins = device_insets(kind);
  float top = ins.x;
  vec2 box_half = 0.5 * box.zw;
  float d_box = sd_round_box(p - (box.xy + box_half), box_half, box_r);
  float in_box = cover(d_box, 1.2);
  float in_card = rect_cover(p, u.video_rect, card_radius(), 1.2);
  float bezel = clamp(in_box - in_card, 0.0, 1.0);
  if (bezel <= 0.0) return col;
  vec3 bezel_col;
  if (kind == 1) bezel_col = vec3(0.890, 0.890, 0.910);
  else if (kind == 2) bezel_col = vec3(0.078, 0.078, 0.082);
  else if (kind == 3) bezel_col = vec3(0.110, 0.110, 0.118);
  else if (kind == 4) bezel_col = vec3(0.871, 0.878, 0.890);
  else bezel_col = vec3(0.949, 0.949, 0.969);
  vec3 c = bezel_col;
  vec3 red = vec3(1.00, 0.37, 0.34);
  vec3 amber = vec3(1.00, 0.74, 0.18);
  vec3 green = vec3(0.16, 0.78, 0.25);
  vec2 corner = box.xy;
  if (kind == 1) {
    lights(p, corner, top, 0.14 * top, vec2(0.42, 0.50), c, red, amber, green);
  } else if (kind == 2) {
    float m = min(u.video_rect.z, u.video_rect.w);
    float w = min(0.30 * u.video_rect.z, 126.0 * m / 390.0);
    float h = min(0.62 * top, 34.0 * m / 390.0);
    vec2 centre = vec2(u.video_rect.x + 0.5 * u.video_rect.z, u.video_rect.y + 0.62 * h);
    float k = cover(sd_round_box(p - centre, vec2(0.5 * w, 0.5 * h), 0.5 * min(w, h)), 1.0);
    c = mix(c, vec3(0.0), k);
  } else if (kind == 3) {
    vec2 centre = vec2(box.x + 0.5 * box.z, box.y + 0.5 * top);
    float k = cover(sd_circle(p - centre, max(0.14 * top, 2.2)), 1.0);
    c = mix(c, vec3(0.02, 0.02, 0.03), k);
  } else {
    bool chrome = kind == 4;
    float r = chrome ? max(0.065 * top, 3.0) : 0.12 * top;
    vec2 first = chrome ? vec2(0.36, 0.28) : vec2(0.42, 0.32);
    if (chrome) {
      lights(p, corner, top, r, first, c, vec3(0.92, 0.26, 0.21), vec3(0.98, 0.75, 0.18),
             vec3(0.20, 0.73, 0.35));
    } else {
      lights(p, corner, top, r, first, c, red, amber, green);
    }
    vec2 half_field = chrome ? vec2(0.42 * u.video_rect.z, 0.16 * top)
                             : vec2(0.38 * u.video_rect.z, 0.18 * top);
    vec2 centre = vec2(box.x + 0.5 * box.z, box.y + (chrome ? 0.68 : 0.70) * top);
    float k = cover(sd_round_box(p - centre, half_field, min(half_field.x, half_field.y)), 1.0);
    c = mix(c, vec3(1.0), k);
  }
  col = vec4(mix(col.rgb, c, bezel), col.a + bezel * (1.0 - col.a));
  float rim = cover(abs(d_box) - 0.7, 1.0) * in_box;
  col.rgb = mix(col.rgb, vec3(1.0), 0.16 * rim);
  return col;
}

// ---- line styles and overlays ----

float dash_mask(float along, float stroke, int kind) {
  float s = along + 10000.0;
  if (kind <= 0) return 1.0;
  if (kind == 1) {
    float dash = max(2.4 * stroke, 8.0);
    float period = dash * 1.65;
    return mod(s, period) < dash ? 1.0 : 0.0;
  }
  if (kind == 2) {
    float period = max(1.6 * stroke, 5.0);
    float dot_len = max(0.55 * stroke, 1.6);
    return mod(s, period) < dot_len ? 1.0 : 0.0;
  }
  if (kind == 4 || kind == 5) {
    float dash = kind == 4 ? max(5.5 * stroke, 18.0) : max(1.2 * stroke, 4.0);
    float gap = kind == 4 ? max(1.8 * stroke, 6.0) : max(0.9 * stroke, 3.0);
    return mod(s, dash + gap) < dash ? 1.0 : 0.0;
  }
  float dash = max(3.2 * stroke, 10.0);
  float gap = max(1.1 * stroke, 4.0);
  float dot_len = max(0.7 * stroke, 2.0);
  int dots = kind == 3 ? 1 : 2;
  float period = dash + gap + float(dots) * (dot_len + gap);
  float m = mod(s, period);
  if (m < dash) return 1.0;
  m -= dash + gap;
  for (int i = 0; i < 2; ++i) {
    if (i >= dots) break;
    if (m >= 0.0 && m < dot_len) return 1.0;
    m -= dot_len + gap;
  }
  return 0.0;
}

float rounded_box_along(vec2 p, vec2 b, float r) {
  r = clamp(r, 0.0, min(b.x, b.y));
  vec2 inner = b - r;
  float arc = 0.5 * PI * r;
  float top_len = 2.0 * inner.x;
  float side_len = 2.0 * inner.y;
  if (abs(p.x) > inner.x && abs(p.y) > inner.y) {
    vec2 c = sign(p) * inner;
    vec2 d = p - c;
    // Angle inside the quarter, measured clockwise from the edge the walk arrives on.
    float a;
    float base;
    if (p.x > 0.0 && p.y < 0.0) {
      a = atan(d.x, -d.y);
      base = top_len;
    } else if (p.x > 0.0) {
      a = atan(d.y, d.x);
      base = top_len + arc + side_len;
    } else if (p.y > 0.0) {
      a = atan(-d.x, d.y);
      base = 2.0 * top_len + 2.0 * arc + side_len;
    } else {
      a = atan(-d.y, -d.x);
      base = 2.0 * top_len + 3.0 * arc + 2.0 * side_len;
    }
    return base + clamp(a, 0.0, 0.5 * PI) * r;
  }
  if (abs(p.y) * inner.x >= abs(p.x) * inner.y) {
    if (p.y < 0.0) return p.x + inner.x;
    return top_len + 2.0 * arc + side_len + (inner.x - p.x);
  }
  if (p.x > 0.0) return top_len + arc + (p.y + inner.y);
  return 2.0 * top_len + 3.0 * arc + side_len + (inner.y - p.y);
}

vec4 arrow_coverage_mix(vec4 col, Overlay o, vec2 p) {
  vec2 origin = u.video_rect.xy;
  vec2 a = origin + o.geo.xy;
  vec2 b = origin + o.geo.zw;
  float len = length(b - a);
  vec2 dir = (b - a) / max(len, 1.0);
  vec2 n = vec2(-dir.y, dir.x);
  float stroke = max(o.look.w, 2.0);
  float head = max(2.4 * stroke, 10.0);
  int style = int(o.color.w + 0.5);
  int kind = o.p0;
  float cov;
  if (kind == 7) {
    float tail = max(0.10 * stroke, 0.6);
    float neck = max(0.58 * stroke, tail + 0.5);
    float wing = max(2.55 * stroke, 2.2 * neck);
    float hl = clamp(max(3.4 * stroke, 11.0), 0.18 * len, 0.45 * len);
    vec2 base = b - dir * hl;
    float d_shaft = max(sd_triangle(p, a - n * tail, a + n * tail, base + n * neck),
                        -1e9);
    d_shaft = min(d_shaft, sd_triangle(p, a - n * tail, base + n * neck, base - n * neck));
    float d_head = sd_triangle(p, b, base + n * wing, base - n * wing);
    cov = cover(min(d_shaft, d_head), 1.0);
  } else {
    float along = dot(p - a, dir);
    cov = cover(sd_segment(p, a, b) - 0.5 * stroke, 1.2);
    if (style != 0) cov *= dash_mask(along, stroke, style);
    vec2 w1 = b - dir * head - n * 0.55 * head;
    vec2 w2 = b - dir * head + n * 0.55 * head;
    float hc = 0.0;
    if (kind == 1) {
      hc = cover(min(sd_segment(p, b, w1), sd_segment(p, b, w2)) - 0.5 * stroke, 1.2);
    } else if (kind == 2 || kind == 3) {
      hc = cover(sd_triangle(p, b, w1, w2), 1.0);
      if (kind == 3) {
        vec2 t1 = a + dir * head - n * 0.55 * head;
        vec2 t2 = a + dir * head + n * 0.55 * head;
        hc = max(hc, cover(sd_triangle(p, a, t1, t2), 1.0));
      }
    } else if (kind == 4) {
      vec2 s1 = b - dir * 1.35 * head - n * 0.38 * head;
      vec2 s2 = b - dir * 1.35 * head + n * 0.38 * head;
      hc = cover(min(sd_segment(p, b, s1), sd_segment(p, b, s2)) - 0.45 * stroke, 1.2);
    } else if (kind == 5) {
      hc = cover(sd_diamond(p, b, 0.42 * head), 1.0);
    } else if (kind == 6) {
      hc = cover(sd_circle(p - b, 0.28 * head), 1.0);
    }
    cov = max(cov, hc);
  }
  float k = clamp(cov * o.look.x, 0.0, 1.0);
  return mix(col, vec4(o.color.rgb, 1.0), k);
}

vec4 apply_overlays(vec4 col, vec2 p) {
  int count = min(u.overlay_count, 8);
  vec2 origin = u.video_rect.xy;
  for (int i = 0; i < 8; ++i) {
    if (i >= count) break;
    Overlay o = u.overlays[i];
    if (o.mode == 3) {
      col = arrow_coverage_mix(col, o, p);
      continue;
    }
    vec2 centre = origin + o.geo.xy;
    vec2 half_size = 0.5 * o.geo.zw;
    float small = min(half_size.x, half_size.y);
    vec2 q = p - centre;
    float d;
    if (o.shape == 0) d = sd_circle(q, small);
    else if (o.shape == 1) d = sd_round_box(q, half_size, small * o.look.z);
    else d = sd_round_box(q, half_size, 0.0);
    // For pixelate look.y is the block size, not a feather.
    float feather = o.mode == 4 ? 0.0 : o.look.y;
    float inside = cover(d, 1.0 + feather * small);
    float opacity = o.look.x;
    if (o.mode == 0) {
      col = mix(col, vec4(o.color.rgb, 1.0), inside * opacity);
    } else if (o.mode == 1) {
      col.rgb *= 1.0 - opacity * (1.0 - inside);
    } else if (o.mode == 2) {
      float width = max(o.look.w, 1.5);
      float ring = cover(abs(d) - 0.5 * width, 1.2);
      int style = int(o.color.w + 0.5);
      if (style != 0) {
        float along = o.shape == 0 ? (atan(q.y, q.x) + PI) * max(half_size.x + half_size.y, 1.0)
                                   : rounded_box_along(q, half_size,
                                                       o.shape == 1 ? small * o.look.z : 0.0);
        ring *= dash_mask(along, width, style);
      }
      col = mix(col, vec4(o.color.rgb, 1.0), ring * opacity);
    } else if (o.mode == 4) {
      float bs = max(o.look.y, 6.0);
      vec2 block = floor((p - origin) / bs) * bs + 0.5 * bs + origin;
      vec4 s = sample_video(block);
      col = mix(col, s, inside * opacity);
    } else if (o.mode == 5) {
      {
        float spacing = 0.45 * max(o.look.w, 4.0);
        vec4 sum = vec4(0.0);
        for (int y = -2; y <= 2; ++y) {
          for (int x = -2; x <= 2; ++x) sum += sample_video(p + vec2(float(x), float(y)) * spacing);
        }
        col = mix(col, sum / 25.0, inside * opacity);
      }
    } else if (o.mode == 6) {
      float a = clamp(inside * opacity, 0.0, 1.0);
      vec3 ink = o.color.rgb;
      col.rgb = mix(col.rgb, col.rgb * mix(vec3(1.0), ink, 0.62) + 0.14 * ink, a);
    }
  }
  return col;
}

// ---- loupe, cursor, click ----

vec4 draw_glass_loupe(vec4 col, vec2 p) {
  float zoom = 1.0 / max(max(u.crop_uv.z, u.crop_uv.w), 0.05);
  float amount = clamp((zoom - 1.0) / 0.75, 0.0, 1.0);
  if (amount < 0.02) return col;
  vec2 crop_centre = u.crop_uv.xy + 0.5 * u.crop_uv.zw;
  vec2 centre = u.video_rect.xy + crop_centre * u.video_rect.zw;
  float radius = min(u.video_rect.z, u.video_rect.w) * (0.17 + 0.11 * amount);
  float dist = length(p - centre);
  float inside = cover(dist - radius, 1.6);
  float ring = cover(dist - 1.04 * radius, 0.28 * radius) * (1.0 - inside);
  col.rgb = mix(col.rgb, vec3(0.0), 0.28 * amount * ring);
  vec2 nrm = (p - centre) / max(radius, 1.0);
  vec2 src = crop_centre + nrm * (1.0 + 0.06 * dot(nrm, nrm)) * 0.5 * u.crop_uv.zw;
  vec4 s = textureLod(video, clamp(src, 0.0, 1.0), 0.0);
  s.rgb = mix(s.rgb, s.rgb * vec3(0.97, 0.99, 1.03), 0.18);
  col = mix(col, s, inside * amount);
  col.rgb = mix(col.rgb, vec3(0.82, 0.90, 1.0), 0.55 * amount * cover(abs(dist - radius) - 1.1, 2.2));
  col.rgb = mix(col.rgb, vec3(0.12, 0.14, 0.18),
                0.22 * amount * cover(abs(dist - (radius - 3.2)) - 0.7, 1.4));
  vec2 spot = centre + vec2(-0.38, -0.42) * radius;
  float glass = cover(dist - 0.82 * radius, 0.18 * radius);
  float hl = cover(length(p - spot) - 0.20 * radius, 0.16 * radius) * glass;
  col.rgb = mix(col.rgb, vec3(1.0), 0.38 * amount * hl);
  return col;
}

float cursor_mask(vec2 p, float size, int kind) {
  if (kind == 1) return cover(sd_circle(p, 0.28 * size), 1.2);
  if (kind == 2) {
    float h = sd_round_box(p, vec2(0.45 * size, 0.08 * size), 0.0);
    float v = sd_round_box(p, vec2(0.08 * size, 0.45 * size), 0.0);
    return cover(min(h, v), 0.8);
  }
  if (kind == 3) return cover(abs(sd_circle(p, 0.42 * size)), 2.2);
  if (kind == 4) {
    float stem = sd_round_box(p, vec2(0.07 * size, 0.38 * size), 0.0);
    float top = sd_round_box(p - vec2(0.0, -0.38 * size), vec2(0.22 * size, 0.07 * size), 0.0);
    float bottom = sd_round_box(p - vec2(0.0, 0.38 * size), vec2(0.22 * size, 0.07 * size), 0.0);
    return cover(min(stem, min(top, bottom)), 0.8);
  }
  if (kind == 5) {
    vec2 q = p + vec2(0.08, 0.12) * size;
    float palm = sd_round_box(q - vec2(0.04, 0.10) * size, vec2(0.20, 0.28) * size, 4.0);
    float finger = sd_round_box(q - vec2(-0.02, -0.28) * size, vec2(0.08, 0.22) * size, 2.0);
    return cover(min(palm, finger), 1.0);
  }
  if (kind == 6) return cover(sd_circle(p - vec2(0.0, 0.04 * size), 0.32 * size), 1.0);
  if (kind == 7) {
    return cover(sd_round_box(p - vec2(0.0, 0.04 * size), vec2(0.28, 0.24) * size, 6.0), 1.0);
  }
  vec2 q = p + vec2(0.12, 0.08) * size;
  float body = sd_round_box(q - vec2(0.0, 0.15 * size), vec2(0.18, 0.42) * size, 2.0);
  float head = sd_circle(q, 0.16 * size);
  return cover(min(body, head), 1.0);
}

vec4 draw_cursor(vec4 col, vec2 px) {
  if (u.has_cursor != 1) return col;
  vec2 at = source_to_pixel(u.cursor.xy);
  float size = max(u.extra.z, 8.0);
  int flags = int(u.motion_extra.y + 0.5);
  if ((flags & 1) != 0) {
    vec2 before = source_to_pixel(u.motion.xy);
    if (length(at - before) > 1.5) {
      for (int i = 4; i >= 1; --i) {
        float t = float(i) / 5.0;
        vec2 ghost = mix(at, before, t);
        float k = cursor_mask(px - ghost, size, u.cursor_kind) * (1.0 - t) * 0.45;
        col = mix(col, vec4(u.cursor_color.rgb, 1.0), k);
      }
    }
  }
  float k = cursor_mask(px - at, size, u.cursor_kind);
  return mix(col, vec4(u.cursor_color.rgb, 1.0), k);
}

vec4 draw_click(vec4 col, vec2 px) {
  if (u.extra.w <= 0.001) return col;
  float t = clamp(u.extra.w, 0.0, 1.0);
  vec2 at = source_to_pixel(u.cursor.zw);
  float ring = cover(abs(length(px - at) - (12.0 + 46.0 * t)) - 2.0, 2.5);
  return mix(col, vec4(1.0), ring * (1.0 - t) * 0.7);
}

// ---- camera ----

vec4 draw_pip(vec4 col, vec2 px) {
  if (u.has_camera != 1) return col;
  bool joined = split_joined();
  vec4 r = u.pip_rect;
  vec2 half_size = 0.5 * r.zw;
  vec2 centre = r.xy + half_size;
  float radius = joined ? 0.0 : clamp(intBitsToFloat(u.tail1), 0.0, min(half_size.x, half_size.y));
  float d = sd_round_box(px - centre, half_size, radius);
  float shadow = joined ? 0.0 : clamp(intBitsToFloat(u.tail2), 0.0, 1.0);
  if (shadow > 0.02) {
    float ds = sd_round_box(px - centre - vec2(0.0, 4.0 + 10.0 * shadow), half_size, radius);
    float k = cover(ds, 6.0 + 28.0 * shadow) * (0.16 + 0.42 * shadow) * (1.0 - cover(d, 1.2));
    col.rgb = mix(col.rgb, vec3(0.0), k);
    col.a = col.a + k * (1.0 - col.a);
  }
  float cov = cover(d, 1.2) * combined_card_cover(px);
  vec2 local = (px - r.xy) / max(r.zw, vec2(1.0));
  vec2 tex_size = vec2(textureSize(camera, 0));
  float tex_aspect = tex_size.x / max(tex_size.y, 1.0);
  float rect_aspect = r.z / max(r.w, 1.0);
  vec2 uv = local;
  if (tex_aspect > rect_aspect) uv.x = 0.5 + (uv.x - 0.5) * rect_aspect / tex_aspect;
  else uv.y = 0.5 + (uv.y - 0.5) * tex_aspect / max(rect_aspect, 1e-5);
  if (u.pip_mirror == 1) uv.x = 1.0 - uv.x;
  vec4 cam = textureLod(camera, clamp(uv, 0.0, 1.0), 0.0);
  float kept = 1.0;
  if (u.pad0.x > 0.001) {
    vec3 bg = (textureLod(camera, vec2(0.04, 0.04), 0.0).rgb + textureLod(camera, vec2(0.96, 0.04), 0.0).rgb +
               textureLod(camera, vec2(0.04, 0.96), 0.0).rgb + textureLod(camera, vec2(0.96, 0.96), 0.0).rgb) / 4.0;
    kept = smoothstep(u.pad0.x, u.pad0.x + 0.22, length(cam.rgb - bg));
  }
  col = mix(col, cam, cov * kept * clamp(cam.a, 0.0, 1.0));
  if (u.pip_border.a > 0.01 && !joined) {
    float w = max(u.motion_extra.z, 0.5);
    float border = cover(abs(d) - 0.5 * w, 1.2) * (1.0 - cover(d - 0.5 * w, 1.0)) * kept;
    float hl = cover(abs(d + 0.35 * w) - 0.8, 1.0) * cov * kept;
    if (u.motion_extra.w > 0.5) {
      float along = u.pip_round == 1 ? (atan(px.y - centre.y, px.x - centre.x) + PI) * max(radius, 1.0)
                                     : rounded_box_along(px - centre, half_size, radius);
      float m = dash_mask(along, w, int(u.motion_extra.w + 0.5));
      border *= m;
      hl *= m;
    }
    col = mix(col, vec4(u.pip_border.rgb, 1.0), border);
    col.rgb = mix(col.rgb, vec3(1.0), 0.14 * hl);
  }
  return col;
}

void init_block_values() {
  g_joined = split_joined_of_block();
  g_card_radius = g_joined ? 0.0 : card_radius_raw();
  int kind = int(u.pad0.y + 0.5);
  g_frame_kind = (kind < 1 || kind > 5 || g_joined) ? 0 : kind;
  g_box = chrome_box_of_block(g_box_radius);
}

vec4 fs_main(vec2 px) {
  init_block_values();
  vec4 col;
  if (u.bg_fill == 2) {
    col = textureLod(background, px / max(u.out_size, vec2(1.0)), 0.0);
  } else if (u.bg_fill == 1) {
    col = mix(u.bg0, u.bg1, clamp(px.y / max(u.out_size.y, 1.0), 0.0, 1.0));
  } else {
    col = u.bg0;
  }
  float box_r;
  vec4 box = chrome_box(box_r);
  vec2 box_half = 0.5 * box.zw;
  // Untilted, a pixel clear of the box shows neither card nor frame: skip them.
  bool near_box = tilted() || g_joined ||
                  sd_round_box(px - (box.xy + box_half), box_half, box_r) < 2.0;
  vec3 hit = near_box ? map_card(px) : vec3(px, 0.0);
  float inside = near_box ? hit.z * combined_card_cover(px) : 0.0;
  if (u.extra.y > 0.02) {
    float k = (u.extra.z > 1.01 && u.extra.z < 8.0) ? u.extra.z : 1.0;
    vec2 offset = vec2(0.0, (6.0 + 16.0 * u.extra.y) * k);
    if (tilted()) offset += vec2(18.0 * u.cinematic.x, 4.0 + 12.0 * abs(u.cinematic.y));
    vec2 shifted = map_card(px - offset).xy;
    float sd = sd_round_box(shifted - (box.xy + box_half), box_half, box_r);
    float own = cover(sd_round_box(hit.xy - (box.xy + box_half), box_half, box_r), 1.2);
    float a = cover(sd, (8.0 + 36.0 * u.extra.y) * k) * (0.18 + 0.45 * u.extra.y) * (1.0 - own);
    col.rgb = mix(col.rgb, vec3(0.0), a);
    col.a = col.a + a * (1.0 - col.a);
  }
#ifndef VEXIL_NO_FRAME
  if (near_box && g_frame_kind != 0) col = draw_device_chrome(col, hit.xy);
#endif
  if (u.has_video == 1 && inside > 0.001) {
    vec4 s = sample_video(hit.xy);
    col = mix(col, s, inside * clamp(s.a, 0.0, 1.0));
    vec4 card = col;
#ifndef VEXIL_NO_LOUPE
    if (loupe_mode()) card = draw_glass_loupe(card, hit.xy);
#endif
#ifndef VEXIL_NO_OVERLAYS
    if (u.overlay_count > 0) card = apply_overlays(card, hit.xy);
#endif
#ifndef VEXIL_NO_CLICK
    if (u.extra.w > 0.001) card = draw_click(card, px);
#endif
#ifndef VEXIL_NO_CURSOR
    if (u.has_cursor == 1) card = draw_cursor(card, px);
#endif
    // Cursor and ring end where the card ends.
    col = mix(col, card, clamp(inside, 0.0, 1.0));
  }
#ifndef VEXIL_NO_CAMERA
  if (u.has_camera == 1) col = draw_pip(col, px);
#endif
#ifdef VEXIL_NO_KEYSTROKE
  if (false)
#else
  if (u.has_keystroke == 1 && u.keystroke_rect.z >= 2.0 && u.keystroke_rect.w >= 2.0)
#endif
  {
    vec2 uv = (px - u.keystroke_rect.xy) / u.keystroke_rect.zw;
    if (uv.x >= 0.0 && uv.x <= 1.0 && uv.y >= 0.0 && uv.y <= 1.0) {
      vec4 ks = textureLod(keystroke, uv, 0.0);
      col.rgb = mix(col.rgb, ks.rgb, clamp(ks.a, 0.0, 1.0));
    }
  }
  return col;
}

void main() { frag_out = fs_main(gl_FragCoord.xy).bgra; }

#endif

#ifdef VEXIL_FS_MIX

layout(std140) uniform MixUniforms {
  int mode;
  float progress;
  vec2 out_size;
} mx;

uniform sampler2D frame_a;
uniform sampler2D frame_b;

vec4 sample_or_black(sampler2D t, vec2 uv) {
  if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0) return vec4(0.0, 0.0, 0.0, 1.0);
  return textureLod(t, uv, 0.0);
}

vec4 blur3(sampler2D t, vec2 uv, float radius) {
  if (radius < 0.35) return textureLod(t, uv, 0.0);
  vec2 step_uv = radius / max(mx.out_size, vec2(1.0));
  vec4 sum = vec4(0.0);
  for (int y = -1; y <= 1; ++y) {
    for (int x = -1; x <= 1; ++x) {
      float w = (x == 0 && y == 0) ? 0.25 : ((x == 0 || y == 0) ? 0.125 : 0.0625);
      sum += w * textureLod(t, clamp(uv + vec2(float(x), float(y)) * step_uv, 0.0, 1.0), 0.0);
    }
  }
  return sum;
}

vec4 fs_mix(vec2 px) {
  float p = clamp(mx.progress, 0.0, 1.0);
  vec2 uv = px / max(mx.out_size, vec2(1.0));
  vec4 black = vec4(0.0, 0.0, 0.0, 1.0);
  vec4 white = vec4(1.0);
  float off = 0.04 * (1.0 - p);
  float aoff = 0.02 * p;
  int m = mx.mode;
  if (m == 1 || m == 2) {
    vec4 via = m == 1 ? black : white;
    if (p < 0.5) return mix(textureLod(frame_a, uv, 0.0), via, 2.0 * p);
    return mix(via, textureLod(frame_b, uv, 0.0), 2.0 * p - 1.0);
  }
  if (m == 3) {
    if (uv.x < 1.0 - p) return textureLod(frame_a, uv + vec2(p, 0.0), 0.0);
    return textureLod(frame_b, uv - vec2(1.0 - p, 0.0), 0.0);
  }
  if (m == 4) {
    if (uv.x < p) return textureLod(frame_b, uv + vec2(1.0 - p, 0.0), 0.0);
    return textureLod(frame_a, uv - vec2(p, 0.0), 0.0);
  }
  if (m == 5) return mix(black, textureLod(frame_b, uv, 0.0), p);
  if (m == 6) return mix(textureLod(frame_a, uv, 0.0), black, p);
  if (m >= 7 && m <= 10) {
    vec2 bo = m == 7 ? vec2(0.0, -off) : m == 8 ? vec2(0.0, off) : m == 9 ? vec2(off, 0.0) : vec2(-off, 0.0);
    vec2 ao = m == 7 ? vec2(0.0, aoff) : m == 8 ? vec2(0.0, -aoff) : m == 9 ? vec2(-aoff, 0.0) : vec2(aoff, 0.0);
    return mix(sample_or_black(frame_a, uv + ao), sample_or_black(frame_b, uv + bo), p);
  }
  if (m == 11) {
    float sa = mix(1.0, 1.04, p);
    float sb = mix(0.95, 1.0, p);
    vec4 a = sample_or_black(frame_a, (uv - 0.5) / max(sa, 0.001) + 0.5);
    vec4 b = sample_or_black(frame_b, (uv - 0.5) / max(sb, 0.001) + 0.5);
    return mix(a, b, p);
  }
  if (m == 12) return mix(blur3(frame_a, uv, 16.0 * p), blur3(frame_b, uv, 16.0 * (1.0 - p)), p);
  return mix(textureLod(frame_a, uv, 0.0), textureLod(frame_b, uv, 0.0), p);
}

void main() { frag_out = fs_mix(gl_FragCoord.xy).bgra; }

#endif
