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
        controlled = audio().find_sound(sound_name(n_));
        song_index = n_ - 1;
        length = 0;
        position = 0;
        sounds_config(rt(), songs);
        play_x = kPlayButtonX;
        play_y = kPlayButtonY;
        loop_x = 45;
        loop_y = 569;
        info_width = 300;
        bar_x = x - 220;
        bar_y = y;
        bar_length = info_width - 120;
        bar_half_height = 0.25;
        knob_x = bar_x;
        play = true;
        loop = false;
        pointer_x_before = 0;
        pointer_moved_by = 0;
        knob = Knob::FollowsPointer;
        knob_sprite = "sBtn_Tavlin";
        play_sprite = "sBtn_Play_Tavlin";
        loop_sprite = "sLoop_tavlin";
    }

    // Reads the song and the pointer, keeps the voice in step with play,
    // and handles the play and loop buttons, presses on the bar and drags.
    void on_update() override {
        plat::Mixer& mx = audio();
        length = mx.length(songs[song_index]);
        if (pointer_went_up()) knob = Knob::FollowsPlayback;  // a drag ends
        upkeep_in_update();

        position = mx.position(controlled);
        // The player's own looping voice reads lower than it had already
        // reached, with loop off and not paused: it went round from its end
        // to its beginning since the last reading, so the song has ended.
        wrapped = controlled.is_voice() && !loop && !mx.is_paused(controlled) && position < reached;
        reached = position;

        mouse_mov();
        hit_tests();

        play_frame = play ? 1 : 0;
        if (over_play && pointer_went_down()) {
            play = !play;
            if (play) start_if_silent();
        }
        loop_frame = loop ? 1 : 0;
        if (over_loop && pointer_went_down()) loop = !loop;

        if (pointer_went_down() && over_bar) press_on_bar();
        // The knob's fraction before the drag moves it: a drag jumps to where
        // the knob stood in the previous update.
        knob_fraction = (knob_x - bar_x) / bar_length;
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
        canvas.fill_rect(bar_x, bar_y - bar_half_height, bar_x + bar_length,
                         bar_y + bar_half_height);
        canvas.set_color(kPlayedColor);
        canvas.fill_rect(bar_x, bar_y - bar_half_height, knob_x, bar_y + bar_half_height);

        canvas.set_font("font0");
        canvas.set_valign(plat::VAlign::Middle);
        canvas.set_color(kTotalTimeColor);
        canvas.draw_text(bar_x + bar_length + 10, bar_y, time_text(length));
        canvas.set_color(kPlayedTimeColor);
        canvas.draw_text(bar_x - 50, bar_y, time_text(position));
        canvas.set_color(plat::kBlack);
        canvas.set_valign(plat::VAlign::Top);
        canvas.set_font("");

        upkeep_in_draw();

        canvas.draw_art(rt().sprite(knob_sprite), 0, knob_x, bar_y);
        canvas.draw_art(rt().sprite(play_sprite), play_frame, play_x, play_y);
        canvas.draw_art(rt().sprite(loop_sprite), loop_frame, loop_x, loop_y);
    }

    // Silences every voice of the song and sets it back to its beginning.
    void on_destroy() override {
        audio().stop(songs[song_index]);
        audio().set_position(songs[song_index], 0);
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
                                        plat::Rect{bar_x - 50, bar_y - 8, bar_x - 6, bar_y + 8}));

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

    // The fields, in the order in which the create handler sets them; the
    // dump names them as kPlayerVars says.
    plat::AudioHandle controlled;  // the song's sound, or the player's own voice of it
    int song_index = 0;            // the song index, N - 1
    double length = 0;             // seconds, read in every update
    double position = 0;           // seconds, read once in every update
    SongTable songs{};             // every song's sound, by index
    double play_x = 0, play_y = 0;
    double loop_x = 0, loop_y = 0;
    double info_width = 0;        // the width of the bar with its two times
    double bar_x = 0, bar_y = 0;  // the bar's left end and centre line
    double bar_length = 0;        // the bar's length
    double bar_half_height = 0;   // half the bar's height
    double knob_x = 0;            // the knob's x
    bool play = false;            // the song should sound
    bool loop = false;            // at the end, go on from the beginning
    double pointer_x_before = 0;  // the pointer's x in the previous update
    double pointer_moved_by = 0;  // how far it moved since, along x
    // What the knob follows: the pointer while it is dragged (and in the
    // player's first update, which puts it under the pointer), else the
    // playback. A press on the bar, away from its left end, starts a drag;
    // the pointer going up, a drag back to the bar's left end (the song
    // starts over) and the song's end during a drag end it. The dump shows
    // it as a0, true while the knob follows the pointer.
    enum class Knob { FollowsPointer, FollowsPlayback };
    Knob knob = Knob::FollowsPlayback;
    std::string knob_sprite, play_sprite, loop_sprite;  // the sprites' names

    // Working values, set in every update before they are read.
    bool over_bar = false, over_play = false, over_loop = false;  // the pointer is over them
    int play_frame = 0, loop_frame = 0;                           // the buttons' images: 1 while on
    double knob_fraction = 0;                                     // the knob's fraction of the bar
    double seek_to = 0;          // the point to jump to, in seconds
    double played_fraction = 0;  // the fraction of the song played

    // How far the player's own voice is known to have come: the last reading,
    // or where a jump or a new voice put it since. A reading lower than this
    // means that the voice went round its end.
    double reached = 0;
    bool wrapped = false;  // this update's reading went round the song's end

