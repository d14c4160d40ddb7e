// Rinjapel in a browser page: the app on the web backend.

#include "app/app.h"
#include "outreach/store_links.h"
#include "platform/log.h"
#include "platform/web/web_driver.h"

#ifndef RINJAPEL_WITH_ADS
#define RINJAPEL_WITH_ADS 1
#endif

int main() {
    // The store host makes every outgoing link: refuse a bad setting at once.
    if (auto error = rinjapel::store_host_error(rinjapel::kStoreHost)) {
        plat::log_line(plat::LogCategory::App, *error);
        return 2;
    }
    plat::run_web(rinjapel::make_app(RINJAPEL_WITH_ADS != 0));
    return 0;
}
