#include "platform/linux/run.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/app_setup.h"
#include "core/single_instance.h"

namespace qm::linux_host {
namespace {

constexpr const char* kModuleName = "quillmere-desktop.so";


}  // namespace

int run() {
  if (hand_off_to_running_instance()) return 0;

  // The module sits next to the executable; its unresolved symbols (the
  // core and the embedded asset store) come from the executable itself.
  std::error_code ec;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return report_run_failure("cannot find the running executable: " + ec.message());
  const std::string module = (executable.parent_path() / kModuleName).string();
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return report_run_failure(dlerror());
  auto* run_desktop = reinterpret_cast<int (*)()>(dlsym(handle, "qm_run_desktop"));
  if (run_desktop == nullptr) return report_run_failure(dlerror());
  return run_desktop();
}

}  // namespace qm::linux_host
