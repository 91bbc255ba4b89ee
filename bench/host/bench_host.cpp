// Host benchmarks, each against a floor measured in the same run:
//   start   from process start until the embedded client's first screen is
//           painted in the window "Quillmere", host vs bare_window;
//   memory  resident memory of the program and its web processes after
//           10 s idle, host vs bare_window;
//   handoff a second start's run time while the first instance runs.
//
//   bench_host <quillmere> <bare_window> [runs]
// Needs an X display. Each start gets fresh private HOME/XDG directories.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The benchmark's own environment, which spawn copies for each child with HOME, the XDG variables
// and the session bus address replaced or removed.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes its argument by value so that sorting leaves the caller's data alone. For example, {3,1,2}
// gives 2 and {4,1,3,2} gives 2.5; an empty list gives 0.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Starts the program with no arguments, output discarded, and a fresh per-run HOME, config, data
// and cache directory. It returns -1 when the spawn fails.
pid_t spawn(const std::string& program, const fs::path& home) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // DBUS_SESSION entries are dropped, so the child does not reach the caller's session bus
    // through the inherited address.
    if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_", 0) == 0 || entry.rfind("DBUS_SESSION", 0) == 0) continue;
    env.push_back(entry);
  }
  env.push_back("HOME=" + home.string());
  env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
  env.push_back("XDG_DATA_HOME=" + (home / "data").string());
  env.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string prog = program;
  char* argv[] = {prog.data(), nullptr};
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // With no group set, the child leads a new process group whose id is its pid, which lets stop
  // signal the child and every process left in that group at once.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &files, &attributes, argv, envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

// Sends SIGTERM to the whole process group, waits up to 200 × 10 ms = 2 s for the leader, then
// sends SIGKILL to whatever is left. The final sleep gives the web processes time to exit before
// the next measurement.
void stop(pid_t pid) {
  ::kill(-pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) break;
    std::this_thread::sleep_for(10ms);
  }
  ::kill(-pid, SIGKILL);
  ::waitpid(pid, nullptr, WNOHANG);
  std::this_thread::sleep_for(300ms);  // let the web processes go
}

// Looks only at the root window's direct children and takes the first one with the expected title
// that is viewable and at least 400 pixels wide; it returns 0 when none matches.
Window find_window(Display* display) {
  ::Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    XWindowAttributes a{};
    if (XFetchName(display, children[i], &name) != 0 && name != nullptr && std::string(name) == "Quillmere" &&
        XGetWindowAttributes(display, children[i], &a) != 0 && a.map_state == IsViewable && a.width >= 400) {
      found = children[i];
    }
    if (name != nullptr) XFree(name);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// The first screen is painted once the window's middle holds a picture:
// more than a handful of distinct colours (an empty view has one).
bool painted(Display* display, Window window) {
  XWindowAttributes a{};
  if (XGetWindowAttributes(display, window, &a) == 0 || a.map_state != IsViewable) return false;
  // Samples a centred area of at most 480×480: in a 1280×840 window that is the square at (400,
  // 180).
  const int w = std::min(480, a.width), h = std::min(480, a.height);
  XImage* image = XGetImage(display, window, (a.width - w) / 2, (a.height - h) / 2, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  std::set<unsigned long> colours;
  // Every 4th pixel in both directions, at most 120×120 samples, and the scan stops once 9
  // distinct values have been seen.
  for (int y = 0; y < h && colours.size() <= 8; y += 4) {
    for (int x = 0; x < w && colours.size() <= 8; x += 4) colours.insert(XGetPixel(image, x, y));
  }
  XDestroyImage(image);
  return colours.size() > 8;
}

// Maps every numeric /proc entry to its parent pid, read from the fields after the command name in
// stat.
std::map<pid_t, pid_t> parents() {
  std::map<pid_t, pid_t> map;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // The command name is in parentheses and may itself hold ")" or spaces, so the last ")" marks
    // its end; the state and the parent pid follow after ") ".
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    pid_t ppid;
    rest >> state >> ppid;
    map[std::stoi(name)] = ppid;
  }
  return map;
}

// Resident and proportional set sizes (MiB) of `pid` and all its descendants.
std::pair<double, double> memory_of_tree(pid_t pid) {
  const auto map = parents();
  std::set<pid_t> tree = {pid};
  // Repeats whole passes until one adds no pid, so grandchildren are found even when map order
  // lists them before their parents.
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [child, parent] : map) {
      if (tree.count(parent) && !tree.count(child)) grew = tree.insert(child).second;
    }
  }
  double rss = 0, pss = 0;
  for (const pid_t p : tree) {
    // smaps_rollup reports kB, and a process that has already gone just yields no lines; its sizes
    // are summed over the tree and turned into MiB by dividing by 1024.
    std::ifstream rollup("/proc/" + std::to_string(p) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
      std::istringstream fields(line);
      std::string key;
      double kb = 0;
      if (!(fields >> key >> kb)) continue;
      if (key == "Rss:") rss += kb;
      if (key == "Pss:") pss += kb;
    }
  }
  return {rss / 1024, pss / 1024};
}

// A start_ms of -1 means that no painted first screen was seen, including when the spawn itself
// failed.
struct StartResult {
  double start_ms = -1;
  double rss_mib = 0, pss_mib = 0;
};

