// libdbus, opened at the first call as SDL is (platform/sdl/sdl_api.h):
// only a tray icon needs the session bus. The tray includes this in place
// of <dbus/dbus.h>.
#pragma once
#include <dbus/dbus.h>

#include "platform/sdl/dbus_library.h"

// Every libdbus function the table holds, as an X-macro. The struct below takes one slot per
// entry, each typed with decltype from the header's own declaration, so a slot's signature follows
// <dbus/dbus.h>. A new function needs an entry here and a matching define at the end; without the
// define, its calls keep naming the library symbol directly.
#define VT_DBUS_FUNCTIONS(X)                   \
  X(dbus_address_escape_value)                 \
  X(dbus_bus_register)                         \
  X(dbus_bus_request_name)                     \
  X(dbus_connection_close)                     \
  X(dbus_connection_flush)                     \
  X(dbus_connection_open_private)              \
  X(dbus_connection_read_write_dispatch)       \
  X(dbus_connection_register_object_path)      \
  X(dbus_connection_send)                      \
  X(dbus_connection_send_with_reply_and_block) \
  X(dbus_connection_set_exit_on_disconnect)    \
  X(dbus_connection_unref)                     \
  X(dbus_error_free)                           \
  X(dbus_error_init)                           \
  X(dbus_free)                                 \
  X(dbus_message_append_args)                  \
  X(dbus_message_get_args)                     \
  X(dbus_message_is_method_call)               \
  X(dbus_message_iter_append_basic)            \
  X(dbus_message_iter_append_fixed_array)      \
  X(dbus_message_iter_close_container)         \
  X(dbus_message_iter_init_append)             \
  X(dbus_message_iter_open_container)          \
  X(dbus_message_new_error)                    \
  X(dbus_message_new_method_call)              \
  X(dbus_message_new_method_return)            \
  X(dbus_message_new_signal)                   \
  X(dbus_message_unref)                        \
  X(dbus_threads_init_default)                 \
  X(dbus_validate_utf8)

namespace plat::sdl {

// Filled by TryLoadDbus, which answers false when any listed function is missing from the opened
// library.
struct DbusFunctions {
// X(dbus_free), for example, gives decltype(&::dbus_free) dbus_free; the struct comes before the
// redirecting defines, so the names here are still the header's own functions.
#define VT_DBUS_SLOT(name) decltype(&::name) name;
  VT_DBUS_FUNCTIONS(VT_DBUS_SLOT)
#undef VT_DBUS_SLOT
};

// The table; ends the program as Sdl() does where TryLoadDbus
// (platform/sdl/dbus_library.h) is false.
const DbusFunctions& Dbus();

}  // namespace plat::sdl

#ifndef VT_LIBRARY_TABLES
// Unless VT_LIBRARY_TABLES is defined before inclusion, each name becomes a parenthesised member
// of the table. So dbus_free(p) expands to (::plat::sdl::Dbus().dbus_free)(p), and tray code
// written for <dbus/dbus.h> calls the opened library unchanged. Every call goes through Dbus(),
// which ends the program when TryLoadDbus is false, so TryLoadDbus has to answer true before the
// first call.
#define dbus_address_escape_value (::plat::sdl::Dbus().dbus_address_escape_value)
#define dbus_bus_register (::plat::sdl::Dbus().dbus_bus_register)
#define dbus_bus_request_name (::plat::sdl::Dbus().dbus_bus_request_name)
#define dbus_connection_close (::plat::sdl::Dbus().dbus_connection_close)
#define dbus_connection_flush (::plat::sdl::Dbus().dbus_connection_flush)
#define dbus_connection_open_private (::plat::sdl::Dbus().dbus_connection_open_private)
#define dbus_connection_read_write_dispatch (::plat::sdl::Dbus().dbus_connection_read_write_dispatch)
#define dbus_connection_register_object_path (::plat::sdl::Dbus().dbus_connection_register_object_path)
#define dbus_connection_send (::plat::sdl::Dbus().dbus_connection_send)
#define dbus_connection_send_with_reply_and_block (::plat::sdl::Dbus().dbus_connection_send_with_reply_and_block)
#define dbus_connection_set_exit_on_disconnect (::plat::sdl::Dbus().dbus_connection_set_exit_on_disconnect)
#define dbus_connection_unref (::plat::sdl::Dbus().dbus_connection_unref)
#define dbus_error_free (::plat::sdl::Dbus().dbus_error_free)
#define dbus_error_init (::plat::sdl::Dbus().dbus_error_init)
#define dbus_free (::plat::sdl::Dbus().dbus_free)
#define dbus_message_append_args (::plat::sdl::Dbus().dbus_message_append_args)
#define dbus_message_get_args (::plat::sdl::Dbus().dbus_message_get_args)
#define dbus_message_is_method_call (::plat::sdl::Dbus().dbus_message_is_method_call)
#define dbus_message_iter_append_basic (::plat::sdl::Dbus().dbus_message_iter_append_basic)
#define dbus_message_iter_append_fixed_array (::plat::sdl::Dbus().dbus_message_iter_append_fixed_array)
#define dbus_message_iter_close_container (::plat::sdl::Dbus().dbus_message_iter_close_container)
#define dbus_message_iter_init_append (::plat::sdl::Dbus().dbus_message_iter_init_append)
#define dbus_message_iter_open_container (::plat::sdl::Dbus().dbus_message_iter_open_container)
#define dbus_message_new_error (::plat::sdl::Dbus().dbus_message_new_error)
#define dbus_message_new_method_call (::plat::sdl::Dbus().dbus_message_new_method_call)
#define dbus_message_new_method_return (::plat::sdl::Dbus().dbus_message_new_method_return)
#define dbus_message_new_signal (::plat::sdl::Dbus().dbus_message_new_signal)
#define dbus_message_unref (::plat::sdl::Dbus().dbus_message_unref)
#define dbus_threads_init_default (::plat::sdl::Dbus().dbus_threads_init_default)
// A name met inside its own expansion is not replaced again, so the member access after Dbus()
// keeps the plain name and the expansion does not recurse.
#define dbus_validate_utf8 (::plat::sdl::Dbus().dbus_validate_utf8)
#endif
