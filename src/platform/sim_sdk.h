// The simulated advertising SDK: the desktop's and the tests' stand-in for
// the phone's ad SDK, both generations behind one object with one banner slot.
//
// It records every call that changes something, answers what it is told to
// answer, and (in auto mode) delivers plausible notifications by itself.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/sdk.h"

namespace plat {

// One recorded call: which interface, which call, its arguments as text.
struct SdkCall {
    std::string api;  // "new" or "old"
    std::string call;
    std::vector<std::string> args;
};

class SimSdk {
public:
    enum class Mode { Manual, Auto };
    using Post = std::function<void(Notification)>;

    SimSdk(Mode mode, Post post);
    AdSdkOld& old_api() { return old_; }
    AdSdkNew& new_api() { return new_; }

    // What the simulated SDK answers from now on.
    void set_old_status(std::string status) { old_status_ = std::move(status); }
    void set_loaded(bool loaded) { interstitial_loaded_ = loaded; }
    void set_consent(int status, int type) {
        consent_status_ = status;
        consent_type_ = type;
    }
    const std::vector<SdkCall>& calls() const { return calls_; }

    // A notification of either interface, as a script or a delay sends it.
    static Notification new_notification(const std::string& type);
    Notification old_notification(const std::string& type) const;

    // Called once a frame: delivers auto mode's delayed notifications.
    void tick();
    // Draws what the SDK shows (banner, interstitial, consent form).
    void draw_overlay(Canvas& canvas);
    // A press at a screen point: true when the SDK's overlay takes it.
    bool take_press(double x, double y);

private:
    class OldApi : public AdSdkOld {
    public:
        explicit OldApi(SimSdk& sim) : sim_(sim) {}
        void initialise(const std::vector<std::string>& values) override;
        void request_interstitial() override;
        std::string interstitial_status() override;
        std::string ready_status() const override { return "ready"; }
        void show_interstitial() override;
        void add_banner(const std::string& unit_id, const std::string& size) override;
        std::string basic_banner_size() const override { return "basic"; }
        double banner_height() override;
        void move_banner(double x, double y) override;
        std::string notification_id() const override { return "old-sdk"; }

    private:
        SimSdk& sim_;
    };
    class NewApi : public AdSdkNew {
    public:
        explicit NewApi(SimSdk& sim) : sim_(sim) {}
        void set_max_ad_content_rating(int code) override;
        void set_child_directed(bool on) override;
        void set_under_age_of_consent(bool on) override;
        void initialise() override;
        void setup_banner(const std::string& unit_id) override;
        void setup_interstitial(const std::string& unit_id) override;
        void create_banner(int size, bool at_bottom) override;
        void move_banner(int at_bottom) override;
        void remove_banner() override;
        bool is_interstitial_loaded() override { return sim_.interstitial_loaded_; }
        void request_interstitial() override;
        void show_interstitial() override;
        int consent_status() override { return sim_.consent_status_; }
        int consent_type() override { return sim_.consent_type_; }
        void load_consent_form() override;
        void show_consent_form() override;

    private:
        SimSdk& sim_;
    };

    struct Delayed {
        int frames_left;
        Notification note;
    };
    void record(const char* api, const char* call, std::vector<std::string> args = {});
    void later(int frames, Notification n);

    Mode mode_;
    Post post_;
    OldApi old_{*this};
    NewApi new_{*this};
    std::vector<SdkCall> calls_;
    std::vector<Delayed> delayed_;
    std::string old_status_ = "not_ready";
    bool interstitial_loaded_ = false;
    int consent_status_ = 0;
    int consent_type_ = 0;
    // What is shown: one banner slot shared by both interfaces.
    bool banner_shown_ = false;
    bool banner_bottom_ = true;
    bool interstitial_shown_ = false;
    bool consent_form_shown_ = false;
};

}  // namespace plat