// Milliseconds from `start` until the first screen is painted; -1 if it
// is not within a minute.
double wait_painted(Display* display, Clock::time_point start) {
  Window window = 0;
  // The window is looked up until found, then only its paint is polled, every 5 ms, for up to 60
  // s.
  while (ms_since(start) < 60000) {
    if (window == 0) window = find_window(display);
    if (window != 0 && painted(display, window)) return ms_since(start);
    std::this_thread::sleep_for(5ms);
  }
  return -1;
}

// Clears the home directory for a cold start and takes the clock before spawning, so process
// creation counts toward start-up. Memory is read only after a successful paint and 10 s idle, and
// the process tree is always stopped.
StartResult measure_start(Display* display, const std::string& program, const fs::path& home) {
  fs::remove_all(home);
  fs::create_directories(home);
  StartResult result;
  const auto start = Clock::now();
  const pid_t pid = spawn(program, home);
  if (pid <= 0) return result;
  result.start_ms = wait_painted(display, start);
  if (result.start_ms >= 0) {
    std::this_thread::sleep_for(10s);
    std::tie(result.rss_mib, result.pss_mib) = memory_of_tree(pid);
  }
  stop(pid);
  fs::remove_all(home);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_host <quillmere> <bare_window> [runs]\n");
    return 2;
  }
  const std::string host = argv[1], bare = argv[2];
  // Five runs of each program unless a count is given.
  const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  Display* display = XOpenDisplay(nullptr);
  // Windows come and go between a listing and a query; such errors are moot.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  if (display == nullptr) {
    std::fprintf(stderr, "bench_host: no X display\n");
    return 2;
  }
  // One home path per benchmark process, reused and recreated for each run.
  const fs::path home = fs::temp_directory_path() / ("qm-bench-" + std::to_string(::getpid()));

  std::vector<double> host_start, bare_start, host_rss, bare_rss, host_pss, bare_pss;
  for (int i = 0; i < runs; ++i) {
    // Interleaved, so that a busy moment of the machine hits both.
    for (const bool is_host : {true, false}) {
      // A host run and a bare run alternate in each iteration; the first start that never paints
      // aborts the whole benchmark with exit code 1.
      const auto r = measure_start(display, is_host ? host : bare, home);
      if (r.start_ms < 0) {
        std::fprintf(stderr, "bench_host: %s never painted its first screen\n", is_host ? "host" : "bare window");
        return 1;
      }
      (is_host ? host_start : bare_start).push_back(r.start_ms);
      (is_host ? host_rss : bare_rss).push_back(r.rss_mib);
      (is_host ? host_pss : bare_pss).push_back(r.pss_mib);
      std::printf("  run %d %-11s start %7.0f ms  rss %6.1f MiB  pss %6.1f MiB\n", i + 1,
                  is_host ? "quillmere" : "bare window", r.start_ms, r.rss_mib, r.pss_mib);
      std::fflush(stdout);
    }
  }

  // Hand-off: a running first instance, then repeated second starts.
  fs::create_directories(home);
  // The hand-off phase reuses the same home directory for the first and every second instance, so
  // they share one per-user state.
  const pid_t first = spawn(host, home);
  if (wait_painted(display, Clock::now()) < 0) {
    std::fprintf(stderr, "bench_host: the first instance never painted\n");
    stop(first);
    return 1;
  }
  // A settle time after the first instance paints, before any second start is timed.
  std::this_thread::sleep_for(1s);  // its set-up (and the wake-up listener) is done by now
  std::vector<double> handoff;
  // Thirty second starts, each timed from spawn until the process exits, polled every 200 µs; one
  // that runs over 10 s or exits with anything other than 0 ends the benchmark.
  for (int i = 0; i < 30; ++i) {
    const auto start = Clock::now();
    const pid_t second = spawn(host, home);
    int status = 0;
    while (::waitpid(second, &status, WNOHANG) != second) {
      if (ms_since(start) > 10000) {
        std::fprintf(stderr, "bench_host: a second start did not end\n");
        stop(second);
        stop(first);
        return 1;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    handoff.push_back(ms_since(start));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "bench_host: a second start did not exit with 0\n");
      stop(first);
      return 1;
    }
    // A short pause keeps each second start apart from the one before.
    std::this_thread::sleep_for(50ms);
  }
  stop(first);
  fs::remove_all(home);

  // Every ratio divides the host's median by the bare window's median, so 1.10 means the host took
  // 10 percent more.
  const double hs = median(host_start), bs = median(bare_start);
  const double hr = median(host_rss), br = median(bare_rss), hp = median(host_pss), bp = median(bare_pss);
  std::printf("host start-up:  %.2f x bare window (median %.0f ms vs %.0f ms, %d runs each; target <= 1.15)\n",
              hs / bs, hs, bs, runs);
  std::printf("host memory:    %.2f x bare window (median RSS %.1f MiB vs %.1f MiB after 10 s idle; target <= 1.10)\n",
              hr / br, hr, br);
  std::printf("                %.2f x by PSS (%.1f MiB vs %.1f MiB)\n", hp / bp, hp, bp);
  std::printf("second start:   median %.1f ms hand-off (min %.1f, max %.1f, 30 runs; target <= 50 ms)\n",
              median(handoff), *std::min_element(handoff.begin(), handoff.end()),
              *std::max_element(handoff.begin(), handoff.end()));
  XCloseDisplay(display);
  return 0;
}
