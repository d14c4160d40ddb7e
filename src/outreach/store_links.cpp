#include "outreach/store_links.h"

namespace rinjapel {

std::optional<std::string> store_host_error(std::string_view host) {
    if (host.empty()) return "the store host setting is empty";
    if (host.size() > 253) return "the store host setting is too long";
    for (char c : host) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '-';
        if (!ok)
            return "the store host setting \"" + std::string(host) +
                   "\" is not a host name (letters, digits, dots and hyphens only)";
    }
    if (host.front() == '.' || host.front() == '-' || host.back() == '.' || host.back() == '-' ||
        host.find("..") != std::string_view::npos)
        return "the store host setting \"" + std::string(host) + "\" is not a host name";
    return std::nullopt;
}

std::string store_link(std::string_view host, std::string_view package) {
    return "https://" + std::string(host) + "/store/apps/details?id=" + std::string(package);
}

std::string share_text(std::string_view host) {
    return "Aplikasi Rinjapel at " + store_link(host, kOwnPackage);
}

}  // namespace rinjapel
