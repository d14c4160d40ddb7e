// Sharing and opening links for headless runs and tests: every text shared
// and every link opened is kept, in order, for the dump.
#pragma once

#include <string>
#include <vector>

#include "platform/sdk.h"

namespace plat {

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
