// Entry point of the Linux desktop program.
#include <cstdio>
#include <cstring>

#include "core/app_config.h"
#include "platform/linux/run.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", qm::config::kProductName.data(), qm::config::kVersion.data());
    return 0;
  }
  return qm::linux_host::run();
}
