#include "platform/av/VideoStill.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "platform/av/AvInput.h"

namespace ost {

namespace {

// Packets read without a decoded frame before the video counts as undecodable.
constexpr int kMaxPacketsWithoutFrame = 4096;

// The scaled rows' alignment in bytes (the widest vectors the scaler uses), which is also the slack
// after the last row.
constexpr std::size_t kScaledAlign = 64;

struct TCodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct TPacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct TFrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct TAvFree {
  void operator()(std::uint8_t* p) const { av_free(p); }
};
struct TScalerFree {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// The largest side of a still.
constexpr double kMaxStillSide = 32767;

// The size the frame is shown at: its display shape (sample aspect applied), reduced into the box.
// A sample aspect can stretch a small frame far beyond the bound the frame itself was checked
// against (16 x 8000 pixels at 1000:1 show as 16000 x 8000): the display shape is first reduced,
// keeping it, to at most kMaxVideoFramePixels and sides of kMaxStillSide.
void TargetSize(const AVFrame& frame, AVRational aspect, int boxWidth, int boxHeight, bool fitInside, int& width,
                int& height) {
  double w = frame.width, h = frame.height;
  if (aspect.num > 0 && aspect.den > 0 && aspect.num != aspect.den) w = w * aspect.num / aspect.den;
  double scale = std::min({1.0, std::sqrt(static_cast<double>(kMaxVideoFramePixels) / (w * h)), kMaxStillSide / w,
                           kMaxStillSide / h});
  if (boxWidth > 0 && boxHeight > 0) {
    const double sx = boxWidth / w, sy = boxHeight / h;
    scale = std::min(scale, fitInside ? std::min(sx, sy) : std::max(sx, sy));
  }
  w *= scale;
  h *= scale;
  width = std::clamp(static_cast<int>(std::lround(w)), 1, static_cast<int>(kMaxStillSide));
  height = std::clamp(static_cast<int>(std::lround(h)), 1, static_cast<int>(kMaxStillSide));
  // Rounding both sides up may pass the bound by a row; rounded down they stay within it (a side
  // raised to one pixel leaves the other at most kMaxStillSide).
  if (static_cast<std::int64_t>(width) * height > kMaxVideoFramePixels) {
    width = std::max(1, static_cast<int>(w));
    height = std::max(1, static_cast<int>(h));
  }
}

}  // namespace

std::string DecodeVideoStill(int fd, int boxWidth, int boxHeight, bool fitInside,
                             const std::function<std::uint32_t*(int width, int height)>& allocate) {
  std::unique_ptr<TAvInput> input = TAvInput::Open(fd);
  if (!input) return "die Datei ist beschädigt oder kein Video, das hier gelesen werden kann";
  AVFormatContext* context = input->Get();
  const AVCodec* codec = nullptr;
  const int index = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (index < 0 || !codec) return "die Datei enthält kein Video, das hier gelesen werden kann";
  AVStream* stream = context->streams[index];
  for (unsigned i = 0; i < context->nb_streams; ++i)
    if (static_cast<int>(i) != index) context->streams[i]->discard = AVDISCARD_ALL;
  const std::unique_ptr<AVCodecContext, TCodecFree> decoder(avcodec_alloc_context3(codec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
    return "der Video-Decoder kann nicht gestartet werden";
  decoder->pkt_timebase = stream->time_base;
  decoder->max_pixels = kMaxVideoFramePixels;
  if (static_cast<std::int64_t>(decoder->width) * decoder->height > kMaxVideoFramePixels)
    return "die Bilder des Videos sind zu groß";
  if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return "der Video-Decoder kann nicht gestartet werden";
  const std::unique_ptr<AVPacket, TPacketFree> packet(av_packet_alloc());
  const std::unique_ptr<AVFrame, TFrameFree> frame(av_frame_alloc());
  if (!packet || !frame) return "zu wenig Speicher";

  bool got = false, draining = false;
  for (int packets = 0; !got && packets < kMaxPacketsWithoutFrame;) {
    const int received = avcodec_receive_frame(decoder.get(), frame.get());
    if (received == 0) {
      got = frame->width > 0 && frame->height > 0;
      if (!got) av_frame_unref(frame.get());
      continue;
    }
    if (received == AVERROR_EOF || draining) break;
    if (av_read_frame(context, packet.get()) < 0) {
      draining = true;
      avcodec_send_packet(decoder.get(), nullptr);
      continue;
    }
    if (packet->stream_index == index) {
      ++packets;
      avcodec_send_packet(decoder.get(), packet.get());
    }
    av_packet_unref(packet.get());
  }
  if (!got) return "kein Bild des Videos lässt sich dekodieren (die Datei ist beschädigt oder abgeschnitten)";

  AVRational aspect = av_guess_sample_aspect_ratio(context, stream, frame.get());
  int width = 0, height = 0;
  TargetSize(*frame, aspect, boxWidth, boxHeight, fitInside, width, height);
  const std::unique_ptr<SwsContext, TScalerFree> scaler(
      sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), width, height,
                     AV_PIX_FMT_BGRA, SWS_AREA, nullptr, nullptr, nullptr));
  if (!scaler) return "das Bildformat des Videos wird nicht unterstützt";
  // The scaler writes whole vectors: a narrow picture's rows run past their width and its last row
  // past the end of a buffer of exactly its size. It scales into rows aligned and padded for that,
  // zeroed so that no byte it leaves unwritten is undefined, and the rows are copied into the picture.
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  const std::size_t stride = (rowBytes + kScaledAlign - 1) / kScaledAlign * kScaledAlign;
  const std::unique_ptr<std::uint8_t, TAvFree> scaled(
      static_cast<std::uint8_t*>(av_mallocz(stride * static_cast<std::size_t>(height) + kScaledAlign)));
  if (!scaled) return "zu wenig Speicher";
  std::uint8_t* rows[4] = {scaled.get(), nullptr, nullptr, nullptr};
  int strides[4] = {static_cast<int>(stride), 0, 0, 0};
  sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, rows, strides);
  std::uint32_t* pixels = allocate(width, height);
  for (int y = 0; y < height; ++y)
    std::memcpy(pixels + static_cast<std::size_t>(y) * width, scaled.get() + stride * y, rowBytes);
  // BGRA from a picture without alpha leaves it opaque; force it for formats that carry a plane.
  for (std::int64_t i = 0, n = static_cast<std::int64_t>(width) * height; i < n; ++i) pixels[i] |= 0xFF000000u;
  return {};
}

}  // namespace ost
