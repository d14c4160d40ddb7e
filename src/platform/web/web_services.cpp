/*
 * Hands texts and links to the page; a share that returns 0 is copied instead, then announced.
 */
#include "platform/web/web_services.h"

#include "platform/web/web_js.h"

namespace plat {

void WebShare::share_text(const std::string& text) {
    if (rj_share(text.c_str())) return;
    rj_copy(text.c_str());
    say_copied();
}

void WebLinks::open_link(const std::string& url) {
    rj_open_link(url.c_str());
}

}  // namespace plat
