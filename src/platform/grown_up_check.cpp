#include "platform/grown_up_check.h"

#include <array>
#include <utility>

#include "platform/overlay_draw.h"

namespace plat {

namespace {

const std::array<const char*, 10> kUnits = {"nol",  "satu", "dua",   "tiga",    "empat",
                                            "lima", "enam", "tujuh", "delapan", "sembilan"};

const std::string kTitle = "Untuk orang tua";
const std::string kPrompt = "Tulis angka ini dengan tombol:";
const std::string kWrong = "Belum tepat. Coba angka baru.";
const std::string kDeleteLabel = "Hapus";
const std::string kOkLabel = "OK";

// The text of a key: its digit, "Hapus" or "OK".
std::string key_label(int key) {
    if (key == GrownUpCheck::Delete) return kDeleteLabel;
    if (key == GrownUpCheck::Ok) return kOkLabel;
    return std::string(1, char('0' + key));
}

}  // namespace

// Units, the teens with "belas", the tens with "puluh"
std::string indonesian_number(int n) {
    if (n < 0 || n > 99) return "";
    if (n < 10) return kUnits[size_t(n)];
    if (n == 10) return "sepuluh";
    if (n == 11) return "sebelas";
    if (n < 20) return std::string(kUnits[size_t(n - 10)]) + " belas";
    std::string s = std::string(kUnits[size_t(n / 10)]) + " puluh";
    if (n % 10 != 0) s += std::string(" ") + kUnits[size_t(n % 10)];
    return s;
}

// The keys in the keypad's order, three to a row: 1-9, then delete, 0 and OK.
constexpr int kKeypadOrder[] = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, GrownUpCheck::Delete, 0, GrownUpCheck::Ok};

// Three columns of keys 110 x 64, in the keypad's order from the top
Rect GrownUpCheck::key_rect(int key) {
    int slot = 0;
    while (slot < 11 && kKeypadOrder[slot] != key) ++slot;
    double left = 65 + (slot % 3) * 120;
    double top = 328 + (slot / 3) * 72;
    return Rect{left, top, left + 110, top + 64};
}

GrownUpCheck::GrownUpCheck(uint32_t seed) : rng_(seed) {}

// Shows the check with a new number, or runs the action when it is off
void GrownUpCheck::ask(Action action) {
    if (!enabled_) {
        if (action) action();
        return;
    }
    action_ = std::move(action);
    if (shown_) return;
    shown_ = true;
    said_wrong_ = false;
    new_number();
}

// A new number from 10 to 99, nothing typed: taken from the generator's own
// output, which every standard library gives alike, so that a seeded check
// asks the same numbers in every build (a distribution's mapping is each
// library's own)
void GrownUpCheck::new_number() {
    number_ = 10 + int(rng_() % 90);
    words_ = indonesian_number(number_);
    entered_.clear();
}

// The lock and the guard count down on the frames
void GrownUpCheck::tick() {
    if (guard_frames_ > 0) --guard_frames_;
    if (lock_frames_ > 0 && --lock_frames_ == 0) {
        wrong_ = 0;
        said_wrong_ = false;
    }
}

void GrownUpCheck::close() {
    if (!shown_) return;
    shown_ = false;
    action_ = nullptr;
    entered_.clear();
    guard_frames_ = kPressGuardFrames;
}

// Every press while shown, and in the guard after
bool GrownUpCheck::take_press(double x, double y) {
    if (guard_frames_ > 0) return true;
    if (!shown_) return false;
    if (kCloseButton.contains(x, y)) {
        close();
        return true;
    }
    for (int key = 0; key <= Ok; ++key)
        if (key_rect(key).contains(x, y)) press_key(key);
    if (!kKeypad.contains(x, y)) stray_press();
    return true;
}

// A press away from the keys: a wrong answer, or while locked the wait
// starts again, as a key's press does
void GrownUpCheck::stray_press() {
    if (lock_frames_ > 0)
        lock_frames_ = kLockFrames;
    else
        wrong_answer();
}

bool GrownUpCheck::take_back() {
    if (!shown_) return false;
    close();
    return true;
}

// A digit is typed (a third is a wrong answer), delete takes the last back,
// OK with two digits answers; while locked a key starts the wait again
void GrownUpCheck::press_key(int key) {
    if (lock_frames_ > 0) {
        lock_frames_ = kLockFrames;
        return;
    }
    if (key == Delete) {
        if (!entered_.empty()) entered_.pop_back();
        return;
    }
    if (key == Ok) {
        if (entered_.size() < 2) return;
        if (entered_ != std::to_string(number_)) {
            wrong_answer();
            return;
        }
        Action action = std::move(action_);
        close();
        wrong_ = 0;
        if (action) action();
        return;
    }
    if (entered_.size() == 2) {
        wrong_answer();
        return;
    }
    entered_ += char('0' + key);
}

