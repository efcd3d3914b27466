#include "platform/desktop/RootWindowWallpaper.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace ost {
namespace {

struct TConnectionCloser {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using TConnection = std::unique_ptr<xcb_connection_t, TConnectionCloser>;

template <class T>
struct TReply {
  T* Data = nullptr;
  ~TReply() { std::free(Data); }
  T* operator->() const { return Data; }
  explicit operator bool() const { return Data != nullptr; }
};

// How the server wants pixels of the root window's depth: bytes per pixel, row padding, byte order
// and the channel masks of the root visual.
struct TPixelFormat {
  int BytesPerPixel = 0;
  int RowPad = 32;  // bits
  bool MostSignificantFirst = false;
  std::uint32_t Masks[3] = {};  // red, green, blue
};

bool FindPixelFormat(xcb_connection_t* c, const xcb_screen_t* screen, TPixelFormat& format, std::string& error) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  format.MostSignificantFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
    if (f.data->depth != screen->root_depth) continue;
    format.BytesPerPixel = f.data->bits_per_pixel / 8;
    format.RowPad = f.data->scanline_pad;
  }
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
      if (v.data->visual_id != screen->root_visual) continue;
      if (v.data->_class != XCB_VISUAL_CLASS_TRUE_COLOR && v.data->_class != XCB_VISUAL_CLASS_DIRECT_COLOR) break;
      format.Masks[0] = v.data->red_mask;
      format.Masks[1] = v.data->green_mask;
      format.Masks[2] = v.data->blue_mask;
    }
  }
  if ((format.BytesPerPixel != 2 && format.BytesPerPixel != 3 && format.BytesPerPixel != 4) || !format.Masks[0] ||
      !format.Masks[1] || !format.Masks[2] || format.RowPad < 8) {
    error = "X-Server: Pixelformat der Tiefe " + std::to_string(screen->root_depth) + " wird nicht unterstützt";
    return false;
  }
  return true;
}

// An 8-bit channel placed into Mask, scaled to the mask's width.
std::uint32_t Place(std::uint32_t channel, std::uint32_t mask) {
  const int shift = std::countr_zero(mask);
  const int width = std::popcount(mask);
  const std::uint32_t value = width >= 8 ? channel << (width - 8) : channel >> (8 - width);
  return (value << shift) & mask;
}

// Rows [firstRow, firstRow + rows) in the server's form, into Out (resized to fit).
void PackRows(const TWallpaperImage& image, const TPixelFormat& format, int firstRow, int rows, std::size_t stride,
              std::vector<std::uint8_t>& out) {
  out.resize(stride * static_cast<std::size_t>(rows));
  // The usual true-colour server (32 bits a pixel, 8-bit channels where our colours keep them, least
  // significant byte first) takes our pixels as they are, alpha aside.
  const bool ourOwnLayout = format.BytesPerPixel == 4 && !format.MostSignificantFirst && format.Masks[0] == 0xFF0000 &&
                            format.Masks[1] == 0xFF00 && format.Masks[2] == 0xFF;
  for (int y = 0; y < rows; ++y) {
    const TColor32* source = image.Pixels + static_cast<std::size_t>(firstRow + y) * image.Width;
    std::uint8_t* target = out.data() + stride * y;
    if (ourOwnLayout) {
      for (int x = 0; x < image.Width; ++x) {
        const std::uint32_t pixel = source[x] & 0xFFFFFFu;
        std::memcpy(target + 4 * static_cast<std::size_t>(x), &pixel, 4);
      }
      continue;
    }
    for (int x = 0; x < image.Width; ++x) {
      const TColor32 c = source[x];
      const std::uint32_t pixel = Place(RedComponent(c), format.Masks[0]) | Place(GreenComponent(c), format.Masks[1]) |
                                  Place(BlueComponent(c), format.Masks[2]);
      for (int b = 0; b < format.BytesPerPixel; ++b) {
        const int shift = format.MostSignificantFirst ? 8 * (format.BytesPerPixel - 1 - b) : 8 * b;
        *target++ = static_cast<std::uint8_t>(pixel >> shift);
      }
    }
  }
}

xcb_atom_t InternAtom(xcb_connection_t* c, const char* name) {
  TReply<xcb_intern_atom_reply_t> reply{
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::char_traits<char>::length(name)), name),
                            nullptr)};
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The pixmap a root property names; none when the property is missing or of another form.
xcb_pixmap_t ReadPixmapProperty(xcb_connection_t* c, xcb_window_t root, xcb_atom_t atom) {
  if (atom == XCB_ATOM_NONE) return XCB_NONE;
  TReply<xcb_get_property_reply_t> reply{
      xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom, XCB_ATOM_PIXMAP, 0, 1), nullptr)};
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.Data) != 4) return XCB_NONE;
  return *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(reply.Data));
}

