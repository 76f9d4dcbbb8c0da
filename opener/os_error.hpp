#pragma once

#include <string>

namespace larkspan::opener {

// The system's message for an error number, as the page sees it:
// "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

}  // namespace larkspan::opener
