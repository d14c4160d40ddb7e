// Rinjapel: 34 children's songs, a page for each, on a phone-sized screen.

#include "app/app.h"
#include "outreach/store_links.h"
#include "platform/log.h"
#include "platform/sdl/desktop.h"

#ifndef RINJAPEL_WITH_ADS
#define RINJAPEL_WITH_ADS 1
#endif

int main(int argc, char** argv) {
    // The store host makes every outgoing link: refuse a bad setting at once.
    if (auto error = rinjapel::store_host_error(rinjapel::kStoreHost)) {
        plat::log_line(plat::LogCategory::App, *error);
        return 2;
    }
    return plat::run_main(argc, argv, rinjapel::make_app(RINJAPEL_WITH_ADS != 0));
}
