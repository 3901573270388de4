// The real tray: a StatusNotifierItem on the session bus (libdbus-1). The
// item is the object "/StatusNotifierItem" of the bus name
// "org.kde.StatusNotifierItem-PID-1", registered with the desktop's
// org.kde.StatusNotifierWatcher; it answers the properties of the protocol
// (its title and tool tip are the tip text, its pixmap the 16 x 16 picture
// or the program's own icon, ItemIsMenu false and no menu of its own) and
// turns Activate into a left click and ContextMenu into a right button's
// release, which the shared part posts to the icon's window. A thread
// reads the bus while the icon is shown. Without libdbus, a session bus or
// a watcher (no tray on this desktop) the icon is not added: one line on
// standard error says so, and the program goes on. The bus is found as the
// desktop announces it (DBUS_SESSION_BUS_ADDRESS, else the socket "bus" in
// XDG_RUNTIME_DIR) and never started for us: a bus of our own would have
// no tray on it, and starting one leaves a daemon behind.
#include "platform/desktop/tray.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/messages.h"
#include "platform/desktop/tray_backend.h"
#include "platform/desktop/windows.h"
#include "platform/sdl/dbus_api.h"
#include "platform/text/cp932.h"

namespace plat {
namespace {

constexpr const char* ITEM_PATH = "/StatusNotifierItem";
constexpr const char* ITEM_INTERFACE = "org.kde.StatusNotifierItem";
constexpr const char* WATCHER_NAME = "org.kde.StatusNotifierWatcher";
constexpr const char* WATCHER_PATH = "/StatusNotifierWatcher";
constexpr const char* PROPERTIES_INTERFACE = "org.freedesktop.DBus.Properties";
constexpr int REGISTER_TIMEOUT_MS = 2000;
constexpr int READ_WAIT_MS = 100;

constexpr const char* INTROSPECTION =
    "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\" "
    "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
    "<node><interface name=\"org.kde.StatusNotifierItem\">"
    "<property name=\"Category\" type=\"s\" access=\"read\"/>"
    "<property name=\"Id\" type=\"s\" access=\"read\"/>"
    "<property name=\"Title\" type=\"s\" access=\"read\"/>"
    "<property name=\"Status\" type=\"s\" access=\"read\"/>"
    "<property name=\"WindowId\" type=\"i\" access=\"read\"/>"
    "<property name=\"IconName\" type=\"s\" access=\"read\"/>"
    "<property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
    "<property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>"
    "<property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>"
    "<method name=\"Activate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
    "<method name=\"SecondaryActivate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
    "<method name=\"ContextMenu\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
    "<method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"orientation\" type=\"s\" direction=\"in\"/></method>"
    "<signal name=\"NewTitle\"/><signal name=\"NewIcon\"/><signal name=\"NewToolTip\"/>"
    "</interface></node>\n";

// What the item shows, read by the bus thread.
std::mutex g_mutex;
std::string g_title;            // UTF-8
std::vector<uint8_t> g_pixmap;  // ARGB, network byte order

DBusConnection* g_connection = nullptr;
std::thread g_reader;
std::atomic<bool> g_stop{false};

// The program's own icon: a blue disc with a light ring.
std::vector<uint8_t> ProgramIcon() {
  std::vector<uint8_t> argb;
  for (int y = 0; y < TRAY_ICON_SIDE; ++y) {
    for (int x = 0; x < TRAY_ICON_SIDE; ++x) {
      const int dx = 2 * x - 15;
      const int dy = 2 * y - 15;
      const int d = dx * dx + dy * dy;
      const bool inside = d <= 15 * 15;
      const bool ring = inside && d >= 11 * 11;
      argb.push_back(inside ? 0xFF : 0);
      argb.push_back(ring ? 0xE0 : 0x20);
      argb.push_back(ring ? 0xE8 : 0x60);
      argb.push_back(ring ? 0xFF : 0xD0);
    }
  }
  return argb;
}

// BGRA rows as the protocol's ARGB bytes.
std::vector<uint8_t> ToArgb(const std::vector<uint8_t>& bgra) {
  if (bgra.size() != static_cast<size_t>(TRAY_ICON_SIDE * TRAY_ICON_SIDE * 4)) return ProgramIcon();
  std::vector<uint8_t> argb(bgra.size());
  for (size_t i = 0; i + 3 < bgra.size(); i += 4) {
    argb[i] = bgra[i + 3];
    argb[i + 1] = bgra[i + 2];
    argb[i + 2] = bgra[i + 1];
    argb[i + 3] = bgra[i];
  }
  return argb;
}

// libdbus aborts the program on a string that is not UTF-8: such a text
// goes out empty.
void AppendString(DBusMessageIter* it, const std::string& s) {
  const char* p = dbus_validate_utf8(s.c_str(), nullptr) ? s.c_str() : "";
  dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &p);
}

// a(iiay): one pixmap of TRAY_ICON_SIDE pixels a side (none when empty).
void AppendPixmaps(DBusMessageIter* it, const std::vector<uint8_t>& argb) {
  DBusMessageIter array;
  dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "(iiay)", &array);
  if (!argb.empty()) {
    DBusMessageIter entry;
    dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &entry);
    const dbus_int32_t side = TRAY_ICON_SIDE;
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_INT32, &side);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_INT32, &side);
    DBusMessageIter bytes;
    dbus_message_iter_open_container(&entry, DBUS_TYPE_ARRAY, "y", &bytes);
    const uint8_t* data = argb.data();
    dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data, static_cast<int>(argb.size()));
    dbus_message_iter_close_container(&entry, &bytes);
    dbus_message_iter_close_container(&array, &entry);
  }
  dbus_message_iter_close_container(it, &array);
}

