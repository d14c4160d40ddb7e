#include "audio/player.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/sounds.h"

namespace rinjapel {

namespace {

// The bar's part still to play stands at 3:1 and more on the card's white.
constexpr plat::Color kBarColor{130, 130, 140, 255};
constexpr plat::Color kPlayedColor{255, 84, 0, 255};

// The seek bar's press band reaches from the player card's top (at 504, the
// bar's centre line at 533) down to 6.5 pixels below the line, where the
// buttons under it begin to take presses; the play and loop buttons' 48
// pixels grow to a fingertip's 59.
constexpr double kBandAbove = 29, kBandBelow = 6.5;
constexpr double kButtonReach = (kFingerSize - 48) / 2;
// How far a key's step seeks, in seconds.
constexpr double kSeekStep = 5;

// A number written in decimal, with a "0" in front when it is one character.
std::string two_digits(long long n) {
    std::string s = std::to_string(n);
    return s.size() == 1 ? "0" + s : s;
}

// The song whose screen follows song n at its end: n + 1, and song 1 after 34.
int song_after(int n) {
    return n % kSongCount + 1;
}

// oPlayer_TavlinN: the seek bar, the knob, the two times and the play and
// loop buttons of song N, playing the song with a looping voice of its own.
// It has no press handler: each update reads the pointer and tests it
// against the player's own rectangles.
class Player : public plat::Element {
public:
    Player(AppState& app, int n) : app_(app), n_(n) {}

    // Sets the fields in their fixed order; starts no voice.
    void on_create() override {
        snd = audio().find_sound(sound_name(n_));
        current = n_ - 1;
        length = 0;
        position = 0;
        sounds_config(rt(), sound);
        x_play_button = kPlayButtonX;
        y_play_button = kPlayButtonY;
        x_loop_button = 45;
        y_loop_button = 569;
        size_info_x = 300;
        x_bar = x - 220;
        y_bar = y;
        size_bar_x = size_info_x - 120;
        size_bar_y = 0.25;
        btn = x_bar;
        play = true;
        loop = false;
        mouse_xprevious = 0;
        mouse_hspeed = 0;
        knob = Knob::FollowsPointer;
        spr_button = "sBtn_Tavlin";
        spr_play = "sBtn_Play_Tavlin";
        spr_loop = "sLoop_tavlin";
    }

    // Reads the song and the pointer, keeps the voice in step with play,
    // and handles the play and loop buttons, presses on the bar and drags.
    void on_update() override {
        plat::Mixer& mx = audio();
        length = mx.length(sound[current]);
        if (pointer_went_up()) knob = Knob::FollowsPlayback;  // a drag ends
        upkeep_in_update();

        position = mx.position(snd);
        // The player's own looping voice reads lower than it had already
        // reached, with loop off and not paused: it went round from its end
        // to its beginning since the last reading, so the song has ended.
        wrapped = snd.is_voice() && !loop && !mx.is_paused(snd) && position < reached;
        reached = position;

        mouse_mov();
        hit_tests();

        img_play = play ? 1 : 0;
        if (colli_btn_play && pointer_went_down()) {
            play = !play;
            if (play) start_if_silent();
        }
        img_loop = loop ? 1 : 0;
        if (colli_btn_loop && pointer_went_down()) loop = !loop;

        if (pointer_went_down() && colli_area0) press_on_bar();
        // The knob's fraction before the drag moves it: a drag jumps to where
        // the knob stood in the previous update.
        p = (btn - x_bar) / size_bar_x;
        switch (knob) {
            case Knob::FollowsPointer:
                follow_pointer();
                break;
            case Knob::FollowsPlayback:
                follow_playback();
                break;
        }
    }

    // Draws the bar, the played part and the times, moves on to the next
    // song at the end, then draws the knob and the buttons. The last three
    // are drawn even in the frame in which the move on destroyed the player.
    void on_draw(plat::Canvas& canvas) override {
        canvas.set_color(kBarColor);
        canvas.fill_rect(x_bar, y_bar - size_bar_y, x_bar + size_bar_x, y_bar + size_bar_y);
        canvas.set_color(kPlayedColor);
        canvas.fill_rect(x_bar, y_bar - size_bar_y, btn, y_bar + size_bar_y);

        canvas.set_font("font0");
        canvas.set_valign(plat::VAlign::Middle);
        canvas.set_color(kTotalTimeColor);
        canvas.draw_text(x_bar + size_bar_x + 10, y_bar, time_text(length));
        canvas.set_color(kPlayedTimeColor);
        canvas.draw_text(x_bar - 50, y_bar, time_text(position));
        canvas.set_color(plat::kBlack);
        canvas.set_valign(plat::VAlign::Top);
        canvas.set_font("");

        upkeep_in_draw();

        canvas.draw_art(rt().sprite(spr_button), 0, btn, y_bar);
        canvas.draw_art(rt().sprite(spr_play), img_play, x_play_button, y_play_button);
        canvas.draw_art(rt().sprite(spr_loop), img_loop, x_loop_button, y_loop_button);
    }

