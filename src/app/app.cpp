/*
 * Describes the app to a platform driver: fixed settings are filled in at once, while the work
 * that needs a runtime waits in the build callback. That callback creates the state, loads the
 * catalogue and sounds, registers each feature's kinds and places them on the screens.
 */
#include "app/app.h"

#include <memory>

#include "ads/ads.h"
#include "app/screen_data.h"
#include "audio/player.h"
#include "common/sounds.h"
#include "outreach/outreach.h"
#include "screens/song_screen.h"
#include "screens/title.h"

namespace rinjapel {

plat::App make_app(bool with_ads, std::function<void(AppState&)> on_built) {
    plat::App app;
    app.title = "Rinjapel";
    app.first_screen = kTitleScreen;
    // A song that waits for its file shows it round the player's play button.
    app.waiting_sign_x = kPlayButtonX;
    app.waiting_sign_y = kPlayButtonY;
    app.waiting_sign_size = kPlayButtonSize;
    app.asset_folders = {
        {"songs", true, "no catalogue and no songs"},
        {"art", false, "pictures show as plain shapes"},
        {"fonts", false, "no text is drawn"},
    };
    // Captures by value, because the callback runs after make_app has returned and its parameters
    // are gone.
    app.build = [with_ads, on_built](plat::Runtime& rt, const std::string& assets_dir) {
        // The runtime keeps the app's state for the whole run.
        auto owned = std::make_unique<AppState>();
        // Taken before the move below, which leaves `owned` null; the object itself stays where it
        // is.
        AppState& state = *owned;
        rt.set_globals(std::move(owned));
        state.catalogue = load_catalogue(assets_dir);
        for (plat::FontSpec& f : fonts()) rt.add_font(f);
        load_song_sounds(rt, state.catalogue, assets_dir);
        // Registered before the song screens, which take the players as an argument.
        const Family players = register_player_kinds(rt, state);
        const SongScreenKinds& songs = register_song_screen_kinds(rt, state, players);
        const TitleKinds title = register_title_kinds(rt, state);
        const AdKinds ads = register_ad_kinds(rt, state);
        const OutreachKinds outreach = register_outreach_kinds(rt, state);
        for (plat::Screen& s : screens({title, songs, ads, outreach}, with_ads))
            rt.add_screen(std::move(s));
        if (on_built) on_built(state);
    };
    return app;
}

}  // namespace rinjapel
