// The app's state beside its elements: the app-wide variables, the
// catalogue, the clearing lists and the way to a song's screen. Start-up
// makes it and hands it to the runtime, which keeps it for the whole run;
// each feature's kinds hold a typed reference to it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/catalogue.h"
#include "common/clearing.h"
#include "platform/runtime.h"

namespace rinjapel {

// The app-wide variables: they live for the whole run, across screens. The
// dump names them as the table in app_state.cpp says.
struct AppGlobals {
    std::string banner_id;              // the banner unit the ads were set up with
    int consent_status = 0;             // the ad SDK's consent status, last read
    int consent_type = 0;               // and the kind of consent given
    bool interstitial_loading = false;  // the screen-end interstitial was asked for
};

// The two screens: the title screen and the songs.
inline constexpr const char* kTitleScreen = "cover";
inline constexpr const char* kSongsScreen = "rm_main";

// Where the previous and next buttons of a song screen stand: song 1's
// screen has them a little lower and its previous button further right.
enum class Layout { Standard, FirstSong };

// How any feature opens a song's screen without knowing the screens
// feature: the screens feature fills it in when it registers its kinds.
using OpenSongScreen = std::function<void(plat::Runtime& rt, int song, Layout layout)>;

class AppState : public plat::Globals {
public:
    AppGlobals globals;
    Catalogue catalogue;
    ClearingLists clearing;
    OpenSongScreen open_song_screen;

    // Keeps a feature's own state (its kinds by reference, its menus) for as
    // long as the app's state lives.
    void keep(std::shared_ptr<const void> feature_state) {
        kept_.push_back(std::move(feature_state));
    }

    // The app-wide variables by name, for the dump.
    void read_vars(const plat::VarSink& out) const override;

private:
    std::vector<std::shared_ptr<const void>> kept_;
};

}  // namespace rinjapel
