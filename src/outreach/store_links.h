// Store links: "https://", the app store's web host, "/store/apps/details?id="
// and a package id, with nothing after it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#ifndef RINJAPEL_STORE_HOST
#define RINJAPEL_STORE_HOST "play.google.com"
#endif

namespace rinjapel {

// The app store's web host: one setting for every link.
inline constexpr std::string_view kStoreHost = RINJAPEL_STORE_HOST;
// This app's own package id.
inline constexpr std::string_view kOwnPackage = "com.telusra.rinjapel";

// Why a host setting is refused, or nothing for a plain host name: letters,
// digits, dots and hyphens, so no setting can turn a link into another
// scheme or a path.
std::optional<std::string> store_host_error(std::string_view host);
// The store link of a package on a host.
std::string store_link(std::string_view host, std::string_view package);
// The share text: "Aplikasi Rinjapel at " and this app's own link.
std::string share_text(std::string_view host);

}  // namespace rinjapel
