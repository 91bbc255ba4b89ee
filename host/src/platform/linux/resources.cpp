// Resources compiled into the executable: the application icon and the
// identity strings that a Windows build keeps in its version resource.
#include "platform/linux/resources.h"

#include <cstddef>

#include "core/build_config.h"

asm(".section .rodata\n"
    ".balign 16\n"
    "qm_app_icon_png:\n"
    ".incbin \"" QM_APP_ICON_PNG "\"\n"
    "qm_app_icon_png_end:\n"
    ".previous\n");
extern "C" const std::uint8_t qm_app_icon_png[] asm("qm_app_icon_png");
extern "C" const std::uint8_t qm_app_icon_png_end[] asm("qm_app_icon_png_end");

// Readable with `readelf -p .quillmere.version quillmere`.
[[gnu::used, gnu::section(".quillmere.version")]] static const char kVersionStrings[] =
    "CompanyName=quillmere\0"
    "FileDescription=Quillmere\0"
    "ProductName=Quillmere\0"
    "FileVersion=" QUILLMERE_VERSION "\0"
    "ProductVersion=" QUILLMERE_VERSION "\0"
    "OriginalFilename=quillmere\0";

namespace qm::linux_host {

std::span<const std::uint8_t> app_icon_png() {
  return {qm_app_icon_png, static_cast<std::size_t>(qm_app_icon_png_end - qm_app_icon_png)};
}

}  // namespace qm::linux_host
