#pragma once
#include <exception>
#include <stdexcept>
#include <string>

namespace reef {

// The one exception type the host raises to its callers.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text of a caught exception: what() for a std::exception, else "unknown exception".
inline std::string ExceptionText(std::exception_ptr e) {
    if (!e) return "no exception";
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace reef
