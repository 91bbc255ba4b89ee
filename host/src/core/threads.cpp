#include "core/threads.h"

#include <pthread.h>

#include <system_error>
#include <thread>

namespace qm {

bool start_detached_thread(const std::string& name, std::function<void()> body) {
  try {
    std::thread thread([name, body = std::move(body)] {
      // Linux limits thread names to 15 characters; a longer one is refused
      // and the thread simply stays unnamed.
      (void)pthread_setname_np(pthread_self(), name.c_str());
      body();
    });
    thread.detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace qm