private:
    plat::Mixer& audio() const { return rt().audio(); }

    // Sets pointer_moved_by to how far the pointer's x moved since the previous
    // update, and remembers the pointer's x.
    void mouse_mov() {
        pointer_moved_by = std::abs(pointer_x() - pointer_x_before);
        pointer_x_before = pointer_x();
    }

    // Which of the bar's band and the two buttons the pointer is over.
    void hit_tests() {
        const double px = pointer_x(), py = pointer_y();
        over_bar = band().contains(px, py);
        over_play = play_area().contains(px, py);
        over_loop = loop_area().contains(px, py);
    }

    // The bar's press band.
    plat::Rect band() const {
        return plat::Rect{bar_x, bar_y - kBandAbove, bar_x + bar_length, bar_y + kBandBelow};
    }
    // A button's press area: its sprite's centred image grown by
    // kButtonReach, or on the right by `right` instead.
    plat::Rect button_area(const std::string& sprite, double bx, double by, double right) const {
        const plat::Art& a = rt().sprite(sprite);
        const double r = kButtonReach;
        return plat::Rect{bx - a.ox - r, by - a.oy - r, bx + a.ox + right, by + a.oy + r};
    }
    // The play button's reaches 150 pixels further right than the image.
    plat::Rect play_area() const { return button_area(play_sprite, play_x, play_y, 150); }
    plat::Rect loop_area() const { return button_area(loop_sprite, loop_x, loop_y, kButtonReach); }
    // Where on the bar a press seeks to a point of the song.
    double bar_x_at(double seconds) const {
        if (length <= 0) return bar_x;
        return bar_x + bar_length * std::clamp(seconds, 0.0, length) / length;
    }

    // A press on the bar jumps there and starts a drag; a press at its left
    // end starts the song over instead.
    void press_on_bar() {
        knob_x = pointer_x();
        knob_fraction = (knob_x - bar_x) / bar_length;
        seek_to = length * knob_fraction;
        if (seek_to != 0) {
            jump(length * knob_fraction);
            knob = Knob::FollowsPointer;
        } else {
            start_over();
        }
    }

    // The knob under the pointer, within the bar; each move of the pointer
    // jumps to where the knob stood. A song whose length reads 0 has no point
    // to seek to: its knob stays at the bar's left end.
    void follow_pointer() {
        knob_x = length > 0 ? std::clamp(pointer_x(), bar_x, bar_x + bar_length) : bar_x;
        seek_to = length * knob_fraction;
        if (pointer_moved_by != 0) {
            if (seek_to != 0) {
                jump(length * knob_fraction);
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
        played_fraction = length > 0 ? position / length : 0;
        knob_x = bar_x + bar_length * played_fraction;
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
        audio().set_position(songs[song_index], 0);
        audio().stop(controlled);
        controlled = audio().start(songs[song_index], 0, true);
        reached = audio().position(controlled);
    }

    // Starts a looping voice of the player's own when nothing of the song sounds.
    void start_if_silent() {
        if (audio().is_playing(songs[song_index])) return;
        controlled = audio().start(songs[song_index], 0, true);
        reached = audio().position(controlled);
    }

    // Stops every voice of the song at its end; the player holds the sound again.
    void stop_at_the_end() {
        controlled = songs[song_index];
        audio().set_position(controlled, 0);
        audio().stop(controlled);
        play = false;
    }

    // Makes what the player controls jump to a point of the song.
    void jump(double seconds) {
        audio().set_position(controlled, seconds);
        reached = audio().position(controlled);
    }

    // The update's upkeep, with the previous update's reading: the voice
    // follows play, and the song stops at its end.
    void upkeep_in_update() {
        if (!play) {
            if (audio().is_playing(controlled)) audio().pause(controlled);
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
        if (audio().is_paused(controlled)) {
            audio().resume(controlled);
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
        audio().stop(controlled);
        play = false;
        app_.open_song_screen(rt(), song_after(n_), Layout::Standard);
    }

    AppState& app_;
    int n_;  // the song number N
};

// The player's fields, in the order in which the create handler sets them.
constexpr plat::Var<Player> kPlayerVars[] = {
    plat::var<&Player::controlled>("snd"),
    plat::var<&Player::song_index>("current"),
    plat::var<&Player::length>("length"),
    plat::var<&Player::position>("position"),
    plat::var<&Player::songs>("sound"),
    plat::var<&Player::play_x>("x_play_button"),
    plat::var<&Player::play_y>("y_play_button"),
    plat::var<&Player::loop_x>("x_loop_button"),
    plat::var<&Player::loop_y>("y_loop_button"),
    plat::var<&Player::info_width>("size_info_x"),
    plat::var<&Player::bar_x>("x_bar"),
    plat::var<&Player::bar_y>("y_bar"),
    plat::var<&Player::bar_length>("size_bar_x"),
    plat::var<&Player::bar_half_height>("size_bar_y"),
    plat::var<&Player::knob_x>("btn"),
    plat::var<&Player::play>("play"),
    plat::var<&Player::loop>("loop"),
    plat::var<&Player::pointer_x_before>("mouse_xprevious"),
    plat::var<&Player::pointer_moved_by>("mouse_hspeed"),
    {"a0",
     [](const Player& self) -> plat::VarValue {
         return self.knob == Player::Knob::FollowsPointer;
     }},
    plat::var<&Player::knob_sprite>("spr_button"),
    plat::var<&Player::play_sprite>("spr_play"),
    plat::var<&Player::loop_sprite>("spr_loop"),
    plat::var<&Player::over_bar>("colli_area0"),
    plat::var<&Player::over_play>("colli_btn_play"),
    plat::var<&Player::over_loop>("colli_btn_loop"),
    plat::var<&Player::play_frame>("img_play"),
    plat::var<&Player::loop_frame>("img_loop"),
    plat::var<&Player::knob_fraction>("p"),
    plat::var<&Player::seek_to>("avoid"),
    plat::var<&Player::played_fraction>("p2"),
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
