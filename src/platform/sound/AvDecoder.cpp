// Sound through FFmpeg's libraries: the best audio stream of whatever libavformat opens, decoded by
// libavcodec and converted by libswresample to interleaved floats at the stream's own rate and
// channel count.
//
// The length is counted, not believed: the stream's packets are read once when the file opens and
// their durations summed (less the samples the stream says to skip at its start and end). A header
// that promises more than the file holds (an MP3 cut short) therefore does not make the sound longer
// than what decodes. Where the packets do not tell their samples exactly (durations in a time base
// coarser than a sample, as ASF's and Matroska's milliseconds, or none at all) the stream is decoded
// through once instead and its samples counted: a WMA's packet durations add up to less than it
// decodes to, by a share that grows with its length.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/intreadwrite.h>
#include <libswresample/swresample.h>
}

#include "platform/av/AvInput.h"
#include "platform/sound/SoundDecoder.h"

namespace ost {

namespace {

constexpr int kMaxChannels = 64;
// Positions up to this far into a stream are reached by decoding from the start (sample-exact); a
// few milliseconds of work, done under the backend's lock, so kept short of a mix buffer's time.
constexpr int kExactSeekSeconds = 5;
// ...and no more samples than 5 s of 48 kHz in 8 channels, whatever the stream's rate.
constexpr std::int64_t kMaxExactSeekSamples = std::int64_t{5} * 48000 * 8;
// Undecodable packets in a row after which the rest of the stream counts as lost.
constexpr int kMaxBadPackets = 64;

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

void LogAv(std::string_view line) { SoundDecoderLog(std::string("libav: ") + std::string(line)); }

// Samples of the stream per its packets: durations less the skipped samples the packets carry; 0 when
// the stream has no packet at all, -1 when its packets do not tell their samples exactly (no
// durations, or durations in a time base coarser than one sample).
std::int64_t CountFrames(int fd, int streamIndex, std::int32_t rate) {
  std::unique_ptr<TAvInput> input = TAvInput::Open(fd);
  if (!input) return -1;
  AVFormatContext* context = input->Get();
  if (streamIndex >= static_cast<int>(context->nb_streams)) return -1;
  const AVStream* stream = context->streams[streamIndex];
  const AVRational timeBase = stream->time_base;
  const bool pcm = av_get_bits_per_sample(stream->codecpar->codec_id) > 0;
  if (!pcm && (timeBase.num <= 0 || timeBase.den <= 0 || std::int64_t{timeBase.num} * rate > timeBase.den)) return -1;
  AVPacket* packet = av_packet_alloc();
  if (!packet) return -1;
  std::int64_t frames = 0;
  bool counted = false, any = false;
  while (av_read_frame(context, packet) >= 0) {
    if (packet->stream_index == streamIndex) any = true;
    // The samples a PCM packet holds, from its size: more precise than a duration in the
    // container's time base (Matroska's milliseconds).
    const int samples = packet->stream_index == streamIndex && pcm
                            ? av_get_audio_frame_duration2(stream->codecpar, packet->size)
                            : 0;
    if (packet->stream_index == streamIndex && (samples > 0 || packet->duration > 0)) {
      frames += samples > 0 ? samples : av_rescale_q(packet->duration, timeBase, AVRational{1, rate});
      counted = true;
      std::size_t size = 0;
      if (const std::uint8_t* skip = av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
          skip && size >= 8)
        frames -= static_cast<std::int64_t>(AV_RL32(skip)) + static_cast<std::int64_t>(AV_RL32(skip + 4));
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  if (!any) return 0;
  return counted ? std::max<std::int64_t>(frames, 0) : -1;
}

class TAvDecoder final : public TSoundDecoder {
 public:
  ~TAvDecoder() override { Close(); }
  const char* Backend() const override { return "libav"; }

  // Opens the demuxer and decoder; False when the file holds no audio stream that decodes.
  bool Open(int fd) {
    fd_ = fd;
    input_ = TAvInput::Open(fd);
    if (!input_) return false;
    AVFormatContext* context = input_->Get();
    const AVCodec* codec = nullptr;
    stream_ = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream_ < 0 || !codec) return false;
    AVStream* stream = context->streams[stream_];
    codec_ = avcodec_alloc_context3(codec);
    if (!codec_ || avcodec_parameters_to_context(codec_, stream->codecpar) < 0) return false;
    codec_->pkt_timebase = stream->time_base;
    if (avcodec_open2(codec_, codec, nullptr) < 0) return false;
    const int channels = codec_->ch_layout.nb_channels;
    if (channels < 1 || channels > kMaxChannels || codec_->sample_rate < 1 || codec_->sample_rate > 1000000)
      return false;
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!packet_ || !frame_) return false;
    for (unsigned i = 0; i < context->nb_streams; ++i)
      if (static_cast<int>(i) != stream_) context->streams[i]->discard = AVDISCARD_ALL;
    channels_ = channels;
    rate_ = codec_->sample_rate;
    return true;
  }

  // The frames the stream's packets hold, or that it decodes to where the packets do not say; False
  // when it holds none (a file cut within its header).
  bool CountLength() {
    frames_ = CountFrames(fd_, stream_, rate_);
    if (frames_ < 0) {
      TAvDecoder counter;
      frames_ = counter.Open(fd_) ? counter.CountDecodedFrames() : 0;
    }
    return frames_ > 0;
  }

  // Decodes the first samples ahead (the first Read hands them out): a stream of which nothing
  // decodes is no sound.
  bool DecodesAtAll() { return DecodeMore(); }

  // Decodes the whole stream as Read would and answers the frames it gave, without converting them.
  std::int64_t CountDecodedFrames() {
    counting_ = true;
    counted_ = 0;
    DecodeMore();
    counting_ = false;
    return counted_;
  }

  std::int64_t Read(float* out, std::int64_t frames) override {
    std::int64_t done = 0;
    while (done < frames) {
      if (pendingOffset_ < pending_.size()) {
        const std::size_t values = std::min<std::size_t>(pending_.size() - pendingOffset_,
                                                         static_cast<std::size_t>(frames - done) * channels_);
        std::memcpy(out + done * channels_, pending_.data() + pendingOffset_, values * sizeof(float));
        pendingOffset_ += values;
        done += static_cast<std::int64_t>(values) / channels_;
        continue;
      }
      if (!DecodeMore()) break;
    }
    position_ += done;
    return done;
  }

  bool Seek(std::int64_t frame) override {
    if (frame < 0) return false;
    if (frame == position_ && !ended_) return true;
    // The start is reached exactly by opening again: the decoder then skips the stream's lead-in
    // as it did the first time. A place near the start is reached exactly by decoding up to it
    // (timestamps may be coarser than a sample: Matroska's are milliseconds); further on, through
    // the container's index to the timestamp's precision.
    if (frame == 0) return Reopen();
    if (frame <= std::int64_t{kExactSeekSeconds} * rate_ && frame * channels_ <= kMaxExactSeekSamples)
      return Reopen() && SkipTo(frame);
    AVStream* stream = input_->Get()->streams[stream_];
    std::int64_t target = av_rescale_q(frame, AVRational{1, rate_}, stream->time_base);
    if (stream->start_time != AV_NOPTS_VALUE) target += stream->start_time;
    if (av_seek_frame(input_->Get(), stream_, target, AVSEEK_FLAG_BACKWARD) < 0) {
      // A stream that cannot seek is read again from its start up to the frame.
      if (!Reopen()) return false;
      return SkipTo(frame);
    }
    avcodec_flush_buffers(codec_);
    ClearPending();
    ended_ = false;
    draining_ = false;
    skipTo_ = frame;
    position_ = frame;
    return true;
  }

 private:
  void Close() {
    swr_free(&resampler_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    input_.reset();
  }

  void ClearPending() {
    pending_.clear();
    pendingOffset_ = 0;
  }

  bool Reopen() {
    const std::int64_t frames = frames_;
    const std::int32_t channels = channels_, rate = rate_;
    Close();
    ClearPending();
    ended_ = draining_ = false;
    skipTo_ = -1;
    position_ = 0;
    badPackets_ = 0;
    if (!Open(fd_) || channels_ != channels || rate_ != rate) {
      ended_ = true;
      return false;
    }
    frames_ = frames;
    return true;
  }

  bool SkipTo(std::int64_t frame) {
    std::vector<float> scratch(static_cast<std::size_t>(4096) * channels_);
    while (position_ < frame) {
      const std::int64_t n = Read(scratch.data(), std::min<std::int64_t>(4096, frame - position_));
      if (n == 0) return false;
    }
    return true;
  }

  // Decodes the next frame into pending_; False at the end of the stream.
  bool DecodeMore() {
    while (!ended_) {
      const int received = avcodec_receive_frame(codec_, frame_);
      if (received == 0) {
        if (counting_) {
          // The frames Convert would take.
          if (frame_->nb_samples > 0 && frame_->ch_layout.nb_channels == channels_ && frame_->sample_rate == rate_)
            counted_ += frame_->nb_samples;
          av_frame_unref(frame_);
          continue;
        }
        const bool converted = Convert();
        av_frame_unref(frame_);
        if (converted && pendingOffset_ < pending_.size()) return true;
        continue;
      }
      if (received == AVERROR_EOF) {
        ended_ = true;
        break;
      }
      if (received != AVERROR(EAGAIN)) {
        LogAv("decoding failed: " + AvError(received));
        if (++badPackets_ > kMaxBadPackets) ended_ = true;
        // The decoder may still take the next packet.
      }
      if (draining_) {
        ended_ = true;
        break;
      }
      const int read = av_read_frame(input_->Get(), packet_);
      if (read < 0) {
        if (read != AVERROR_EOF) LogAv("reading failed: " + AvError(read));
        draining_ = true;
        avcodec_send_packet(codec_, nullptr);
        continue;
      }
      if (packet_->stream_index == stream_) {
        const int sent = avcodec_send_packet(codec_, packet_);
        if (sent < 0 && sent != AVERROR(EAGAIN)) {
          if (++badPackets_ > kMaxBadPackets) {
            LogAv("the rest of the stream does not decode: " + AvError(sent));
            ended_ = true;
          }
        } else {
          badPackets_ = 0;
        }
      }
      av_packet_unref(packet_);
    }
    return false;
  }

  // Converts frame_ into pending_, leaving out what lies before a seek's target.
  bool Convert() {
    if (frame_->nb_samples <= 0 || frame_->ch_layout.nb_channels != channels_) return false;
    if (frame_->sample_rate != rate_) {
      LogAv("the sample rate changes within the stream");
      return false;
    }
    if (!resampler_ || frame_->format != resamplerFormat_) {
      swr_free(&resampler_);
      AVChannelLayout layout{};
      if (frame_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&layout, channels_);
      else
        av_channel_layout_copy(&layout, &frame_->ch_layout);
      const int made = swr_alloc_set_opts2(&resampler_, &layout, AV_SAMPLE_FMT_FLT, rate_, &layout,
                                           static_cast<AVSampleFormat>(frame_->format), rate_, 0, nullptr);
      av_channel_layout_uninit(&layout);
      if (made < 0 || swr_init(resampler_) < 0) {
        swr_free(&resampler_);
        return false;
      }
      resamplerFormat_ = frame_->format;
    }
    ClearPending();
    pending_.resize(static_cast<std::size_t>(frame_->nb_samples) * channels_);
    auto* target = reinterpret_cast<std::uint8_t*>(pending_.data());
    const int n = swr_convert(resampler_, &target, frame_->nb_samples,
                              const_cast<const std::uint8_t**>(frame_->extended_data), frame_->nb_samples);
    if (n < 0) {
      ClearPending();
      return false;
    }
    pending_.resize(static_cast<std::size_t>(n) * channels_);
    if (skipTo_ >= 0) {
      const AVStream* stream = input_->Get()->streams[stream_];
      std::int64_t start = frame_->best_effort_timestamp;
      if (start != AV_NOPTS_VALUE) {
        if (stream->start_time != AV_NOPTS_VALUE) start -= stream->start_time;
        const std::int64_t first = av_rescale_q(start, stream->time_base, AVRational{1, rate_});
        const std::int64_t drop = std::clamp<std::int64_t>(skipTo_ - first, 0, n);
        pendingOffset_ = static_cast<std::size_t>(drop) * channels_;
        if (first + n <= skipTo_) return true;
      }
      skipTo_ = -1;
    }
    return true;
  }

  int fd_ = -1;
  std::unique_ptr<TAvInput> input_;
  int stream_ = -1;
  AVCodecContext* codec_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  SwrContext* resampler_ = nullptr;
  int resamplerFormat_ = -1;
  std::vector<float> pending_;
  std::size_t pendingOffset_ = 0;
  std::int64_t position_ = 0;
  std::int64_t skipTo_ = -1;
  int badPackets_ = 0;
  bool draining_ = false;
  bool ended_ = false;
  bool counting_ = false;  // CountDecodedFrames: frames are counted, not converted
  std::int64_t counted_ = 0;
};

}  // namespace

std::unique_ptr<TSoundDecoder> OpenAvDecoder(int fd) {
  SetAvLogSink(LogAv);
  auto decoder = std::make_unique<TAvDecoder>();
  if (!decoder->Open(fd) || !decoder->CountLength() || !decoder->DecodesAtAll()) return nullptr;
  return decoder;
}

}  // namespace ost
