// What engine code may not name: threads, clocks, files, console streams and
// random numbers are served by the platform layer (platform/) or, for random
// numbers, by the engine's own generator (script/random.h). The build
// includes this header first into every engine source (-include, see
// vt_forbid_direct_services in CMakeLists.txt), so that the compiler refuses
// a direct use inside namespace vt and names the way to go instead.
//
// How: namespace vt gets a namespace std of its own that sees all of ::std
// through a using-directive but declares the forbidden names itself, so that
// `std::thread` written anywhere in vt finds vt::std::thread, a type whose
// use fails a static_assert. The C functions are objects of the same kind in
// vt, found before the global ones; being objects, they also keep
// argument-dependent lookup from bringing the global ones back. System
// headers included later declare ::std and the global names and are not
// touched. A `::`-qualified name and code outside namespace vt reach past
// this header; scripts/check-includes.sh looks for those.
//
// An engine file that must use one group anyway defines the group's macro
// through its source property in CMakeLists.txt, beside the reason:
// VANTIR_ALLOW_THREADS, VANTIR_ALLOW_CLOCKS, VANTIR_ALLOW_FILES,
// VANTIR_ALLOW_CONSOLE or VANTIR_ALLOW_RANDOM.
#pragma once

// The standard library's configuration only (no declarations): the
// namespaces that vt::std widens are opened below as the library opens
// them, so that no heavy header lands in every source.
#include <version>

#if defined(_LIBCPP_VERSION)
_LIBCPP_BEGIN_NAMESPACE_STD
namespace chrono {}
namespace this_thread {}
_LIBCPP_END_NAMESPACE_STD
#elif defined(__GLIBCXX__)
namespace std {
_GLIBCXX_BEGIN_NAMESPACE_VERSION
namespace chrono {}
namespace this_thread {}
_GLIBCXX_END_NAMESPACE_VERSION
}  // namespace std
#else
#include <chrono>
#include <thread>
#endif

namespace vt::forbidden {

template <typename...>
inline constexpr bool NEVER = false;

}  // namespace vt::forbidden

// A forbidden type, named `name` in namespace `space`: a use that needs the
// type complete (a variable, a call of a member, a nested name) fails with
// the message.
#define VANTIR_FORBID_TYPE(space, name, why)                        \
  namespace vt::forbidden {                                         \
  template <typename T = void>                                      \
  struct name##_type {                                              \
    static_assert(NEVER<T>, #name " is not for engine code: " why); \
  };                                                                \
  }                                                                 \
  namespace space {                                                 \
  using name = ::vt::forbidden::name##_type<>;                      \
  }

// A forbidden function or stream object: a call, `<<` or `>>` fails with the
// message.
#define VANTIR_FORBID_OBJECT(name, why)                                  \
  namespace vt::forbidden {                                              \
  struct name##_object {                                                 \
    template <typename... A>                                             \
    void operator()(A&&...) const {                                      \
      static_assert(NEVER<A...>, #name " is not for engine code: " why); \
    }                                                                    \
    template <typename A>                                                \
    const name##_object& operator<<(A&&) const {                         \
      static_assert(NEVER<A>, #name " is not for engine code: " why);    \
      return *this;                                                      \
    }                                                                    \
    template <typename A>                                                \
    const name##_object& operator>>(A&&) const {                         \
      static_assert(NEVER<A>, #name " is not for engine code: " why);    \
      return *this;                                                      \
    }                                                                    \
  };                                                                     \
  inline constexpr name##_object name{};                                 \
  }

// The same object, found unqualified in vt and as std::name.
#define VANTIR_FORBID_FUNCTION(name, why) \
  VANTIR_FORBID_OBJECT(name, why)         \
  namespace vt {                          \
  using forbidden::name;                  \
  namespace std {                         \
  using forbidden::name;                  \
  }                                       \
  }

namespace vt::std {
using namespace ::std;
namespace chrono {
using namespace ::std::chrono;
}
namespace this_thread {
using namespace ::std::this_thread;
}
}  // namespace vt::std

#define VANTIR_THREADS_WHY "start threads with plat::StartThread (platform/core/threads.h)"
#define VANTIR_SLEEPS_WHY "sleep with plat::SleepMs or plat::SleepFollowingClock (platform/core/clock.h)"
#define VANTIR_CLOCKS_WHY \
  "read the time with plat::TimeGetTime, plat::MonotonicMs or plat::GetLocalTime (platform/core/clock.h)"
#define VANTIR_FILES_WHY "open files with platform/files/files.h"
#define VANTIR_CONSOLE_WHY "write diagnostic lines with plat::WriteErrorLine (platform/core/console.h)"
#define VANTIR_RANDOM_WHY "draw random numbers from the engine's generator (script/random.h)"

#ifndef VANTIR_ALLOW_THREADS
VANTIR_FORBID_TYPE(vt::std, thread, VANTIR_THREADS_WHY)
VANTIR_FORBID_TYPE(vt::std, jthread, VANTIR_THREADS_WHY)
VANTIR_FORBID_FUNCTION(async, VANTIR_THREADS_WHY)
VANTIR_FORBID_FUNCTION(pthread_create, VANTIR_THREADS_WHY)
VANTIR_FORBID_OBJECT(sleep_for, VANTIR_SLEEPS_WHY)
VANTIR_FORBID_OBJECT(sleep_until, VANTIR_SLEEPS_WHY)
namespace vt::std::this_thread {
using forbidden::sleep_for;
using forbidden::sleep_until;
}  // namespace vt::std::this_thread
VANTIR_FORBID_FUNCTION(sleep, VANTIR_SLEEPS_WHY)
VANTIR_FORBID_FUNCTION(usleep, VANTIR_SLEEPS_WHY)
VANTIR_FORBID_FUNCTION(nanosleep, VANTIR_SLEEPS_WHY)
#endif

