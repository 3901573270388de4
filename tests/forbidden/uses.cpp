// Uses of what common/forbidden.h refuses in engine code, one per USE
// number, compiled by check_refused.cmake with that header included first.
// USE 0 is what engine code may still write beside them.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vt {

struct Pack {
  bool open = false;  // names of members and locals stay free
  int time = 0;
};

void Work() {}

int Use() {
#if USE == 0
  std::this_thread::yield();
  const std::chrono::milliseconds limit(5);
  char text[16];
  std::snprintf(text, sizeof text, "%d", 1);
  const int clock = 2;
  Pack pack;
  pack.open = true;
  std::vector<std::string> names{text};
  return static_cast<int>(limit.count()) + clock + pack.time + static_cast<int>(names.size());
#elif USE == 1
  std::thread thread(Work);
  thread.join();
#elif USE == 2
  return static_cast<int>(std::chrono::steady_clock::now().time_since_epoch().count());
#elif USE == 3
  return std::time(nullptr) != 0;
#elif USE == 4
  return fopen("name", "rb") != nullptr;
#elif USE == 5
  std::ifstream in("name");
#elif USE == 6
  std::cerr << "text";
#elif USE == 7
  fprintf(stderr, "text");
#elif USE == 8
  srand(1);
#elif USE == 9
  std::random_device device;
#elif USE == 10
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
#endif
  return 0;
}

}  // namespace vt
