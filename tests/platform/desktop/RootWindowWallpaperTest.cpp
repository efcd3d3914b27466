/*
 * Drives the X11 root-window wallpaper setter against an Xvfb server and reads the result back
 * over a separate xcb connection. TXcb finds the pixmap published in a root property, fetches a
 * drawable's pixels with the padding byte masked off, and probes whether a pixmap id still exists.
 * The first test checks that both properties name the same pixmap and that the page shows on the
 * root window. It also checks that a second install frees the earlier pixmap and that bad input
 * fails. The second test compares a multi-strip page pixel for pixel.
 */
#include "platform/desktop/RootWindowWallpaper.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/desktop/ScopedEnv.h"
#include "platform/desktop/WallpaperBackends.h"
#include "support/VirtualDisplay.h"

namespace ost {
namespace {

using test::TVirtualDisplay;

struct TXcb {
  explicit TXcb(const std::string& display) : c(xcb_connect(display.c_str(), nullptr)) {}
  ~TXcb() { xcb_disconnect(c); }
  xcb_window_t Root() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }
  xcb_pixmap_t RootPixmap(const char* property) const {
    // only_if_exists is 1, so an atom the server does not know comes back as XCB_ATOM_NONE instead
    // of being created.
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::strlen(property), property), nullptr);
    xcb_pixmap_t pixmap = XCB_NONE;
    if (atom && atom->atom != XCB_ATOM_NONE) {
      auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, Root(), atom->atom, XCB_ATOM_PIXMAP, 0, 1), nullptr);
      // The length is in bytes, so 4 means exactly one 32-bit pixmap id.
      if (reply && xcb_get_property_value_length(reply) == 4)
        pixmap = *static_cast<xcb_pixmap_t*>(xcb_get_property_value(reply));
      std::free(reply);
    }
    std::free(atom);
    return pixmap;
  }
  // The drawable's pixels as the server keeps them at depth 24 (32 bits each, blue first).
  std::vector<std::uint32_t> Pixels(xcb_drawable_t drawable, int width, int height) const {
    auto* reply = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, 0, 0, width, height, ~0u), nullptr);
    std::vector<std::uint32_t> pixels;
    if (reply) {
      const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply));
      // Only the low 24 bits carry colour at depth 24; the high byte is dropped so comparisons
      // ignore it.
      for (int i = 0; i < width * height; ++i) pixels.push_back(data[i] & 0xFFFFFF);
      std::free(reply);
    }
    return pixels;
  }
  bool Exists(xcb_pixmap_t pixmap) const {
    xcb_generic_error_t* error = nullptr;
    // A geometry request on a freed id returns an error instead of a reply; only whether an error
    // arrived is used.
    std::free(xcb_get_geometry_reply(c, xcb_get_geometry(c, pixmap), &error));
    std::free(error);
    return error == nullptr;
  }
  xcb_connection_t* c;
};

TEST(RootWindowWallpaperTest, ABareXServerShowsThePageAndTheOldPixmapGoes) {
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
  TVirtualDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";

  // A 64 x 48 page: red left half, a blue right half, one green pixel at the top left.
  std::vector<TColor32> pixels(64 * 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) pixels[y * 64 + x] = x < 32 ? 0xFFFF0000 : 0x800000FF;
  pixels[0] = 0xFF00FF00;
  std::string error;
  ASSERT_TRUE(SetRootWindowWallpaper(display.Name(), {pixels.data(), 64, 48}, error)) << error;

  TXcb x(display.Name());
  const xcb_pixmap_t first = x.RootPixmap("_XROOTPMAP_ID");
  ASSERT_NE(first, XCB_NONE);
  EXPECT_EQ(x.RootPixmap("ESETROOT_PMAP_ID"), first);
  std::vector<std::uint32_t> expected(64 * 48);
  for (int i = 0; i < 64 * 48; ++i) expected[i] = pixels[i] & 0xFFFFFF;  // alpha is not shown
  EXPECT_EQ(x.Pixels(first, 64, 48), expected);
  EXPECT_EQ(x.Pixels(x.Root(), 64, 48), expected) << "the root window shows its new background";

  // Through the session's own dispatch, as an X11 session without a known desktop gets it.
  std::fill(pixels.begin(), pixels.end(), 0xFF102030);
  TWallpaperRequest request;
  request.Image = {pixels.data(), 64, 48};
  {
    test::TScopedEnv desktop("XDG_CURRENT_DESKTOP", "i3");
    test::TScopedEnv session("DISPLAY", display.Name());
    // "i3" is not a known desktop, so with DISPLAY set, dispatch picks the root-window setter.
    ASSERT_TRUE(InstallWallpaper(request, error)) << error;
  }
  const xcb_pixmap_t second = x.RootPixmap("_XROOTPMAP_ID");
  EXPECT_NE(second, first);
  EXPECT_FALSE(x.Exists(first)) << "the previous pixmap is freed";
  EXPECT_EQ(x.Pixels(x.Root(), 64, 48), std::vector<std::uint32_t>(64 * 48, 0x102030));

  EXPECT_FALSE(SetRootWindowWallpaper(display.Name(), {nullptr, 0, 0}, error));
  // A display that cannot be opened fails, and the error text names it.
  EXPECT_FALSE(SetRootWindowWallpaper(":999999", {pixels.data(), 64, 48}, error));
  EXPECT_NE(error.find(":999999"), std::string::npos);
}

// A page larger than one strip of the transfer reaches the server whole, every pixel in its place.
TEST(RootWindowWallpaperTest, APageOfSeveralStripsArrivesPixelForPixel) {
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
  // 640 x 480 x 4 bytes is 1,228,800 bytes.
  constexpr int kWidth = 640, kHeight = 480;  // 1.2 MB at 32 bits a pixel
  TVirtualDisplay display(kWidth, kHeight);
  ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
  std::vector<TColor32> pixels(kWidth * kHeight);
  std::vector<std::uint32_t> expected(pixels.size());
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t rgb = (static_cast<std::uint32_t>(x * 7 + y * 131) * 2654435761u) & 0xFFFFFF;
      // The alpha byte varies with (x + y) & 0xFF while expected keeps only the rgb part, so any
      // alpha leaking into the transfer shows as a mismatch.
      pixels[y * kWidth + x] = (static_cast<std::uint32_t>(x + y) & 0xFF) << 24 | rgb;
      expected[y * kWidth + x] = rgb;
    }
  std::string error;
  ASSERT_TRUE(SetRootWindowWallpaper(display.Name(), {pixels.data(), kWidth, kHeight}, error)) << error;
  TXcb x(display.Name());
  const xcb_pixmap_t pixmap = x.RootPixmap("_XROOTPMAP_ID");
  ASSERT_NE(pixmap, XCB_NONE);
  EXPECT_TRUE(x.Pixels(pixmap, kWidth, kHeight) == expected);
}

}  // namespace
}  // namespace ost
