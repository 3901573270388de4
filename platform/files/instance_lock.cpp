/*
 * Keeps one instance of the program per name, and lets a later instance ask the first to raise its
 * window, through abstract Unix sockets whose addresses are built from the user id, a hash of the
 * VANTIR_LOCK_SCOPE variable and a hash of the name. A lock is a socket that is bound but not
 * listening: a second bind of the same address fails with EADDRINUSE, which reads as EXISTS. An
 * activation listener binds its own address, and a thread for each window accepts connections on
 * it. Lock sockets and listeners are tracked under one mutex, and listeners are stopped outside it
 * because stopping joins their thread.
 */
#include "platform/files/instance_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/core/record.h"
#include "platform/desktop/windows.h"
#include "platform/text/cp932.h"

namespace plat {
namespace {

// The one byte SendActivate writes; ServeListener ignores any other byte.
constexpr uint8_t ACTIVATE_REQUEST = 1;

// The 64-bit FNV-1a hash gives 16 hex digits whatever the length of the name, so every address
// fits in sun_path.
uint64_t Fnv1a64(std::string_view bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (const char c : bytes) {
    h ^= static_cast<uint8_t>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

// The abstract socket address of a name: "\0<kind>/<uid>/<scope>/<hash>".
socklen_t AddressOf(const char* kind, std::string_view name, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  // An unset variable hashes as the empty string, so unset and empty give the same address.
  const char* scopeEnv = std::getenv("VANTIR_LOCK_SCOPE");
  const std::string scope = scopeEnv != nullptr ? scopeEnv : "";
  // One byte shorter than sun_path, because sun_path[0] stays zero, which makes the address
  // abstract.
  char text[sizeof address->sun_path - 1];
  const int n =
      std::snprintf(text, sizeof text, "%s/%u/%016llx/%016llx", kind, static_cast<unsigned>(::getuid()),
                    static_cast<unsigned long long>(Fnv1a64(scope)), static_cast<unsigned long long>(Fnv1a64(name)));
  // snprintf returns the untruncated length, so clamping keeps the copy inside text. No
  // terminating zero is copied, since the address length passed to bind or connect bounds the
  // name. Example: "vt-lock/1000/" plus two 16-digit hashes and a slash is 46 bytes.
  const size_t length = n > 0 ? std::min(static_cast<size_t>(n), sizeof text - 1) : 0;
  std::memcpy(address->sun_path + 1, text, length);
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

// Binds (and, for listeners, listens on) the socket of a name: the socket,
// -2 when the name is taken, -1 on another failure.
int BindName(const char* kind, std::string_view name, bool listen) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address;
  const socklen_t length = AddressOf(kind, name, &address);
  // An abstract address leaves no file behind, and it is freed when its socket closes.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    const int error = errno;
    ::close(fd);
    return error == EADDRINUSE ? -2 : -1;
  }
  if (listen && ::listen(fd, 8) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

struct Listener {
  int socket = -1;
  // Writing a byte to stopPipe[1] wakes the poll in ServeListener so that it returns.
  int stopPipe[2] = {-1, -1};
  WindowHandle window = 0;
  std::thread thread;
};

std::mutex g_lockMutex;
std::set<int> g_locks;  // held lock sockets
// Never destroyed: a listener's thread may still run when the process ends.
auto& g_listeners = *new std::map<WindowHandle, std::unique_ptr<Listener>>();

// Accepts connections until told to stop; every activation byte raises the
// window.
void ServeListener(Listener* listener) {
  for (;;) {
    pollfd fds[2] = {{listener->socket, POLLIN, 0}, {listener->stopPipe[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A stop request wins even when a connection is also waiting.
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    const int client = ::accept4(listener->socket, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // A sender writes its byte at once; one that does not is not waited for.
    pollfd in{client, POLLIN, 0};
    uint8_t byte = 0;
    // Waits at most 1000 ms for the byte, so a silent client cannot hold the loop.
    if (::poll(&in, 1, 1000) > 0 && ::read(client, &byte, 1) == 1 && byte == ACTIVATE_REQUEST)
      RequestRaiseWindow(listener->window);
    ::close(client);
  }
}

void StopListener(std::unique_ptr<Listener> listener) {
  if (!listener) return;
  const char stop = 1;
  if (::write(listener->stopPipe[1], &stop, 1) < 0) {
  }
  if (listener->thread.joinable()) listener->thread.join();
  ::close(listener->socket);
  ::close(listener->stopPipe[0]);
  ::close(listener->stopPipe[1]);
}

}  // namespace

LockResult CreateInstanceLock(std::string_view nameCp932, LockHandle* out) {
  *out = 0;
  // The lock is never listened on, so only the address is held and nobody can connect to it.
  const int fd = BindName("vt-lock", nameCp932, false);
  const LockResult result = fd >= 0 ? LockResult::CREATED : fd == -2 ? LockResult::EXISTS : LockResult::FAILED;
  if (fd >= 0) {
    std::lock_guard<std::mutex> lock(g_lockMutex);
    g_locks.insert(fd);
    *out = static_cast<LockHandle>(fd) + 1;
  }
  static const char* const RESULT_NAMES[] = {"created", "exists", "failed"};
  Record("CreateInstanceLock", Cp932ToUtf8(nameCp932) + " " + RESULT_NAMES[static_cast<int>(result)]);
  return result;
}

void ReleaseInstanceLock(LockHandle handle) {
  if (handle == 0) return;
  const int fd = static_cast<int>(handle - 1);
  {
    std::lock_guard<std::mutex> lock(g_lockMutex);
    // An unknown or already released handle is not closed, so no descriptor is closed twice.
    if (g_locks.erase(fd) == 0) return;
  }
  ::close(fd);
  Record("ReleaseInstanceLock", std::to_string(handle));
}

bool ListenForActivation(std::string_view classNameCp932, WindowHandle window) {
  auto listener = std::make_unique<Listener>();
  listener->window = window;
  listener->socket = BindName("vt-window", classNameCp932, true);
  if (listener->socket < 0) return false;
  if (::pipe2(listener->stopPipe, O_CLOEXEC) != 0) {
    ::close(listener->socket);
    return false;
  }
  Listener* raw = listener.get();
  listener->thread = std::thread(ServeListener, raw);
  std::unique_ptr<Listener> previous;
  {
    std::lock_guard<std::mutex> lock(g_lockMutex);
    // A new listener for the same window replaces the old one, which is stopped after the mutex is
    // released.
    previous = std::move(g_listeners[window]);
    g_listeners[window] = std::move(listener);
  }
  StopListener(std::move(previous));
  return true;
}

void StopActivationListener(WindowHandle window) {
  std::unique_ptr<Listener> listener;
  {
    std::lock_guard<std::mutex> lock(g_lockMutex);
    auto it = g_listeners.find(window);
    if (it == g_listeners.end()) return;
    listener = std::move(it->second);
    g_listeners.erase(it);
  }
  StopListener(std::move(listener));
}

bool SendActivate(std::string_view classNameCp932) {
  bool sent = false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0) {
    sockaddr_un address;
    const socklen_t length = AddressOf("vt-window", classNameCp932, &address);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0)
      sent = ::send(fd, &ACTIVATE_REQUEST, 1, MSG_NOSIGNAL) == 1;
    ::close(fd);
  }
  Record("SendActivate", Cp932ToUtf8(classNameCp932) + (sent ? " answered" : " no window"));
  return sent;
}

// Both collections are emptied under the mutex; the listeners are then joined and the sockets
// closed outside it.
void ResetInstanceLocks() {
  std::map<WindowHandle, std::unique_ptr<Listener>> listeners;
  std::set<int> locks;
  {
    std::lock_guard<std::mutex> lock(g_lockMutex);
    listeners.swap(g_listeners);
    locks.swap(g_locks);
  }
  for (auto& [window, listener] : listeners) StopListener(std::move(listener));
  for (const int fd : locks) ::close(fd);
}

}  // namespace plat
