#include "slideshow/BackgroundPictureDecoder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "framework/ThreadTools.h"
#include "platform/CancelScope.h"

namespace ost {

struct TBackgroundPictureDecoder::TState {
  struct TEntry {
    TPictureDecodeRequest Request;
    bool Done = false;
    bool Decoded = false;
    std::unique_ptr<TBitmap32> Bitmap;
    std::string Error;
  };

  TState(std::size_t keep, TDecodeFunction decode) : Keep(std::max<std::size_t>(keep, 1)), Decode(std::move(decode)) {}

  bool AnyPending() const {
    return std::any_of(Entries.begin(), Entries.end(), [](const std::shared_ptr<TEntry>& entry) { return !entry->Done; });
  }

  const std::size_t Keep;
  const TDecodeFunction Decode;
  // Set when the decoder goes: the decode under way gives up (its thread's cancel scope).
  std::atomic<bool> Cancel{false};
  std::mutex Lock;
  std::condition_variable Queued;
  // Newest first: the pictures decoded (at most Keep) and the requests still to decode.
  std::deque<std::shared_ptr<TEntry>> Entries;
  bool Stopping = false;
  std::function<void()> OnArrived;
};

namespace {

// The decoding threads of decoders that are gone, still to be joined. Joined by
// EndHandedOverDecodes, and at exit at the latest (made at the first hand-over, after what the
// decodes use, so it goes before that).
struct THandedOver {
  std::mutex Lock;
  std::vector<std::thread> Threads;
  THandedOver() = default;
  THandedOver(const THandedOver&) = delete;
  THandedOver& operator=(const THandedOver&) = delete;
  ~THandedOver() { JoinAll(); }
  void JoinAll() {
    std::vector<std::thread> threads;
    {
      const std::lock_guard<std::mutex> guard(Lock);
      threads.swap(Threads);
    }
    for (std::thread& thread : threads) thread.join();
  }
};

THandedOver& HandedOver() {
  static THandedOver handedOver;
  return handedOver;
}

}  // namespace

TBackgroundPictureDecoder::TBackgroundPictureDecoder(std::size_t keep, TDecodeFunction decode)
    : state_(std::make_shared<TState>(keep, decode ? std::move(decode) : TDecodeFunction(DecodePicture))) {}

TBackgroundPictureDecoder::~TBackgroundPictureDecoder() {
  std::function<void()> arrived;
  {
    const std::lock_guard<std::mutex> guard(state_->Lock);
    state_->Stopping = true;
    state_->Cancel.store(true);
    // Released outside the lock: what it holds may take a while to go.
    arrived.swap(state_->OnArrived);
  }
  state_->Queued.notify_all();
  if (thread_.joinable()) {
    THandedOver& handedOver = HandedOver();
    const std::lock_guard<std::mutex> guard(handedOver.Lock);
    handedOver.Threads.push_back(std::move(thread_));
  }
}

void TBackgroundPictureDecoder::EndHandedOverDecodes() { HandedOver().JoinAll(); }

IPictureDecodeSource::TAnswer TBackgroundPictureDecoder::Decode(const TPictureDecodeRequest& request,
                                                                TBitmap32& bitmap, std::string& error) {
  TState& state = *state_;
  std::unique_lock<std::mutex> guard(state.Lock);
  const auto found = std::find_if(state.Entries.begin(), state.Entries.end(),
                                  [&](const std::shared_ptr<TState::TEntry>& entry) { return entry->Request == request; });
  if (found != state.Entries.end()) {
    const std::shared_ptr<TState::TEntry> entry = *found;
    if (!entry->Done) return TAnswer::Pending;
    // The one used last goes to the front, so that the ones dropped are the oldest.
    state.Entries.erase(found);
    state.Entries.push_front(entry);
    if (!entry->Decoded) {
      error = entry->Error;
      return TAnswer::Failed;
    }
    bitmap.Assign(*entry->Bitmap);
    return TAnswer::Decoded;
  }
  auto entry = std::make_shared<TState::TEntry>();
  entry->Request = request;
  state.Entries.push_front(std::move(entry));
  if (!thread_.joinable()) thread_ = std::thread([shared = state_] { Run(shared); });
  guard.unlock();
  state.Queued.notify_one();
  return TAnswer::Pending;
}

void TBackgroundPictureDecoder::SetOnArrived(std::function<void()> arrived) {
  {
    const std::lock_guard<std::mutex> guard(state_->Lock);
    state_->OnArrived.swap(arrived);
  }
  // The handler replaced goes here, outside the lock.
}

bool TBackgroundPictureDecoder::HasPending() const {
  const std::lock_guard<std::mutex> guard(state_->Lock);
  return state_->AnyPending();
}

void TBackgroundPictureDecoder::Run(const std::shared_ptr<TState>& shared) {
  SetCurrentThreadName("PictureDecoder");
  TState& state = *shared;
  // A decoder that goes cancels the decode under way: it gives up at its next row.
  const TCancelScope cancel(&state.Cancel);
  for (;;) {
    std::shared_ptr<TState::TEntry> next;
    {
      std::unique_lock<std::mutex> guard(state.Lock);
      state.Queued.wait(guard, [&] { return state.Stopping || state.AnyPending(); });
      if (state.Stopping) return;
      // The newest request first: it is what the window shows now.
      for (const std::shared_ptr<TState::TEntry>& entry : state.Entries)
        if (!entry->Done) {
          next = entry;
          break;
        }
    }
    auto bitmap = std::make_unique<TBitmap32>();
    std::string error;
    const bool decoded = state.Decode(next->Request, *bitmap, error);
    {
      const std::lock_guard<std::mutex> guard(state.Lock);
      // The decoder is gone: nobody asks for the picture any more.
      if (state.Stopping) return;
      next->Done = true;
      next->Decoded = decoded;
      next->Error = std::move(error);
      if (decoded) next->Bitmap = std::move(bitmap);
      // The picture just decoded is the newest; beyond the pictures kept, the oldest go.
      std::erase(state.Entries, next);
      state.Entries.push_front(next);
      std::size_t done = 0;
      std::erase_if(state.Entries,
                    [&](const std::shared_ptr<TState::TEntry>& entry) { return entry->Done && ++done > state.Keep; });
      if (state.OnArrived) state.OnArrived();
    }
  }
}

}  // namespace ost
