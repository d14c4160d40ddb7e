// Sharing and opening links on the desktop.
#pragma once

#include <string>

#include "platform/sdk.h"
#include "platform/toast_share.h"

namespace plat {

// Puts the shared text on the clipboard and shows a short toast saying so.
class ClipboardShare : public ToastShare {
public:
    void share_text(const std::string& text) override;
};

// Opens links with the system's handler (SDL_OpenURL), never through a shell.
class SystemLinks : public LinkOpener {
public:
    void open_link(const std::string& url) override;
};

}  // namespace plat
