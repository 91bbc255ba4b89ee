// Image commands: images made from encoded bytes, a file or raw RGBA pixels,
// held as resources and read back as pixels and size.
#include "core/bridge_internal.h"
#include "core/path_text.h"

namespace qm::bridge {
namespace {

// Bytes sent as a JSON array of numbers 0..255 (the page's script turns
// typed arrays and ArrayBuffers into such arrays).
std::vector<std::uint8_t> byte_array(const json::Array& values, const char* key) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(values.size());
  for (const auto& v : values) {
    // The range tests run before the int cast, so the cast only sees values from 0 to 255. For
    // example, 12.0 passes, while 12.5, -1, 256 or a non-number fails.
    if (!v.is_number() || v.as_number() < 0 || v.as_number() > 255 || v.as_number() != static_cast<int>(v.as_number())) {
      throw CommandError(std::string("`") + key + "` must hold bytes (whole numbers from 0 to 255)");
    }
    bytes.push_back(static_cast<std::uint8_t>(v.as_number()));
  }
  return bytes;
}

json::Value new_image(Call& call, Image image) {
  // The shared image is stored under the caller's label, and the new rid is the command's answer.
  return call.state.add_resource(call.caller, std::make_shared<Image>(std::move(image)));
}

ImageDecoder& decoder(Call& call) {
  // Only the decoding commands need the image service; image.new and the read-back commands work
  // without it.
  if (call.state.services.images == nullptr) throw CommandError("images cannot be decoded here");
  return *call.state.services.images;
}

}  // namespace

void add_image_commands(CommandTable::State& state) {
  state.add("image.new", [](Call& call) -> json::Value {
    Image image;
    // Each side is 1 to 32768, so the largest buffer is 32768 * 32768 * 4 = 4294967296 bytes.
    image.width = static_cast<std::uint32_t>(call.args.integer("width", 1, 1 << 15));
    image.height = static_cast<std::uint32_t>(call.args.integer("height", 1, 1 << 15));
    // The whole array is converted and checked byte by byte before its length is compared.
    image.rgba = byte_array(call.args.array("rgba"), "rgba");
    // Computed in 64 bits because the maximum, 4294967296, does not fit in 32. For example, a 2 by
    // 3 image needs 24 bytes.
    const std::uint64_t expected = std::uint64_t{image.width} * image.height * 4;
    if (image.rgba.size() != expected) {
      throw CommandError("`rgba` must hold width * height * 4 = " + std::to_string(expected) + " bytes, not " +
                         std::to_string(image.rgba.size()));
    }
    return new_image(call, std::move(image));
  });
  state.add("image.from_bytes", [](Call& call) -> json::Value {
    const auto bytes = byte_array(call.args.array("bytes"), "bytes");
    auto image = decoder(call).decode(bytes);
    if (!image) throw CommandError("the bytes are not an image this system can read");
    return new_image(call, std::move(*image));
  });
  state.add("image.from_path", [](Call& call) -> json::Value {
    const std::string path = call.args.path("path");
    // Relative paths are refused before the decoder is reached.
    if (!path_text::is_absolute(path)) throw CommandError("`path` must be absolute");
    auto image = decoder(call).decode_file(path);
    if (!image) throw CommandError("no image this system can read at that path");
    return new_image(call, std::move(*image));
  });
  state.add("image.rgba", [](Call& call) -> json::Value {
    const auto& image = call.state.resource<std::shared_ptr<Image>>(call.caller, call.args.rid("rid"), "an image");
    json::Array bytes;
    bytes.reserve(image->rgba.size());
    // Each byte goes back as a JSON number, the same form byte_array accepts, so the output can be
    // passed straight to image.new.
    for (const std::uint8_t b : image->rgba) bytes.emplace_back(static_cast<int>(b));
    return bytes;
  });
  state.add("image.size", [](Call& call) -> json::Value {
    const auto& image = call.state.resource<std::shared_ptr<Image>>(call.caller, call.args.rid("rid"), "an image");
    return size_json(image->width, image->height);
  });
}

}  // namespace qm::bridge
