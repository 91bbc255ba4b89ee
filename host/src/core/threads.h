#pragma once
#include <functional>
#include <string>

namespace qm {

// Starts `body` on a named, detached operating-system thread (the threads
// are never joined; they end with the process). False when the thread
// cannot be created.
bool start_detached_thread(const std::string& name, std::function<void()> body);

}  // namespace qm