// One property's value as a variant; false for a name the item lacks.
bool AppendProperty(DBusMessageIter* it, const std::string& name) {
  std::string title;
  std::vector<uint8_t> pixmap;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    title = g_title;
    pixmap = g_pixmap;
  }
  DBusMessageIter v;
  const auto text = [&](const std::string& value) {
    dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "s", &v);
    AppendString(&v, value);
    dbus_message_iter_close_container(it, &v);
  };
  if (name == "Category") {
    text("ApplicationStatus");
  } else if (name == "Id") {
    text("vantir");
  } else if (name == "Title") {
    text(title);
  } else if (name == "Status") {
    text("Active");
  } else if (name == "IconName" || name == "OverlayIconName" || name == "AttentionIconName") {
    text("");
  } else if (name == "WindowId") {
    dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "i", &v);
    const dbus_int32_t none = 0;
    dbus_message_iter_append_basic(&v, DBUS_TYPE_INT32, &none);
    dbus_message_iter_close_container(it, &v);
  } else if (name == "ItemIsMenu") {
    dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "b", &v);
    const dbus_bool_t no = FALSE;
    dbus_message_iter_append_basic(&v, DBUS_TYPE_BOOLEAN, &no);
    dbus_message_iter_close_container(it, &v);
  } else if (name == "IconPixmap") {
    dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "a(iiay)", &v);
    AppendPixmaps(&v, pixmap);
    dbus_message_iter_close_container(it, &v);
  } else if (name == "ToolTip") {
    dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "(sa(iiay)ss)", &v);
    DBusMessageIter tip;
    dbus_message_iter_open_container(&v, DBUS_TYPE_STRUCT, nullptr, &tip);
    AppendString(&tip, "");
    AppendPixmaps(&tip, {});
    AppendString(&tip, title);
    AppendString(&tip, "");
    dbus_message_iter_close_container(&v, &tip);
    dbus_message_iter_close_container(it, &v);
  } else {
    return false;
  }
  return true;
}

