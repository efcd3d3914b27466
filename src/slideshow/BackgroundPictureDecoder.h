// A picture decode source (IPictureDecodeSource) for a window that must never wait for a decode: a
// picture it has decoded is answered at once (a copy of it), any other is queued for a thread of its
// own and answered Pending until it is there. When a decode is done, the Arrived handler is called on the
// decoding thread; the window then posts itself a call that prepares its objects again, which now
// finds the picture. The last few pictures decoded are kept, so that preparing an object again (after
// an undo, after a change of a page) decodes nothing anew.
//
// Threads: Decode, HasPending, SetOnArrived and the destructor belong to the owner's thread (the GUI
// thread); the decodes run on the decoder's thread, each under a decode slot as every decode of a
// picture file. The destructor waits for nothing: a decode under way (at most one picture) is
// cancelled and handed over with the state it uses, its result dropped and Arrived no longer called;
// the thread ends by itself, and EndHandedOverDecodes waits for the threads handed over before the
// program takes down what a decode uses.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "slideshow/BaseBitmapSlideShowObject.h"

namespace ost {

class TBackgroundPictureDecoder : public IPictureDecodeSource {
 public:
  // How a picture is decoded; DecodePicture unless a test needs another.
  using TDecodeFunction = std::function<bool(const TPictureDecodeRequest&, TBitmap32&, std::string&)>;

  // Keeps up to Keep decoded pictures (at least one).
  explicit TBackgroundPictureDecoder(std::size_t keep = 4, TDecodeFunction decode = DecodePicture);
  ~TBackgroundPictureDecoder() override;
  TBackgroundPictureDecoder(const TBackgroundPictureDecoder&) = delete;
  TBackgroundPictureDecoder& operator=(const TBackgroundPictureDecoder&) = delete;

  TAnswer Decode(const TPictureDecodeRequest& request, TBitmap32& bitmap, std::string& error) override;
  // Whether a decode asked for is not done yet.
  bool HasPending() const;
  // Arrived is called on the decoding thread after each decode (under the decoder's lock, so that it
  // is not called any more once SetOnArrived has replaced it or the decoder is gone): it should only
  // post a call to its owner's thread.
  void SetOnArrived(std::function<void()> arrived);

  // Waits until the decoding threads of the decoders destroyed so far have ended (each was cancelled,
  // so a decode under way gives up within a row of its picture). Called at the program's end, once
  // its windows are gone and before the file access and the decoders go; also run at exit. Threads:
  // any but a decoding thread.
  static void EndHandedOverDecodes();

 private:
  struct TState;
  static void Run(const std::shared_ptr<TState>& state);

  // Shared with the decoding thread, which keeps it alive after the decoder is gone.
  std::shared_ptr<TState> state_;
  std::thread thread_;
};

}  // namespace ost
