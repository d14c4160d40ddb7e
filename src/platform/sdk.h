// The platform services that reach outside the app: the advertising SDK in
// its two generations, sharing a text and opening a link.
//
// Every call returns at once; outcomes arrive later as notifications, which
// the runtime hands to every live element with a notification handler.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace plat {

// A notification: a set of named entries, such as type=interstitial_loaded.
struct Notification {
    std::vector<std::pair<std::string, std::string>> entries;

    // The value of an entry, or nullptr where the notification has none.
    const std::string* find(const std::string& key) const {
        for (const auto& [k, v] : entries)
            if (k == key) return &v;
        return nullptr;
    }
};

// The older interface: one interstitial, one banner placed in display pixels.
class AdSdkOld {
public:
    virtual ~AdSdkOld() = default;
    virtual void initialise(const std::vector<std::string>& values) = 0;
    virtual void request_interstitial() = 0;
    virtual std::string interstitial_status() = 0;  // the ready status once one can show
    virtual std::string ready_status() const = 0;
    virtual void show_interstitial() = 0;
    virtual void add_banner(const std::string& unit_id, const std::string& size) = 0;
    virtual std::string basic_banner_size() const = 0;
    virtual double banner_height() = 0;  // display pixels
    virtual void move_banner(double x, double y) = 0;
    // The identifier that this interface's notifications carry in "id".
    virtual std::string notification_id() const = 0;
};

// The newer interface: targeting, units, banners at an edge, consent.
class AdSdkNew {
public:
    virtual ~AdSdkNew() = default;
    virtual void set_max_ad_content_rating(int code) = 0;
    virtual void set_child_directed(bool on) = 0;
    virtual void set_under_age_of_consent(bool on) = 0;
    virtual void initialise() = 0;
    virtual void setup_banner(const std::string& unit_id) = 0;
    virtual void setup_interstitial(const std::string& unit_id) = 0;
    virtual void create_banner(int size, bool at_bottom) = 0;
    virtual void move_banner(int at_bottom) = 0;
    virtual void remove_banner() = 0;
    virtual bool is_interstitial_loaded() = 0;
    virtual void request_interstitial() = 0;
    virtual void show_interstitial() = 0;
    virtual int consent_status() = 0;  // 0 unknown, 1 not required, 2 required, 3 obtained
    virtual int consent_type() = 0;    // 0 unknown, 1 non-personalised, 2 personalised, 3 declined
    virtual void load_consent_form() = 0;
    virtual void show_consent_form() = 0;
    // The identifier that this interface's notifications carry in "id".
    virtual std::string notification_id() const = 0;
};

// Hands a text to the system's share targets.
class ShareFacility {
public:
    virtual ~ShareFacility() = default;
    virtual void share_text(const std::string& text) = 0;
};

// Hands a link to the system, which opens it.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    virtual void open_link(const std::string& url) = 0;
};

}  // namespace plat
