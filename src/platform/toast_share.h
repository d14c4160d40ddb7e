// Sharing where there is no share sheet: the text is copied and a short
// toast says so, shown for 150 frames (2.5 s).
#pragma once

#include <string>

#include "platform/sdk.h"

namespace plat {

class ToastShare : public ShareFacility {
public:
    std::string toast() const override {
        return toast_frames_ > 0 ? "Tautan disalin - tempel untuk berbagi" : "";
    }
    void tick() override {
        if (toast_frames_ > 0) --toast_frames_;
    }

protected:
    // The text was copied: the toast shows from now on.
    void say_copied() { toast_frames_ = 150; }

private:
    int toast_frames_ = 0;
};

}  // namespace plat