#ifndef VANTIR_ALLOW_CLOCKS
VANTIR_FORBID_TYPE(vt::std::chrono, steady_clock, VANTIR_CLOCKS_WHY)
VANTIR_FORBID_TYPE(vt::std::chrono, system_clock, VANTIR_CLOCKS_WHY)
VANTIR_FORBID_TYPE(vt::std::chrono, high_resolution_clock, VANTIR_CLOCKS_WHY)
VANTIR_FORBID_FUNCTION(time, VANTIR_CLOCKS_WHY)
VANTIR_FORBID_FUNCTION(clock, VANTIR_CLOCKS_WHY)
VANTIR_FORBID_FUNCTION(clock_gettime, VANTIR_CLOCKS_WHY)
VANTIR_FORBID_FUNCTION(gettimeofday, VANTIR_CLOCKS_WHY)
VANTIR_FORBID_FUNCTION(localtime, VANTIR_CLOCKS_WHY)
VANTIR_FORBID_FUNCTION(localtime_r, VANTIR_CLOCKS_WHY)
VANTIR_FORBID_FUNCTION(gmtime, VANTIR_CLOCKS_WHY)
VANTIR_FORBID_FUNCTION(gmtime_r, VANTIR_CLOCKS_WHY)
#endif

#ifndef VANTIR_ALLOW_FILES
VANTIR_FORBID_TYPE(vt::std, ifstream, VANTIR_FILES_WHY)
VANTIR_FORBID_TYPE(vt::std, ofstream, VANTIR_FILES_WHY)
VANTIR_FORBID_TYPE(vt::std, fstream, VANTIR_FILES_WHY)
VANTIR_FORBID_TYPE(vt::std, filebuf, VANTIR_FILES_WHY)
VANTIR_FORBID_FUNCTION(fopen, VANTIR_FILES_WHY)
VANTIR_FORBID_FUNCTION(freopen, VANTIR_FILES_WHY)
VANTIR_FORBID_FUNCTION(fdopen, VANTIR_FILES_WHY)
VANTIR_FORBID_FUNCTION(tmpfile, VANTIR_FILES_WHY)
VANTIR_FORBID_FUNCTION(open, VANTIR_FILES_WHY)
VANTIR_FORBID_FUNCTION(openat, VANTIR_FILES_WHY)
VANTIR_FORBID_FUNCTION(creat, VANTIR_FILES_WHY)
VANTIR_FORBID_FUNCTION(opendir, VANTIR_FILES_WHY)
VANTIR_FORBID_FUNCTION(fdopendir, VANTIR_FILES_WHY)
#endif

#ifndef VANTIR_ALLOW_CONSOLE
VANTIR_FORBID_FUNCTION(printf, VANTIR_CONSOLE_WHY)
VANTIR_FORBID_FUNCTION(vprintf, VANTIR_CONSOLE_WHY)
VANTIR_FORBID_FUNCTION(fprintf, VANTIR_CONSOLE_WHY)
VANTIR_FORBID_FUNCTION(vfprintf, VANTIR_CONSOLE_WHY)
VANTIR_FORBID_FUNCTION(puts, VANTIR_CONSOLE_WHY)
VANTIR_FORBID_FUNCTION(fputs, VANTIR_CONSOLE_WHY)
VANTIR_FORBID_OBJECT(cout, VANTIR_CONSOLE_WHY)
VANTIR_FORBID_OBJECT(cerr, VANTIR_CONSOLE_WHY)
VANTIR_FORBID_OBJECT(clog, VANTIR_CONSOLE_WHY)
VANTIR_FORBID_OBJECT(cin, VANTIR_CONSOLE_WHY)
namespace vt::std {
using forbidden::cerr;
using forbidden::cin;
using forbidden::clog;
using forbidden::cout;
}  // namespace vt::std
#endif

#ifndef VANTIR_ALLOW_RANDOM
VANTIR_FORBID_TYPE(vt::std, random_device, VANTIR_RANDOM_WHY)
VANTIR_FORBID_TYPE(vt::std, default_random_engine, VANTIR_RANDOM_WHY)
VANTIR_FORBID_TYPE(vt::std, mt19937, VANTIR_RANDOM_WHY)
VANTIR_FORBID_TYPE(vt::std, mt19937_64, VANTIR_RANDOM_WHY)
VANTIR_FORBID_TYPE(vt::std, minstd_rand, VANTIR_RANDOM_WHY)
VANTIR_FORBID_TYPE(vt::std, minstd_rand0, VANTIR_RANDOM_WHY)
VANTIR_FORBID_FUNCTION(rand, VANTIR_RANDOM_WHY)
VANTIR_FORBID_FUNCTION(srand, VANTIR_RANDOM_WHY)
VANTIR_FORBID_FUNCTION(rand_r, VANTIR_RANDOM_WHY)
VANTIR_FORBID_FUNCTION(random, VANTIR_RANDOM_WHY)
VANTIR_FORBID_FUNCTION(srandom, VANTIR_RANDOM_WHY)
VANTIR_FORBID_FUNCTION(drand48, VANTIR_RANDOM_WHY)
#endif

#undef VANTIR_FORBID_TYPE
#undef VANTIR_FORBID_OBJECT
#undef VANTIR_FORBID_FUNCTION
#undef VANTIR_THREADS_WHY
#undef VANTIR_SLEEPS_WHY
#undef VANTIR_CLOCKS_WHY
#undef VANTIR_FILES_WHY
#undef VANTIR_CONSOLE_WHY
#undef VANTIR_RANDOM_WHY