constexpr const char* PROPERTY_NAMES[] = {"Category", "Id",         "Title",   "Status",    "WindowId",
                                          "IconName", "IconPixmap", "ToolTip", "ItemIsMenu"};

void Reply(DBusConnection* c, DBusMessage* reply) {
  if (reply == nullptr) return;
  dbus_connection_send(c, reply, nullptr);
  dbus_message_unref(reply);
}

DBusHandlerResult HandleItem(DBusConnection* c, DBusMessage* m, void*) {
  if (dbus_message_is_method_call(m, "org.freedesktop.DBus.Introspectable", "Introspect")) {
    DBusMessage* reply = dbus_message_new_method_return(m);
    const char* xml = INTROSPECTION;
    dbus_message_append_args(reply, DBUS_TYPE_STRING, &xml, DBUS_TYPE_INVALID);
    Reply(c, reply);
    return DBUS_HANDLER_RESULT_HANDLED;
  }
  if (dbus_message_is_method_call(m, PROPERTIES_INTERFACE, "Get")) {
    const char* interface = nullptr;
    const char* name = nullptr;
    DBusError error;
    dbus_error_init(&error);
    if (!dbus_message_get_args(m, &error, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)) {
      dbus_error_free(&error);
      Reply(c, dbus_message_new_error(m, DBUS_ERROR_INVALID_ARGS, "expected an interface and a name"));
      return DBUS_HANDLER_RESULT_HANDLED;
    }
    DBusMessage* reply = dbus_message_new_method_return(m);
    DBusMessageIter it;
    dbus_message_iter_init_append(reply, &it);
    if (std::strcmp(interface, ITEM_INTERFACE) != 0 || !AppendProperty(&it, name)) {
      dbus_message_unref(reply);
      Reply(c, dbus_message_new_error(m, DBUS_ERROR_UNKNOWN_PROPERTY, "no such property"));
      return DBUS_HANDLER_RESULT_HANDLED;
    }
    Reply(c, reply);
    return DBUS_HANDLER_RESULT_HANDLED;
  }
  if (dbus_message_is_method_call(m, PROPERTIES_INTERFACE, "GetAll")) {
    DBusMessage* reply = dbus_message_new_method_return(m);
    DBusMessageIter it;
    DBusMessageIter dict;
    dbus_message_iter_init_append(reply, &it);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &dict);
    for (const char* name : PROPERTY_NAMES) {
      DBusMessageIter entry;
      dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
      AppendString(&entry, name);
      AppendProperty(&entry, name);
      dbus_message_iter_close_container(&dict, &entry);
    }
    dbus_message_iter_close_container(&it, &dict);
    Reply(c, reply);
    return DBUS_HANDLER_RESULT_HANDLED;
  }
  uint32_t click = 0;
  if (dbus_message_is_method_call(m, ITEM_INTERFACE, "Activate")) click = WM_LBUTTONDOWN;
  if (dbus_message_is_method_call(m, ITEM_INTERFACE, "ContextMenu")) click = WM_RBUTTONUP;
  const bool other = dbus_message_is_method_call(m, ITEM_INTERFACE, "SecondaryActivate") ||
                     dbus_message_is_method_call(m, ITEM_INTERFACE, "Scroll");
  if (click == 0 && !other) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  if (click != 0) ClickTrayIcon(click);
  Reply(c, dbus_message_new_method_return(m));
  return DBUS_HANDLER_RESULT_HANDLED;
}

void Signal(const char* name) {
  DBusMessage* s = dbus_message_new_signal(ITEM_PATH, ITEM_INTERFACE, name);
  if (s == nullptr) return;
  dbus_connection_send(g_connection, s, nullptr);
  dbus_message_unref(s);
}

void Disconnect() {
  g_stop.store(true);
  if (g_reader.joinable()) g_reader.join();
  if (g_connection != nullptr) {
    dbus_connection_close(g_connection);
    dbus_connection_unref(g_connection);
    g_connection = nullptr;
  }
}

