/*
 * Implements the single-instance channel. The constructor derives the socket path from the named
 * lock's file. TryOwn and WaitToOwn take the lock, and only the owner's Listen binds the socket
 * and starts a thread running Serve, which accepts one connection at a time and hands it to
 * Answer. StopListening wakes that thread through the pipe, joins it, closes the descriptors and,
 * for an owner, removes the socket file; the destructor calls it before releasing the lock.
 * RequestClose is the client side: it connects, sends "close\n" and waits for one answer line.
 */
#include "platform/desktop/InstanceChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ost {
namespace {

constexpr std::string_view kCloseRequest = "close\n";
constexpr std::chrono::milliseconds kRequestReadLimit{2000};

// Zero-filling keeps sun_path terminated; an empty path (no ".lock" suffix was found) is refused,
// and so is any path that leaves no byte for the terminating zero the copy includes.
bool MakeAddress(const std::string& file, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (file.empty() || file.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, file.c_str(), file.size() + 1);
  return true;
}

// Reads one line (without its end) within Timeout; False on time-out, error or a line too long.
bool ReadLine(int fd, std::chrono::milliseconds timeout, std::string& line) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  line.clear();
  for (;;) {
    // Recomputed each round, so retries after EINTR and byte-by-byte reads all share one deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char c;
    // One byte at a time, so nothing after the newline is taken from the socket.
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (c == '\n') return true;
    // At most 64 characters before the newline; a 65th fails the read.
    if (line.size() >= 64) return false;
    line += c;
  }
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    // MSG_NOSIGNAL makes a peer that already closed give an error instead of raising SIGPIPE in
    // this process.
    const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

TInstanceChannel::TInstanceChannel(std::string name) : lock_(name) {
  std::string file = GetNamedLockFile(name);
  constexpr std::string_view kLockSuffix = ".lock";
  // For example "<folder>/prog.lock" gives "<folder>/prog.socket"; without the suffix socketFile_
  // stays empty and MakeAddress refuses it.
  if (file.ends_with(kLockSuffix)) socketFile_ = file.substr(0, file.size() - kLockSuffix.size()) + ".socket";
}

TInstanceChannel::~TInstanceChannel() {
  StopListening();
  if (owner_) lock_.Release();
}

bool TInstanceChannel::TryOwn() {
  // Once owned, later calls do not ask the lock again.
  if (!owner_) owner_ = lock_.TryAlone();
  return owner_;
}

bool TInstanceChannel::WaitToOwn(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!TryOwn()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The deadline is checked only after a failed try, so even a zero Timeout tries once.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool TInstanceChannel::RequestClose(std::chrono::milliseconds timeout, std::string& error) {
  sockaddr_un address;
  if (!MakeAddress(socketFile_, address)) {
    error = "kein Socket der laufenden Instanz";
    return false;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  std::string answer;
  // The steps short-circuit, so errno in the message comes from the step that stopped.
  const bool asked = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                     WriteAll(fd, kCloseRequest) && ReadLine(fd, timeout, answer);
  if (!asked) error = socketFile_ + ": keine Antwort (" + std::strerror(errno) + ")";
  ::close(fd);
  // Any other reply, such as "no", is reported with its text.
  if (asked && answer != "ok") error = socketFile_ + ": Antwort \"" + answer + "\"";
  return asked && answer == "ok";
}

bool TInstanceChannel::Listen(TCloseHandler onClose, std::string& error) {
  if (!owner_) {
    error = "nicht die laufende Instanz";
    return false;
  }
  // A second Listen while serving keeps the first handler.
  if (listener_.joinable()) return true;
  sockaddr_un address;
  if (!MakeAddress(socketFile_, address)) {
    error = "Socket-Name zu lang oder kein Laufzeitordner: " + socketFile_;
    return false;
  }
  // Whoever holds the lock owns the name: a socket left there belongs to an instance that ended.
  ::unlink(socketFile_.c_str());
  // bind creates the socket file, chmod limits it to this user, and the wake pipe comes last; any
  // failure goes through StopListening, which closes what was opened and removes the file.
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(socketFile_.c_str(), 0600) != 0 || ::listen(listenFd_, 4) != 0 || ::pipe2(wakeFd_, O_CLOEXEC) != 0) {
    error = socketFile_ + ": " + std::strerror(errno);
    StopListening();
    return false;
  }
  // Set before the thread starts, so Serve never sees it change.
  onClose_ = std::move(onClose);
  listener_ = std::thread([this] { Serve(); });
  return true;
}

void TInstanceChannel::StopListening() {
  if (listener_.joinable()) {
    const char stop = 0;
    // One byte makes the wake pipe readable, which ends Serve.
    while (::write(wakeFd_[1], &stop, 1) < 0 && errno == EINTR) {
    }
    listener_.join();
  }
  // Each descriptor is reset to -1, so a later call (the destructor after an explicit stop) closes
  // nothing twice.
  for (int* fd : {&listenFd_, &wakeFd_[0], &wakeFd_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  if (owner_ && !socketFile_.empty()) ::unlink(socketFile_.c_str());
}

void TInstanceChannel::Serve() {
  for (;;) {
    // No time-out: only the wake pipe or a poll error ends the loop.
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The wake pipe is checked before accepting, so a stop wins over a waiting connection.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int connection = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    // Connections are served one after another on this thread; a slow client holds the others for
    // up to kRequestReadLimit.
    Answer(connection);
    ::close(connection);
  }
}

void TInstanceChannel::Answer(int connection) {
  ucred peer{};
  socklen_t size = sizeof peer;
  // SO_PEERCRED gives the connecting process's user id; a connection from another user is closed
  // without an answer.
  if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) return;
  std::string request;
  if (!ReadLine(connection, kRequestReadLimit, request)) return;
  // The handler runs only for an exact "close" line; a missing handler or a false result answers
  // "no".
  const bool willClose = request + "\n" == kCloseRequest && onClose_ && onClose_();
  WriteAll(connection, willClose ? "ok\n" : "no\n");
}

}  // namespace ost
