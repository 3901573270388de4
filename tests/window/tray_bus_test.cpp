// The tray icon of the real back end on a private session bus (the test
// runs under dbus-run-session): a small watcher of our own owns
// org.kde.StatusNotifierWatcher, takes the item's registration, reads its
// pixmap and tool tip and calls Activate and ContextMenu, whose clicks
// reach the icon's window as messages. Without a watcher, or without a
// bus, the icon is not added.
#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/record.h"
#include "platform/desktop/messages.h"
#include "platform/desktop/tray.h"
#include "platform/desktop/windows.h"
#include "platform/sdl/dbus_library.h"
#include "platform/text/cp932.h"

namespace {

constexpr const char* WATCHER = "org.kde.StatusNotifierWatcher";
constexpr uint32_t NOTICE = plat::WM_USER + 10;

// The watcher: its own connection, the names registered with it.
class TestWatcher {
 public:
  TestWatcher() {
    dbus_threads_init_default();
    connection_ = dbus_bus_get_private(DBUS_BUS_SESSION, nullptr);
    if (connection_ == nullptr) return;
    dbus_connection_set_exit_on_disconnect(connection_, FALSE);
    owned_ = dbus_bus_request_name(connection_, WATCHER, DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr) ==
             DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
    static const DBusObjectPathVTable table = {nullptr, Handle, nullptr, nullptr, nullptr, nullptr};
    dbus_connection_register_object_path(connection_, "/StatusNotifierWatcher", &table, this);
    reader_ = std::thread([this] {
      while (!stop_.load() && dbus_connection_read_write_dispatch(connection_, 50)) {
      }
    });
  }
  ~TestWatcher() {
    stop_.store(true);
    if (reader_.joinable()) reader_.join();
    if (connection_ != nullptr) {
      dbus_connection_close(connection_);
      dbus_connection_unref(connection_);
    }
  }
  bool Owned() const { return owned_; }
  std::string Registered() {
    for (int i = 0; i < 100 && registered_.empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return registered_;
  }

  // Calls a method of the item; the reply, or null.
  DBusMessage* Call(const std::string& service, const char* interface, const char* method, const char* a = nullptr,
                    const char* b = nullptr) {
    DBusMessage* m = dbus_message_new_method_call(service.c_str(), "/StatusNotifierItem", interface, method);
    if (a != nullptr) dbus_message_append_args(m, DBUS_TYPE_STRING, &a, DBUS_TYPE_STRING, &b, DBUS_TYPE_INVALID);
    if (std::string(method) == "Activate" || std::string(method) == "ContextMenu") {
      const dbus_int32_t x = 10, y = 20;
      dbus_message_append_args(m, DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y, DBUS_TYPE_INVALID);
    }
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection_, m, 2000, nullptr);
    dbus_message_unref(m);
    return reply;
  }

 private:
  static DBusHandlerResult Handle(DBusConnection* c, DBusMessage* m, void* self) {
    if (!dbus_message_is_method_call(m, WATCHER, "RegisterStatusNotifierItem"))
      return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    const char* name = nullptr;
    dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    DBusMessage* reply = dbus_message_new_method_return(m);
    dbus_connection_send(c, reply, nullptr);
    dbus_message_unref(reply);
    static_cast<TestWatcher*>(self)->registered_ = name != nullptr ? name : "";
    return DBUS_HANDLER_RESULT_HANDLED;
  }