// The session bus's address as the desktop gives it, read afresh on each
// connection; empty when there is none.
std::string SessionBusAddress() {
  const char* given = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (given != nullptr && *given != '\0') return given;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return "";
  const std::string path = std::string(runtime) + "/bus";
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return "";
  char* escaped = dbus_address_escape_value(path.c_str());
  if (escaped == nullptr) return "";
  std::string address = std::string("unix:path=") + escaped;
  dbus_free(escaped);
  return address;
}

// Connects, takes the item's name and object and registers with the
// watcher: false (with the reason in *why) when any step fails, libdbus
// missing included. A bus that cannot be reached fails at once; one that
// does not answer fails when libdbus's reply timeout runs out.
bool Connect(std::string* why) {
  if (!sdl::TryLoadDbus(why)) return false;
  static std::once_flag threads;
  std::call_once(threads, [] { dbus_threads_init_default(); });
  const std::string address = SessionBusAddress();
  if (address.empty()) {
    *why = "no session bus";
    return false;
  }
  DBusError error;
  dbus_error_init(&error);
  g_connection = dbus_connection_open_private(address.c_str(), &error);
  if (g_connection == nullptr) {
    *why = "no session bus at " + address;
    dbus_error_free(&error);
    return false;
  }
  dbus_connection_set_exit_on_disconnect(g_connection, FALSE);
  if (!dbus_bus_register(g_connection, &error)) {
    *why = "the session bus at " + address + " does not answer";
    dbus_error_free(&error);
    return false;
  }
  const std::string name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
  if (dbus_bus_request_name(g_connection, name.c_str(), DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
      DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
    *why = "the item's bus name is taken";
    dbus_error_free(&error);
    return false;
  }
  static const DBusObjectPathVTable table = {nullptr, HandleItem, nullptr, nullptr, nullptr, nullptr};
  if (!dbus_connection_register_object_path(g_connection, ITEM_PATH, &table, nullptr)) {
    *why = "the item's object cannot be registered";
    return false;
  }
  g_stop.store(false);
  g_reader = std::thread([] {
    while (!g_stop.load() && dbus_connection_read_write_dispatch(g_connection, READ_WAIT_MS)) {
    }
  });
  DBusMessage* call =
      dbus_message_new_method_call(WATCHER_NAME, WATCHER_PATH, WATCHER_NAME, "RegisterStatusNotifierItem");
  const char* service = name.c_str();
  dbus_message_append_args(call, DBUS_TYPE_STRING, &service, DBUS_TYPE_INVALID);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(g_connection, call, REGISTER_TIMEOUT_MS, &error);
  dbus_message_unref(call);
  if (reply == nullptr) {
    *why = "no StatusNotifierWatcher on the session bus (no tray)";
    dbus_error_free(&error);
    return false;
  }
  dbus_message_unref(reply);
  return true;
}

bool ShowOnBus(const TrayIcon& icon, bool modify) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_title = Cp932ToUtf8(icon.tip);
    g_pixmap = icon.pixels.empty() ? ProgramIcon() : ToArgb(icon.pixels);
  }
  if (modify && g_connection != nullptr) {
    Signal("NewTitle");
    Signal("NewIcon");
    Signal("NewToolTip");
    dbus_connection_flush(g_connection);
    return true;
  }
  Disconnect();
  std::string why;
  if (Connect(&why)) return true;
  Disconnect();
  ReportUnavailable("the tray icon: " + why);
  return false;
}

void RemoveFromBus() { Disconnect(); }

// A program that ends with the icon shown stops the bus thread first.
struct DisconnectAtExit {
  ~DisconnectAtExit() { Disconnect(); }
} g_disconnectAtExit;

}  // namespace

const detail::TrayBackend detail::SDL_TRAY = {
    .show = ShowOnBus,
    .remove = RemoveFromBus,
};

}  // namespace plat
