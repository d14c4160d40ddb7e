#include "platform/web/web_services.h"

#include "platform/web/web_js.h"

namespace plat {

void WebShare::share_text(const std::string& text) {
    if (rj_share(text.c_str())) return;
    rj_copy(text.c_str());
    toast_frames_ = 150;
}

std::string WebShare::toast() const {
    return toast_frames_ > 0 ? "Link copied - paste it to share" : "";
}

void WebLinks::open_link(const std::string& url) {
    rj_open_link(url.c_str());
}

}  // namespace plat
