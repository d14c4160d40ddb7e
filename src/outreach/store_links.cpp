/*
 * Checks a store host setting and builds links and the share text from it. store_link joins its
 * parts without checking or escaping, so the host rules are kept by store_host_error alone.
 */
#include "outreach/store_links.h"

#include <algorithm>

namespace rinjapel {

// The same rules, in the same order and with the same reasons, as
// cmake/store_host.cmake, which refuses a bad setting when the build is
// configured.
std::optional<std::string> store_host_error(std::string_view host) {
    if (host.empty()) return "the store host setting is empty";
    if (host.size() > 253) return "the store host setting is too long (more than 253 characters)";
    const std::string quoted = "the store host setting \"" + std::string(host) + "\"";
    for (char c : host) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '-';
        if (!ok) return quoted + " is not a host name (letters, digits, dots and hyphens only)";
    }
    // Refusing empty labels here means each label below has at least one character, which front()
    // and back() need.
    if (host.front() == '.' || host.back() == '.' || host.find("..") != std::string_view::npos)
        return quoted + " is not a host name (an empty label)";
    // The last label has no dot after it, so its end is cut to the host's size and start then
    // passes it. For "a.bc" the labels are 0..1 and 2..4, and start = 5 ends the loop.
    for (size_t start = 0; start <= host.size();) {
        size_t end = std::min(host.find('.', start), host.size());
        std::string_view label = host.substr(start, end - start);
        if (label.size() > 63) return quoted + " has a label longer than 63 characters";
        if (label.front() == '-' || label.back() == '-')
            return quoted + " has a label that starts or ends with a hyphen";
        start = end + 1;
    }
    return std::nullopt;
}

std::string store_link(std::string_view host, std::string_view package) {
    return "https://" + std::string(host) + "/store/apps/details?id=" + std::string(package);
}

std::string share_text(std::string_view host) {
    return "Aplikasi Rinjapel at " + store_link(host, kOwnPackage);
}

}  // namespace rinjapel