    // Silences every voice of the song and sets it back to its beginning.
    void on_destroy() override {
        audio().stop(sound[current]);
        audio().set_position(sound[current], 0);
    }

    // The fields by their names, for the dump: kPlayerVars.
    void read_vars(const plat::VarSink& out) const override;

    // A screen reader finds the time played, the seek bar (the keyboard's
    // arrows press it 5 seconds back or on), the loop button and the play
    // button, which Space presses.
    void describe(std::vector<plat::Target>& out) const override {
        using Role = plat::Target::Role;
        const std::string times = time_text(position) + " dari " + time_text(length);
        out.push_back(plat::make_target(target_id(0), Role::Text, times,
                                        plat::Rect{x_bar - 50, y_bar - 8, x_bar - 6, y_bar + 8}));

        plat::Target seek = plat::make_target(target_id(1), Role::Slider, "Posisi lagu", band());
        seek.value = times;
        seek.amount = length > 0 ? std::clamp(100 * position / length, 0.0, 100.0) : 0;
        seek.step_back_x = bar_x_at(position - kSeekStep);
        seek.step_on_x = bar_x_at(position + kSeekStep);
        out.push_back(std::move(seek));

        plat::Target loop_button =
            plat::make_target(target_id(2), Role::Toggle, "Ulangi lagu", loop_area());
        loop_button.on = loop;
        out.push_back(std::move(loop_button));

        plat::Target play_button =
            plat::make_target(target_id(3), Role::Button, play ? "Jeda" : "Putar", play_area());
        play_button.space_presses = true;
        out.push_back(std::move(play_button));
    }

    // The fields, in the order in which the create handler sets them.
    plat::AudioHandle snd;  // the song's sound, or the player's own voice of it
    int current = 0;        // the song index, N - 1
    double length = 0;      // seconds, read in every update
    double position = 0;    // seconds, read once in every update
    SongTable sound{};
    double x_play_button = 0, y_play_button = 0;
    double x_loop_button = 0, y_loop_button = 0;
    double size_info_x = 0;
    double x_bar = 0, y_bar = 0;  // the bar's left end and centre line
    double size_bar_x = 0;        // the bar's length
    double size_bar_y = 0;        // half the bar's height
    double btn = 0;               // the knob's x
    bool play = false;            // the song should sound
    bool loop = false;            // at the end, go on from the beginning
    double mouse_xprevious = 0;
    double mouse_hspeed = 0;
    // What the knob follows: the pointer while it is dragged (and in the
    // player's first update, which puts it under the pointer), else the
    // playback. A press on the bar, away from its left end, starts a drag;
    // the pointer going up, a drag back to the bar's left end (the song
    // starts over) and the song's end during a drag end it. The dump shows
    // it as a0, true while the knob follows the pointer.
    enum class Knob { FollowsPointer, FollowsPlayback };
    Knob knob = Knob::FollowsPlayback;
    std::string spr_button, spr_play, spr_loop;

    // Working values, set in every update before they are read.
    bool colli_area0 = false, colli_btn_play = false, colli_btn_loop = false;
    int img_play = 0, img_loop = 0;
    double p = 0;      // the knob's fraction of the bar
    double avoid = 0;  // the point to jump to, in seconds
    double p2 = 0;     // the fraction of the song played

    // How far the player's own voice is known to have come: the last reading,
    // or where a jump or a new voice put it since. A reading lower than this
    // means that the voice went round its end.
    double reached = 0;
    bool wrapped = false;  // this update's reading went round the song's end

private:
    plat::Mixer& audio() const { return rt().audio(); }

    // Sets mouse_hspeed to how far the pointer's x moved since the previous
    // update, and remembers the pointer's x.
    void mouse_mov() {
        mouse_hspeed = std::abs(pointer_x() - mouse_xprevious);
        mouse_xprevious = pointer_x();
    }

