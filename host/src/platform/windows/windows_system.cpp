/*
 * Wraps the Win32 calls that auto-start needs: reading the environment and this executable's path
 * as UTF-8, and running reg.exe to add or delete the Run value. Text crosses the API as UTF-16
 * through the two conversion helpers. autostart_system bundles the path lookup, the executable
 * lookup and the reg runner into the core's System.
 */
#include "platform/windows/windows_system.h"

#include <windows.h>

#include <string>
#include <vector>

namespace qm::windows {
namespace {

// Two passes: a call with a null buffer returns the byte count, and a second call fills the
// string. WC_ERR_INVALID_CHARS makes unpaired surrogates fail with size 0, which becomes nullopt.
// Empty input returns early because length 0 would also read as failure.
std::optional<std::string> to_utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

// Same two-pass sizing as to_utf8, but without the invalid-character flag, so no input is
// rejected.
std::wstring to_wide(const std::string& text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

}  // namespace

std::optional<std::string> getenv_utf8(const char* name) {
  const std::wstring wide_name = to_wide(name);
  const DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
  // On success the second call returns the length without the terminator, which is below size. A
  // result at or above size means the value grew between the two calls.
  if (length == 0 || length >= size) return std::nullopt;
  value.resize(length);
  return to_utf8(value);
}

std::optional<std::string> executable_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::nullopt;
    // A path that does not fit is truncated and the full buffer size is returned, so only a
    // shorter length proves the path is complete.
    if (length < path.size()) {
      path.resize(length);
      return to_utf8(path);
    }
    // The buffer doubles from MAX_PATH (260, 520, … 16640, 33280). A path still truncated once the
    // buffer is at least 32768 gives nullopt.
    if (path.size() >= 32768) return std::nullopt;
    path.resize(path.size() * 2);
  }
}

void apply_run_value(bool enabled, const std::string& executable) {
  wchar_t system_dir[MAX_PATH];
  const UINT length = GetSystemDirectoryW(system_dir, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  // The full path of the system's reg.exe, never one found through PATH or
  // the current directory.
  const std::wstring program = std::wstring(system_dir, length) + L"\\reg.exe";
  const auto program_utf8 = to_utf8(program);
  if (!program_utf8) return;
  std::wstring command_line =
      to_wide(autostart::windows_command_line(*program_utf8, autostart::reg_arguments(enabled, executable)));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  // Handle inheritance (TRUE) lets reg write to this process's standard handles, which
  // STARTF_USESTDHANDLES hands it.
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &process)) {
    return;  // reg could not be started: ignored
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

autostart::System autostart_system() {
  return {autostart::autostart_flag_path(getenv_utf8), executable_path, apply_run_value};
}

}  // namespace qm::windows