// A new number; the third wrong answer in a row locks the check
void GrownUpCheck::wrong_answer() {
    said_wrong_ = true;
    if (++wrong_ >= kWrongAnswersToLock) lock_frames_ = kLockFrames;
    new_number();
}

void GrownUpCheck::answer() {
    if (!shown_) return;
    const std::string digits = std::to_string(number_);
    for (char d : digits) press_key(d - '0');
    press_key(Ok);
}

void GrownUpCheck::answer_wrong() {
    if (!shown_) return;
    const int wrong = number_ == 99 ? 10 : number_ + 1;
    for (char d : std::to_string(wrong)) press_key(d - '0');
    press_key(Ok);
}

// The lock's wait, or that the last answer was wrong; "" when neither
std::string GrownUpCheck::alert_text() const {
    if (lock_frames_ > 0) return "Terkunci. Tunggu " + std::to_string(locked_seconds()) + " detik.";
    return said_wrong_ ? kWrong : "";
}

// The card over a dimmed app: the words, the two boxes, the keypad, X
void GrownUpCheck::draw(Canvas& c) const {
    if (!shown_) return;
    overlay::fill(c, overlay::kDim, Rect{0, 0, kScreenWidth, kScreenHeight});
    overlay::card(c, Rect{30, 40, 450, 624});
    overlay::text(c, "title", overlay::kInk, 56, 80, kTitle);
    overlay::close_button(c, kCloseButton);
    overlay::centred(c, "lyrics", overlay::kInk, 140, kPrompt);
    overlay::centred(c, "title", overlay::kInk, 184, words_);
    for (int i = 0; i < 2; ++i) {
        Rect box{165.0 + i * 80, 216, 235.0 + i * 80, 286};
        overlay::framed(c, overlay::kInk, kWhite, box, 3);
        if (size_t(i) < entered_.size())
            overlay::text(c, "logo", overlay::kInk, box.left + 20, 251,
                          std::string(1, entered_[size_t(i)]));
    }
    if (const std::string alert = alert_text(); !alert.empty())
        overlay::centred(c, "font0", overlay::kAlert, 308, alert);
    draw_keypad(c);
}

// The title, the question with its number in words, the digits typed, a
// wrong answer or the lock, then the keys in the keypad's order and X
void GrownUpCheck::describe(std::vector<Target>& out) const {
    if (!shown_) return;
    uint64_t id = kOverlayTargetIds;
    out.push_back(make_target(id++, Target::Role::Heading, kTitle, Rect{56, 56, 370, 100}));
    out.push_back(
        make_target(id++, Target::Role::Text, kPrompt + " " + words_, Rect{40, 120, 440, 200}));
    std::string typed = "Diketik: " + (entered_.empty() ? std::string("belum ada") : entered_);
    if (const std::string alert = alert_text(); !alert.empty()) typed += ". " + alert;
    out.push_back(make_target(id++, Target::Role::Text, typed, Rect{165, 216, 315, 320}));
    for (int key : kKeypadOrder)
        out.push_back(make_target(id++, Target::Role::Button, key_label(key), key_rect(key)));
    out.push_back(make_target(id, Target::Role::Button, "Tutup", kCloseButton));
}

// Twelve big keys; grey while locked
void GrownUpCheck::draw_keypad(Canvas& c) const {
    const bool locked = lock_frames_ > 0;
    for (int key = 0; key <= Ok; ++key) {
        const Rect r = key_rect(key);
        const bool ok = key == Ok;
        Color face = locked ? overlay::kLockedKey : ok ? overlay::kGo : overlay::kKey;
        Color ink = locked ? overlay::kLockedInk : ok ? kWhite : overlay::kInk;
        overlay::framed(c, overlay::kInk, face, r, 2);
        const std::string label = key_label(key);
        const char* font = key < 10 ? "logo" : "number";
        c.set_font(font);
        const double w = c.text_width(label);
        overlay::text(c, font, ink, (r.left + r.right) / 2 - w / 2, (r.top + r.bottom) / 2, label);
    }
}

void CheckedShare::share_text(const std::string& text) {
    check_.ask([this, text] { inner_.share_text(text); });
}

void CheckedLinks::open_link(const std::string& url) {
    check_.ask([this, url] { inner_.open_link(url); });
}

}  // namespace plat
