// ProfileFile on Windows: it goes to the profile services call by call, since they keep their own
// cache of the file. See platform/profile.h. Written in terms of the services alone, so that the
// start-up tests' fake platform, which stands in for them as Windows has them, links it too.
#include "platform/profile.h"

namespace platform {

std::uint32_t ProfileFile::string(const char* section, const char* key, const char* fallback, char* out,
                                  std::uint32_t size) {
    return profileString(section, key, fallback, out, size, path_.c_str());
}

std::int32_t ProfileFile::integer(const char* section, const char* key, std::int32_t fallback) {
    return profileInt(section, key, fallback, path_.c_str());
}

void ProfileFile::write(const char* section, const char* key, const char* value) {
    if (!writeProfileString(section, key, value, path_.c_str())) failed_ = true;
}

bool ProfileFile::commit() {
    const bool allWritesMade = !failed_;
    failed_ = false;
    return allWritesMade;
}

}  // namespace platform
