// A picture decode source (IPictureDecodeSource) for a window that must never wait for a decode: a
// picture it has decoded is answered at once (a copy of it), any other is queued for a thread of its
// own and answered Pending until it is there. When a decode is done, the Arrived handler is called on the
// decoding thread; the window then posts itself a call that prepares its objects again, which now
// finds the picture. The last few pictures decoded are kept, so that preparing an object again (after
// an undo, after a change of a page) decodes nothing anew.
//
// Threads: Decode, HasPending and the destructor belong to the owner's thread (the GUI thread); the
// decodes run on the decoder's thread, each under a decode slot as every decode of a picture file.
// The destructor lets a decode under way end first (at most one picture), then ends the thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "slideshow/BaseBitmapSlideShowObject.h"

namespace ost {

class TBackgroundPictureDecoder : public IPictureDecodeSource {
 public:
  // Keeps up to Keep decoded pictures (at least one).
  explicit TBackgroundPictureDecoder(std::size_t keep = 4);
  ~TBackgroundPictureDecoder() override;
  TBackgroundPictureDecoder(const TBackgroundPictureDecoder&) = delete;
  TBackgroundPictureDecoder& operator=(const TBackgroundPictureDecoder&) = delete;

  TAnswer Decode(const TPictureDecodeRequest& request, TBitmap32& bitmap, std::string& error) override;
  // Whether a decode asked for is not done yet.
  bool HasPending() const;
  // Arrived is called on the decoding thread after each decode (under the decoder's lock, so that it
  // is not called any more once SetOnArrived has replaced it): it should only post a call to its
  // owner's thread.
  void SetOnArrived(std::function<void()> arrived);

 private:
  struct TEntry {
    TPictureDecodeRequest Request;
    bool Done = false;
    bool Decoded = false;
    std::unique_ptr<TBitmap32> Bitmap;
    std::string Error;
  };
  void Run();

  const std::size_t keep_;
  mutable std::mutex lock_;
  std::condition_variable queued_;
  // Newest first: the pictures decoded (at most keep_) and the requests still to decode.
  std::deque<std::shared_ptr<TEntry>> entries_;
  bool stopping_ = false;
  std::function<void()> onArrived_;
  std::thread thread_;
};

}  // namespace ost