  DBusConnection* connection_ = nullptr;
  bool owned_ = false;
  std::atomic<bool> stop_{false};
  std::thread reader_;
  std::string registered_;
};

// The pixmap of a Get("IconPixmap") reply: width, height and the bytes.
bool ReadPixmap(DBusMessage* reply, int* w, int* h, std::vector<uint8_t>* bytes) {
  DBusMessageIter it, variant, array, entry, data;
  if (!dbus_message_iter_init(reply, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_VARIANT) return false;
  dbus_message_iter_recurse(&it, &variant);
  if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY) return false;
  dbus_message_iter_recurse(&variant, &array);
  if (dbus_message_iter_get_arg_type(&array) != DBUS_TYPE_STRUCT) return false;
  dbus_message_iter_recurse(&array, &entry);
  dbus_int32_t iw = 0, ih = 0;
  dbus_message_iter_get_basic(&entry, &iw);
  dbus_message_iter_next(&entry);
  dbus_message_iter_get_basic(&entry, &ih);
  dbus_message_iter_next(&entry);
  dbus_message_iter_recurse(&entry, &data);
  const uint8_t* p = nullptr;
  int n = 0;
  dbus_message_iter_get_fixed_array(&data, &p, &n);
  *w = iw;
  *h = ih;
  bytes->assign(p, p + n);
  return true;
}

// The text of a Get("ToolTip") reply (the third field of its structure).
std::string ReadToolTipText(DBusMessage* reply) {
  DBusMessageIter it, variant, tip;
  if (!dbus_message_iter_init(reply, &it)) return "";
  dbus_message_iter_recurse(&it, &variant);
  dbus_message_iter_recurse(&variant, &tip);
  dbus_message_iter_next(&tip);
  dbus_message_iter_next(&tip);
  const char* text = "";
  dbus_message_iter_get_basic(&tip, &text);
  return text;
}

// The next tray notice posted, waiting a little for it.
bool NextNotice(plat::Message* out) {
  for (int i = 0; i < 100; ++i) {
    plat::Message m;
    while (plat::PeekMessage(&m, true)) {
      if (m.id == NOTICE) {
        *out = m;
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

plat::TrayIcon Icon(plat::WindowHandle window) {
  plat::TrayIcon icon;
  icon.window = window;
  icon.id = 123;
  icon.callbackMessage = NOTICE;
  icon.tip = plat::Utf8ToCp932("トレイ");
  icon.pixels.assign(16 * 16 * 4, 0);
  for (size_t i = 0; i < icon.pixels.size(); i += 4) {
    icon.pixels[i] = 0x11;      // blue
    icon.pixels[i + 1] = 0x22;  // green
    icon.pixels[i + 2] = 0x33;  // red
    icon.pixels[i + 3] = 0xFF;  // alpha
  }
  return icon;
}

TEST(TrayBusTest, WatcherReadsTheIconAndItsClicksArrive) {
  ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run under dbus-run-session";
  const plat::WindowHandle window = plat::CreateWindow(plat::WindowCreateParams{});
  plat::SelectBackend(plat::Backend::REAL);
  {
    TestWatcher watcher;
    ASSERT_TRUE(watcher.Owned());
    ASSERT_TRUE(plat::AddTrayIcon(Icon(window)));
    const std::string service = watcher.Registered();
    ASSERT_EQ(service.rfind("org.kde.StatusNotifierItem-", 0), 0u) << service;

    DBusMessage* pixmap =
        watcher.Call(service, "org.freedesktop.DBus.Properties", "Get", "org.kde.StatusNotifierItem", "IconPixmap");
    ASSERT_NE(pixmap, nullptr);
    int w = 0, h = 0;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadPixmap(pixmap, &w, &h, &bytes));
    dbus_message_unref(pixmap);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    ASSERT_EQ(bytes.size(), 16u * 16 * 4);
    // ARGB in network byte order.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0x33);
    EXPECT_EQ(bytes[2], 0x22);
    EXPECT_EQ(bytes[3], 0x11);

    DBusMessage* tip =
        watcher.Call(service, "org.freedesktop.DBus.Properties", "Get", "org.kde.StatusNotifierItem", "ToolTip");
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(ReadToolTipText(tip), "トレイ");
    dbus_message_unref(tip);

    const struct {
      const char* method;
      int64_t mouse;
    } clicks[] = {{"ContextMenu", plat::WM_RBUTTONUP}, {"Activate", plat::WM_LBUTTONDOWN}};
    for (const auto& c : clicks) {
      DBusMessage* reply = watcher.Call(service, "org.kde.StatusNotifierItem", c.method);
      ASSERT_NE(reply, nullptr) << c.method;
      dbus_message_unref(reply);
      plat::Message m;
      ASSERT_TRUE(NextNotice(&m)) << c.method;
      EXPECT_EQ(m.window, window);
      EXPECT_EQ(m.wParam, 123u);
      EXPECT_EQ(m.lParam, c.mouse) << c.method;
    }
    plat::DeleteTrayIcon();
  }
  // The watcher is gone: there is no tray, and the icon is not added.
  EXPECT_FALSE(plat::AddTrayIcon(Icon(window)));
  EXPECT_FALSE(plat::ShownTrayIcon(nullptr));
  plat::SelectBackend(plat::Backend::HEADLESS);
}

// A listening socket whose every connection is closed at once: a bus that
// is there but never answers.
class SilentBus {
 public:
  explicit SilentBus(const std::string& path) : path_(path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    unlink(path.c_str());
    if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, 4) != 0) return;
    thread_ = std::thread([this] {
      for (;;) {
        const int c = accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        close(c);
      }
    });
  }
  ~SilentBus() {
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    if (thread_.joinable()) thread_.join();
    unlink(path_.c_str());
  }

 private:
  std::string path_;
  int fd_ = -1;
  std::thread thread_;
};

// Sets or clears an environment variable for a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Without a session bus the add fails with one line on standard error and
// returns: libdbus does not start a bus of its own through the X display,
// nor wait on a bus that does not answer.
TEST(TrayNoBusTest, AddFailsWithOneLineAndReturns) {
  char dir[] = "/tmp/vantir-tray-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string silent = std::string(dir) + "/silent";
  SilentBus bus(silent);
  const plat::WindowHandle window = plat::CreateWindow(plat::WindowCreateParams{});
  plat::SelectBackend(plat::Backend::REAL);
  const std::string prefix = "vantir: not available on this desktop: the tray icon: ";
  const struct {
    std::optional<std::string> address;  // DBUS_SESSION_BUS_ADDRESS
    std::optional<std::string> runtime;  // XDG_RUNTIME_DIR
    const char* line;                    // what standard error says, or "" when said before
  } cases[] = {
      {std::nullopt, std::nullopt, "no session bus"},
      {std::nullopt, std::string(dir), ""},
      {"", std::string(dir), ""},
      {"unix:path=/nonexistent", std::nullopt, "no session bus at unix:path=/nonexistent"},
      {"no address at all", std::nullopt, "no session bus at no address at all"},
      {"unix:path=" + silent, std::nullopt, nullptr},
  };
  for (const auto& c : cases) {
    const std::string label = c.address.value_or("(unset)") + " / " + c.runtime.value_or("(unset)");
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", c.address);
    ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
    ScopedEnv display("DISPLAY", std::string(":99"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(plat::AddTrayIcon(Icon(window))) << label;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(plat::ShownTrayIcon(nullptr)) << label;
    const std::string line =
        c.line != nullptr ? std::string(c.line) : "the session bus at unix:path=" + silent + " does not answer";
    EXPECT_EQ(err, line.empty() ? "" : prefix + line + "\n") << label;
  }
  plat::SelectBackend(plat::Backend::HEADLESS);
  rmdir(dir);
}

// Without libdbus (here an empty file in its place, then a library that
// lacks its functions) the add fails as without a bus, with one line that
// names the library, and the program goes on; a bus is there to be found.
TEST(TrayNoBusTest, WithoutLibdbusTheAddFailsWithOneLineAndReturns) {
  char dir[] = "/tmp/vantir-tray-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string empty = std::string(dir) + "/libdbus-1.so.3";
  std::fclose(std::fopen(empty.c_str(), "w"));
  const plat::WindowHandle window = plat::CreateWindow(plat::WindowCreateParams{});
  plat::SelectBackend(plat::Backend::REAL);
  const std::string prefix = "vantir: not available on this desktop: the tray icon: ";
  const struct {
    std::string library;
    std::string line;  // how standard error's line begins
  } cases[] = {
      {empty, prefix + empty + " cannot be opened: "},
      {"libc.so.6", prefix + "libc.so.6 lacks dbus_address_escape_value\n"},
  };
  for (const auto& c : cases) {
    plat::sdl::ScriptDbusLibrary(c.library);
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", std::string("unix:path=") + dir + "/bus");
    // Added, then changed: the line comes once.
    for (int attempt = 0; attempt < 2; ++attempt) {
      testing::internal::CaptureStderr();
      EXPECT_FALSE(attempt == 0 ? plat::AddTrayIcon(Icon(window)) : plat::ModifyTrayIcon(Icon(window)));
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_FALSE(plat::ShownTrayIcon(nullptr)) << c.library;
      if (attempt == 0) {
        EXPECT_EQ(err.rfind(c.line, 0), 0u) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
      } else {
        EXPECT_EQ(err, "") << c.library;
      }
    }
  }
  plat::sdl::ScriptDbusLibrary("");
  plat::SelectBackend(plat::Backend::HEADLESS);
  unlink(empty.c_str());
  rmdir(dir);
}

}  // namespace
