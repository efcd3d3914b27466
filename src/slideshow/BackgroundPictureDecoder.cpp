/*
 * Runs picture decodes on one worker thread, started on first use, and keeps their results in a
 * newest-first list that lock_ guards. Decode looks a request up in that list. A finished entry
 * moves to the front and is answered from a copy of its bitmap or from its stored error. An
 * unknown request is added and the worker is woken. Run takes the newest unfinished entry, decodes
 * it outside the lock, stores the result, trims the finished entries to keep_ and calls the
 * Arrived handler. The destructor sets stopping_ and joins, so queued requests not yet taken are
 * never decoded.
 */
#include "slideshow/BackgroundPictureDecoder.h"

#include <algorithm>
#include <utility>

#include "framework/ThreadTools.h"

namespace ost {

// A keep of zero becomes one, so the picture just decoded always survives trimming.
TBackgroundPictureDecoder::TBackgroundPictureDecoder(std::size_t keep) : keep_(std::max<std::size_t>(keep, 1)) {}

TBackgroundPictureDecoder::~TBackgroundPictureDecoder() {
  {
    const std::lock_guard<std::mutex> guard(lock_);
    // stopping_ is set under the lock so that Run's wait predicate, which reads it under the same
    // lock, cannot miss the wakeup.
    stopping_ = true;
  }
  queued_.notify_all();
  if (thread_.joinable()) thread_.join();
}

IPictureDecodeSource::TAnswer TBackgroundPictureDecoder::Decode(const TPictureDecodeRequest& request,
                                                                TBitmap32& bitmap, std::string& error) {
  std::unique_lock<std::mutex> guard(lock_);
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const std::shared_ptr<TEntry>& entry) { return entry->Request == request; });
  if (found != entries_.end()) {
    const std::shared_ptr<TEntry> entry = *found;
    // A request already in the list is not queued twice; it stays Pending until Run marks it Done.
    if (!entry->Done) return TAnswer::Pending;
    // The one used last goes to the front, so that the ones dropped are the oldest.
    entries_.erase(found);
    entries_.push_front(entry);
    // A failed decode is kept like a success, so the same request answers Failed with the stored
    // error until the entry is trimmed, without decoding again.
    if (!entry->Decoded) {
      error = entry->Error;
      return TAnswer::Failed;
    }
    bitmap.Assign(*entry->Bitmap);
    return TAnswer::Decoded;
  }
  auto entry = std::make_shared<TEntry>();
  entry->Request = request;
  entries_.push_front(std::move(entry));
  // The thread starts with the first request that is not in the list.
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  guard.unlock();
  queued_.notify_one();
  return TAnswer::Pending;
}

void TBackgroundPictureDecoder::SetOnArrived(std::function<void()> arrived) {
  const std::lock_guard<std::mutex> guard(lock_);
  onArrived_ = std::move(arrived);
}

bool TBackgroundPictureDecoder::HasPending() const {
  const std::lock_guard<std::mutex> guard(lock_);
  return std::any_of(entries_.begin(), entries_.end(), [](const std::shared_ptr<TEntry>& entry) { return !entry->Done; });
}

void TBackgroundPictureDecoder::Run() {
  SetCurrentThreadName("PictureDecoder");
  for (;;) {
    std::shared_ptr<TEntry> next;
    {
      std::unique_lock<std::mutex> guard(lock_);
      queued_.wait(guard, [&] {
        return stopping_ || std::any_of(entries_.begin(), entries_.end(),
                                        [](const std::shared_ptr<TEntry>& entry) { return !entry->Done; });
      });
      if (stopping_) return;
      // The newest request first: it is what the window shows now.
      for (const std::shared_ptr<TEntry>& entry : entries_)
        if (!entry->Done) {
          next = entry;
          break;
        }
    }
    auto bitmap = std::make_unique<TBitmap32>();
    std::string error;
    // Decoding runs without the lock, so Decode and HasPending answer at once while a picture is
    // being decoded.
    const bool decoded = DecodePicture(next->Request, *bitmap, error);
    {
      const std::lock_guard<std::mutex> guard(lock_);
      next->Done = true;
      next->Decoded = decoded;
      next->Error = std::move(error);
      if (decoded) next->Bitmap = std::move(bitmap);
      // The picture just decoded is the newest; beyond the pictures kept, the oldest go.
      std::erase(entries_, next);
      entries_.push_front(next);
      std::size_t done = 0;
      // done counts finished entries from the front, so the first keep_ of them (the newest) stay,
      // and unfinished entries are never removed; with keep_ 4, a fifth finished entry drops the
      // one furthest back.
      std::erase_if(entries_, [&](const std::shared_ptr<TEntry>& entry) { return entry->Done && ++done > keep_; });
      if (onArrived_) onArrived_();
    }
  }
}

}  // namespace ost
