#include "app/app.h"

#include "ads/ads.h"
#include "app/screen_data.h"
#include "audio/catalogue.h"
#include "audio/player.h"
#include "audio/sound_helpers.h"
#include "outreach/outreach.h"
#include "screens/song_screen.h"
#include "screens/title.h"

namespace rinjapel {

plat::App make_app(bool with_ads) {
    plat::App app;
    app.title = "Rinjapel";
    app.first_screen = "cover";
    app.asset_folders = {
        {"songs", true, "no catalogue and no songs"},
        {"art", false, "pictures show as plain shapes"},
        {"fonts", false, "no text is drawn"},
    };
    app.build = [with_ads](plat::Runtime& rt, const std::string& assets_dir) {
        Catalogue catalogue = load_catalogue(assets_dir);
        for (plat::FontSpec& f : fonts()) rt.add_font(f);
        add_sprites(rt);
        load_song_sounds(rt, catalogue, assets_dir);
        register_song_screen_kinds(rt, catalogue);
        register_player_kinds(rt, catalogue);
        register_title_kinds(rt, catalogue);
        register_ad_kinds(rt, catalogue);
        register_outreach_kinds(rt, catalogue);
        for (plat::Screen& s : screens(with_ads)) rt.add_screen(s);
    };
    return app;
}

}  // namespace rinjapel
