// Start-up: the time from launching the vantir program on the demo game,
// headless, to its first presented frame, beside launching /bin/true (the
// cost of starting any process here). The demo runs from a copy of its pack
// without the intro movie beside it, as a game that shows its own first
// picture before any movie (with the movie, the first frame waits for the
// movie's end). The frame dump writes frames.txt at
// the first frame; an inotify watch on its folder wakes the benchmark the
// moment the file is closed, and the program is then killed. The build
// folder is VANTIR_BUILD_DIR, else the one this program lies in
// (build/bench/..); run it on another build's program to compare.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/summary_reporter.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string BuildFolder() {
  const char* named = std::getenv("VANTIR_BUILD_DIR");
  if (named != nullptr && named[0] != '\0') return named;
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path().string();
}

pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "VANTIR_", 7) != 0) envp.push_back(*e);
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

// True once frames.txt was written and closed in the watched folder.
bool WaitForFirstFrame(int watch) {
  alignas(inotify_event) char buffer[4096];
  pollfd p{watch, POLLIN, 0};
  // The bound only keeps a broken build from hanging the benchmark.
  while (poll(&p, 1, 20000) == 1) {
    const ssize_t got = read(watch, buffer, sizeof buffer);
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0 && std::strcmp(event->name, "frames.txt") == 0) return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return false;
}

void BM_LaunchToFirstFrame(benchmark::State& state) {
  const std::string build = BuildFolder();
  const fs::path root = fs::temp_directory_path() / ("vantir_startup_" + std::to_string(getpid()));
  const fs::path game = root / "game";
  const fs::path folder = root / "frames";
  fs::remove_all(root);
  fs::create_directories(game);
  std::error_code error;
  fs::copy_file(fs::path(build) / "demo" / "data.vpf", game / "data.vpf", error);
  if (error) {
    state.SkipWithError("no demo pack (is the demo built?)");
    return;
  }
  for (auto _ : state) {
    fs::remove_all(folder);
    fs::remove_all(game / "save");
    // The game's folder as installed, last changed long ago: a folder
    // changed moments before is read again at each lookup that misses in it.
    fs::last_write_time(game, fs::file_time_type::clock::now() - std::chrono::hours(1), error);
    fs::create_directories(folder);
    const int watch = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(watch, folder.c_str(), IN_CLOSE_WRITE);
    const auto start = Clock::now();
    const pid_t pid = Spawn({build + "/vantir", "--game", game.string()},
                            {"VANTIR_HEADLESS=1", "VANTIR_FRAME_DUMP=" + folder.string(), "VANTIR_FRAME_DUMP_PNG=0",
                             "VANTIR_REGISTRY_FILE=" + (folder / "registry").string(),
                             "VANTIR_LOCK_SCOPE=startup" + std::to_string(getpid()),
                             "VANTIR_SHM_NAMESPACE=startup" + std::to_string(getpid())});
    const bool shown = pid > 0 && WaitForFirstFrame(watch);
    const auto end = Clock::now();
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    close(watch);
    if (!shown) {
      state.SkipWithError("no first frame");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  fs::remove_all(root);
}

void BM_LaunchTrue(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = Clock::now();
    const pid_t pid = Spawn({"/bin/true"}, {});
    if (pid > 0) waitpid(pid, nullptr, 0);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

BENCHMARK(BM_LaunchToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LaunchTrue)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ours = reporter.times.find("BM_LaunchToFirstFrame");
  const auto floor = reporter.times.find("BM_LaunchTrue");
  if (ours != reporter.times.end() && floor != reporter.times.end())
    std::printf("launch to the first frame: %.2f ms (starting /bin/true: %.2f ms)\n", ours->second, floor->second);
  benchmark::Shutdown();
  return 0;
}
