#include "base/ErrorText.h"

#include <cstring>

namespace reduduz {

std::string ErrorText(int error)
{
    if (error == kNotAPlainFile) {
        return "Not a plain file";
    }
    // strerror would follow the user's locale; these messages are English throughout.
    const char* description = ::strerrordesc_np(error);
    return description != nullptr ? std::string(description) : "error " + std::to_string(error);
}

std::string ErrorNumberText(int error)
{
    return std::to_string(error) + " (" + ErrorText(error) + ")";
}

}  // namespace reduduz