    // Which of the bar's band and the two buttons the pointer is over.
    void hit_tests() {
        const double px = pointer_x(), py = pointer_y();
        colli_area0 = band().contains(px, py);
        colli_btn_play = play_area().contains(px, py);
        colli_btn_loop = loop_area().contains(px, py);
    }

    // The bar's press band.
    plat::Rect band() const {
        return plat::Rect{x_bar, y_bar - kBandAbove, x_bar + size_bar_x, y_bar + kBandBelow};
    }
    // A button's press area: its sprite's centred image grown by
    // kButtonReach, or on the right by `right` instead.
    plat::Rect button_area(const std::string& sprite, double bx, double by, double right) const {
        const plat::Art& a = rt().sprite(sprite);
        const double r = kButtonReach;
        return plat::Rect{bx - a.ox - r, by - a.oy - r, bx + a.ox + right, by + a.oy + r};
    }
    // The play button's reaches 150 pixels further right than the image.
    plat::Rect play_area() const {
        return button_area(spr_play, x_play_button, y_play_button, 150);
    }
    plat::Rect loop_area() const {
        return button_area(spr_loop, x_loop_button, y_loop_button, kButtonReach);
    }
    // Where on the bar a press seeks to a point of the song.
    double bar_x_at(double seconds) const {
        if (length <= 0) return x_bar;
        return x_bar + size_bar_x * std::clamp(seconds, 0.0, length) / length;
    }

    // A press on the bar jumps there and starts a drag; a press at its left
    // end starts the song over instead.
    void press_on_bar() {
        btn = pointer_x();
        p = (btn - x_bar) / size_bar_x;
        avoid = length * p;
        if (avoid != 0) {
            jump(length * p);
            knob = Knob::FollowsPointer;
        } else {
            start_over();
        }
    }

    // The knob under the pointer, within the bar; each move of the pointer
    // jumps to where the knob stood. A song whose length reads 0 has no point
    // to seek to: its knob stays at the bar's left end.
    void follow_pointer() {
        btn = length > 0 ? std::clamp(pointer_x(), x_bar, x_bar + size_bar_x) : x_bar;
        avoid = length * p;
        if (mouse_hspeed != 0) {
            if (avoid != 0) {
                jump(length * p);
            } else {
                start_over();
                knob = Knob::FollowsPlayback;
            }
        }
        if (at_end()) {
            stop_at_the_end();
            knob = Knob::FollowsPlayback;
        }
    }

    // The knob at the part of the song played; no division by a length of
    // 0: such a song shows as played to 0.
    void follow_playback() {
        p2 = length > 0 ? position / length : 0;
        btn = x_bar + size_bar_x * p2;
    }

    // Whether this update's reading is at the song's end: in its last partial
    // second, or gone round from the end to the beginning since the last one.
    // The second test catches a song whose length is a whole number of
    // seconds, which has no last partial second, and one whose last partial
    // second is shorter than a frame, which can pass between two readings.
    bool at_end() const { return std::floor(position) >= std::floor(length) || wrapped; }

    // Every voice of the song stops, and a looping voice of the player's own
    // starts from the beginning.
    void start_over() {
        audio().set_position(sound[current], 0);
        audio().stop(snd);
        snd = audio().start(sound[current], 0, true);
        reached = audio().position(snd);
    }

    // Starts a looping voice of the player's own when nothing of the song sounds.
    void start_if_silent() {
        if (audio().is_playing(sound[current])) return;
        snd = audio().start(sound[current], 0, true);
        reached = audio().position(snd);
    }

    // Stops every voice of the song at its end; the player holds the sound again.
    void stop_at_the_end() {
        snd = sound[current];
        audio().set_position(snd, 0);
        audio().stop(snd);
        play = false;
    }

    // Makes what the player controls jump to a point of the song.
    void jump(double seconds) {
        audio().set_position(snd, seconds);
        reached = audio().position(snd);
    }

    // The update's upkeep, with the previous update's reading: the voice
    // follows play, and the song stops at its end.
    void upkeep_in_update() {
        if (!play) {
            if (audio().is_playing(snd)) audio().pause(snd);
            return;
        }
        upkeep_while_playing(std::floor(position) >= std::floor(length),
                             [this] { stop_at_the_end(); });
    }

    // The draw's upkeep, with this update's reading: at the song's end the
    // screen of the next song by number replaces this one.
    void upkeep_in_draw() {
        if (play) upkeep_while_playing(at_end(), [this] { move_on(); });
    }

