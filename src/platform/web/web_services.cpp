/*
 * Carries the app's sharing, link and storage calls through to the page's JavaScript functions,
 * turning their integer answers into C++ results and keeping no state between calls.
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

namespace {

// The store's text under one key of the page's local storage.
class LocalStorageMedium : public DeviceStore::Medium {
public:
    std::optional<std::string> load() override {
        const int size = rj_store_size();
        // An empty text (size 0) still loads; a missing or oversized one gives nullopt before
        // anything is allocated.
        if (size < 0 || size_t(size) > DeviceStore::kMaxBytes) return std::nullopt;
        // The extra byte takes the terminating zero that rj_store_copy writes; the resize below
        // removes it.
        std::string text(size_t(size) + 1, '\0');
        rj_store_copy(text.data(), size + 1);
        text.resize(size_t(size));
        return text;
    }
    bool save(const std::string& text) override { return rj_store_save(text.c_str()) != 0; }
};

}  // namespace

std::unique_ptr<DeviceStore::Medium> local_storage_medium() {
    return std::make_unique<LocalStorageMedium>();
}

}  // namespace plat
