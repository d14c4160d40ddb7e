// Sharing and opening links on the desktop.
#pragma once

#include <string>

#include "platform/sdk.h"

namespace plat {

// Puts the shared text on the clipboard and shows a short toast saying so.
class ClipboardShare : public ShareFacility {
public:
    void share_text(const std::string& text) override;
    std::string toast() const override;
    void tick() override {
        if (toast_frames_ > 0) --toast_frames_;
    }

private:
    int toast_frames_ = 0;
};

// Opens links with the system's handler (SDL_OpenURL), never through a shell.
class SystemLinks : public LinkOpener {
public:
    void open_link(const std::string& url) override;
};

}  // namespace plat