    // What both upkeeps do while play is true: a paused voice resumes; with
    // loop on, a silent song starts again; otherwise at the song's end `end`
    // runs. A song whose length reads 0 (its file is missing or broken) has
    // nothing to play and nothing to wait for: it stays stopped, whatever
    // loop says, and never moves on, so the other songs are left alone.
    template <class End>
    void upkeep_while_playing(bool reached_end, End end) {
        if (audio().is_paused(snd)) {
            audio().resume(snd);
        } else if (length == 0) {
            stop_at_the_end();
        } else if (loop) {
            start_if_silent();
        } else if (reached_end) {
            end();
        }
    }

    // Builds the screen of the next song by number, with layout A; this
    // destroys the player, whose draw runs on to its end.
    void move_on() {
        audio().stop(snd);
        play = false;
        app_.open_song_screen(rt(), song_after(n_), Layout::Standard);
    }

    AppState& app_;
    int n_;  // the song number N
};

// The player's fields, in the order in which the create handler sets them.
constexpr plat::Var<Player> kPlayerVars[] = {
    plat::var<&Player::snd>("snd"),
    plat::var<&Player::current>("current"),
    plat::var<&Player::length>("length"),
    plat::var<&Player::position>("position"),
    plat::var<&Player::sound>("sound"),
    plat::var<&Player::x_play_button>("x_play_button"),
    plat::var<&Player::y_play_button>("y_play_button"),
    plat::var<&Player::x_loop_button>("x_loop_button"),
    plat::var<&Player::y_loop_button>("y_loop_button"),
    plat::var<&Player::size_info_x>("size_info_x"),
    plat::var<&Player::x_bar>("x_bar"),
    plat::var<&Player::y_bar>("y_bar"),
    plat::var<&Player::size_bar_x>("size_bar_x"),
    plat::var<&Player::size_bar_y>("size_bar_y"),
    plat::var<&Player::btn>("btn"),
    plat::var<&Player::play>("play"),
    plat::var<&Player::loop>("loop"),
    plat::var<&Player::mouse_xprevious>("mouse_xprevious"),
    plat::var<&Player::mouse_hspeed>("mouse_hspeed"),
    {"a0",
     [](const Player& p) -> plat::VarValue { return p.knob == Player::Knob::FollowsPointer; }},
    plat::var<&Player::spr_button>("spr_button"),
    plat::var<&Player::spr_play>("spr_play"),
    plat::var<&Player::spr_loop>("spr_loop"),
    plat::var<&Player::colli_area0>("colli_area0"),
    plat::var<&Player::colli_btn_play>("colli_btn_play"),
    plat::var<&Player::colli_btn_loop>("colli_btn_loop"),
    plat::var<&Player::img_play>("img_play"),
    plat::var<&Player::img_loop>("img_loop"),
    plat::var<&Player::p>("p"),
    plat::var<&Player::avoid>("avoid"),
    plat::var<&Player::p2>("p2"),
    plat::var<&Player::reached>("reached"),
    plat::var<&Player::wrapped>("wrapped"),
};

void Player::read_vars(const plat::VarSink& out) const {
    plat::read_var_table(*this, kPlayerVars, out);
}

// The player's images: the knob, and the play and loop buttons' two frames.
void add_player_sprites(plat::Runtime& rt) {
    auto centred = [](std::vector<std::string> frames, double size) {
        plat::Art a;
        for (std::string& f : frames) a.frames.push_back("art/" + f);
        a.w = a.h = size;
        a.ox = a.oy = size / 2;
        a.fill = kPlayedColor;
        return a;
    };
    rt.add_sprite("sBtn_Tavlin", centred({"knob.svg"}, 18));
    rt.add_sprite("sBtn_Play_Tavlin", centred({"play_0.svg", "play_1.svg"}, 48));
    rt.add_sprite("sLoop_tavlin", centred({"loop_0.svg", "loop_1.svg"}, 48));
}

}  // namespace

std::string time_text(double seconds) {
    const long long minutes = static_cast<long long>(std::floor(seconds / 60));
    const long long secs = static_cast<long long>(std::floor(std::fmod(seconds, 60)));
    return two_digits(minutes) + ":" + two_digits(secs);
}

Family register_player_kinds(plat::Runtime& rt, AppState& app) {
    add_player_sprites(rt);
    Family players{};
    for (int n = 1; n <= kSongCount; ++n)
        players[size_t(n - 1)] =
            &add_kind<Player>(rt, app,
                              {family_name("oPlayer_Tavlin", n), Look{plat::Art{}, kDepthPlayer},
                               kClearedWithContents},
                              std::ref(app), n);
    return players;
}

}  // namespace rinjapel
