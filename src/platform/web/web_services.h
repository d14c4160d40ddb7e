// Sharing, links and keeping the display awake in a browser.
#pragma once

#include <memory>
#include <string>

#include "platform/device_store.h"
#include "platform/sdk.h"
#include "platform/toast_share.h"

namespace plat {

// The system's share sheet (Web Share) where the browser has one, else the
// clipboard and a toast that says so.
class WebShare : public ToastShare {
public:
    void share_text(const std::string& text) override;
};

// Opens a link in a new tab, with no way back to this page.
class WebLinks : public LinkOpener {
public:
    void open_link(const std::string& url) override;
};

// The device store's medium: the page's local storage.
std::unique_ptr<DeviceStore::Medium> local_storage_medium();

}  // namespace plat
