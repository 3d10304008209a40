# Writes OUTPUT, a C++ source defining sampleVideo() and sampleImage() over the bytes of VIDEO and
# IMAGE. Run with cmake -P at build time.
function(byte_array var file)
    file(READ "${file}" hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
    set(${var} "${bytes}" PARENT_SCOPE)
endfunction()

byte_array(video_bytes "${VIDEO}")
byte_array(image_bytes "${IMAGE}")

file(WRITE "${OUTPUT}.tmp" "// Generated from the fixtures folder; do not edit.
#include \"mock-gateway/fixtures.h\"

namespace reelvane::mockgateway {
namespace {

constexpr unsigned char kVideo[] = {
    ${video_bytes}
};

constexpr unsigned char kImage[] = {
    ${image_bytes}
};

} // namespace

std::string_view sampleVideo() { return {reinterpret_cast<const char*>(kVideo), sizeof kVideo}; }
std::string_view sampleImage() { return {reinterpret_cast<const char*>(kImage), sizeof kImage}; }

} // namespace reelvane::mockgateway
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