bool Check(xcb_connection_t* c, xcb_void_cookie_t cookie, const char* what, std::string& error) {
  if (xcb_generic_error_t* e = xcb_request_check(c, cookie)) {
    error = std::string("X-Server: ") + what + " abgelehnt (Fehler " + std::to_string(e->error_code) + ")";
    std::free(e);
    return false;
  }
  return true;
}

}  // namespace

bool SetRootWindowWallpaper(const std::string& display, const TWallpaperImage& image, std::string& error) {
  if (!image.Pixels || image.Width <= 0 || image.Height <= 0 || image.Width > 32767 || image.Height > 32767) {
    error = "kein Bild für das Wurzelfenster";
    return false;
  }
  int screenNumber = 0;
  TConnection connection(xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber));
  xcb_connection_t* c = connection.get();
  if (xcb_connection_has_error(c)) {
    error = "X-Server \"" + display + "\" nicht erreichbar";
    return false;
  }
  const xcb_screen_t* screen = nullptr;
  for (auto s = xcb_setup_roots_iterator(xcb_get_setup(c)); s.rem; xcb_screen_next(&s), --screenNumber)
    if (screenNumber == 0) screen = s.data;
  if (!screen) {
    error = "X-Server: Bildschirm nicht gefunden";
    return false;
  }
  TPixelFormat format;
  if (!FindPixelFormat(c, screen, format, error)) return false;
  const xcb_window_t root = screen->root;
  const auto width = static_cast<std::uint16_t>(image.Width);
  const auto height = static_cast<std::uint16_t>(image.Height);

  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  if (!Check(c, xcb_create_pixmap_checked(c, screen->root_depth, pixmap, root, width, height), "Pixmap", error))
    return false;
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, pixmap, 0, nullptr);
  // Strips of whole rows that fit into one request.
  const std::size_t padBytes = static_cast<std::size_t>(format.RowPad) / 8;
  const std::size_t stride = (static_cast<std::size_t>(image.Width) * format.BytesPerPixel + padBytes - 1) / padBytes * padBytes;
  const std::size_t maxRequest = static_cast<std::size_t>(xcb_get_maximum_request_length(c)) * 4;
  // Strips of at most 1 MiB: one buffer, reused, that stays in the processor's cache instead of a
  // page-sized copy of the whole picture.
  const std::size_t stripBytes = std::min<std::size_t>(maxRequest - 64, std::size_t{1} << 20);
  const int rowsPerStrip = static_cast<int>(std::max<std::size_t>(1, stripBytes / stride));
  std::vector<std::uint8_t> data;
  for (int y = 0; y < image.Height; y += rowsPerStrip) {
    const int rows = std::min(rowsPerStrip, image.Height - y);
    PackRows(image, format, y, rows, stride, data);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, width, static_cast<std::uint16_t>(rows), 0,
                  static_cast<std::int16_t>(y), 0, screen->root_depth, static_cast<std::uint32_t>(data.size()),
                  data.data());
  }
  xcb_free_gc(c, gc);

  // The previous setter's pixmap goes with its client, when both properties still name it.
  const xcb_atom_t rootPixmapAtom = InternAtom(c, "_XROOTPMAP_ID");
  const xcb_atom_t esetrootAtom = InternAtom(c, "ESETROOT_PMAP_ID");
  if (rootPixmapAtom == XCB_ATOM_NONE || esetrootAtom == XCB_ATOM_NONE) {
    error = "X-Server: Atome nicht erhalten";
    return false;
  }
  xcb_pixmap_t previous = ReadPixmapProperty(c, root, rootPixmapAtom);
  if (previous != ReadPixmapProperty(c, root, esetrootAtom)) previous = XCB_NONE;

  // The root shows the picture before the properties name it: a client that waits for the property
  // (a desktop's drawer, a test) and then reads the root finds the new picture there, since the server
  // carries out one connection's requests in order.
  const std::uint32_t background[] = {pixmap};
  if (!Check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_BACK_PIXMAP, background), "Hintergrund", error))
    return false;
  xcb_clear_area(c, 0, root, 0, 0, 0, 0);
  if (!Check(c, xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, root, rootPixmapAtom, XCB_ATOM_PIXMAP, 32, 1, &pixmap),
             "_XROOTPMAP_ID", error) ||
      !Check(c, xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, root, esetrootAtom, XCB_ATOM_PIXMAP, 32, 1, &pixmap),
             "ESETROOT_PMAP_ID", error))
    return false;
  // The window keeps its background when the pixmap goes, so the old one is freed only now.
  if (previous != XCB_NONE) xcb_request_check(c, xcb_kill_client_checked(c, previous));  // gone already: fine
  // Keeps the pixmap after this connection closes; the next setter frees it.
  if (!Check(c, xcb_set_close_down_mode_checked(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT), "Schließmodus", error)) return false;
  xcb_flush(c);
  return true;
}

}  // namespace ost
