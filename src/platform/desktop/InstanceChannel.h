// One running instance per user and program: a lock file in the user's runtime folder
// (platform/NamedLock.h), held exclusively by the instance that runs, and a local socket beside it
// ("<lock file without .lock>.socket") through which a new instance asks the running one to save
// and quit. The kernel lets go of the lock when its holder ends, however it ends, so a crashed
// instance's lock does no harm; its socket file is stale and the next owner replaces it.
//
// Only this user reaches the socket (the runtime folder is private, and the peer's user id is
// checked). Requests are one line: "close"; the answer is "ok" when the instance will quit, "no"
// otherwise.
//
// Threads: the listener answers on a thread of its own and calls OnClose there.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/NamedLock.h"

namespace ost {

class TInstanceChannel {
 public:
  // True when the instance will quit.
  using TCloseHandler = std::function<bool()>;

  explicit TInstanceChannel(std::string name);
  // Stops listening, removes the socket of an owner and lets go of the lock.
  ~TInstanceChannel();
  TInstanceChannel(const TInstanceChannel&) = delete;
  TInstanceChannel& operator=(const TInstanceChannel&) = delete;

  // The lock file could be opened (there is a runtime folder that takes it).
  bool IsUsable() const { return lock_.IsOpen(); }
  // Takes the lock when no other instance holds it.
  bool TryOwn();
  // Tries to take the lock until Timeout has passed (while the old instance ends).
  bool WaitToOwn(std::chrono::milliseconds timeout);
  bool IsOwner() const { return owner_; }

  // Asks the running instance to save and quit; True when it answered that it will. False with a
  // reason when there is no socket, nobody answers within Timeout, or the answer is no.
  bool RequestClose(std::chrono::milliseconds timeout, std::string& error);

  // The owner answers requests from now on, calling OnClose for each "close". False with a reason
  // when the socket cannot be made.
  bool Listen(TCloseHandler onClose, std::string& error);
  void StopListening();

  const std::string& SocketFile() const { return socketFile_; }

 private:
  void Serve();
  void Answer(int connection);

  TNamedLock lock_;
  std::string socketFile_;
  bool owner_ = false;
  int listenFd_ = -1;
  int wakeFd_[2] = {-1, -1};
  TCloseHandler onClose_;
  std::thread listener_;
};

}  // namespace ost
