// Sharing and opening links on the desktop, and recording stand-ins for
// headless runs and tests.
#pragma once

#include <string>
#include <vector>

#include "platform/sdk.h"

namespace plat {

// Puts the shared text on the clipboard and shows a short toast saying so.
class ClipboardShare : public ShareFacility {
public:
    void share_text(const std::string& text) override;
    // The toast's text while it is shown, else "".
    std::string toast() const;
    void tick() {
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

// Keeps every text shared, in order.
class RecordingShare : public ShareFacility {
public:
    void share_text(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

// Keeps every link opened, in order.
class RecordingLinks : public LinkOpener {
public:
    void open_link(const std::string& url) override { urls.push_back(url); }
    std::vector<std::string> urls;
};

}  // namespace plat
