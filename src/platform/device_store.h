// What the device keeps from one run to the next: a few short texts under
// string keys (the ad SDK's consent answer, a parent's settings).
//
// The store is read once, when it is made, and written whole at every
// change. What holds it is the backend's: a small file on the desktop, the
// page's local storage on the web, nothing at all in a headless run unless
// its command line names a file. A store that is missing, unreadable or
// damaged reads as empty, never as an error: what it kept is asked for again.
//
// A key is 1 to 64 characters of a-z, 0-9, '.', '_' and '-'; a value is any
// text. The whole store is at most kMaxBytes as it is written.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

class DeviceStore {
public:
    static constexpr size_t kMaxBytes = 64 * 1024;

    // Where the store's text is kept.
    class Medium {
    public:
        virtual ~Medium() = default;
        // The text kept, or nothing where there is none or it cannot be read.
        virtual std::optional<std::string> load() = 0;
        // Keeps text in place of what was kept; false where it could not.
        virtual bool save(const std::string& text) = 0;
    };

    // A store on medium; without one it is kept in memory for this run only.
    explicit DeviceStore(std::unique_ptr<Medium> medium = nullptr);

    // The value kept under key, or nothing.
    std::optional<std::string> read(std::string_view key) const;
    // Keeps value under key and writes the store out. False where the key is
    // not one a store takes, the store would grow past kMaxBytes, or the
    // medium could not keep it (the value then stays for this run).
    bool write(const std::string& key, const std::string& value);
    // Forgets key and writes the store out; false where the medium could not.
    bool erase(const std::string& key);

    // Whether key is one a store takes.
    static bool valid_key(std::string_view key);
    // The store's text, and back: nothing where the text is damaged.
    using Values = std::map<std::string, std::string, std::less<>>;
    static std::string encode(const Values& values);
    static std::optional<Values> decode(std::string_view text);

private:
    bool save();

    std::unique_ptr<Medium> medium_;
    Values values_;
};

// One file, replaced whole through a temporary file beside it and a rename,
// so that a crash while writing leaves the old store or the new one and
// never part of one; its folder is made when first written (mode 0700).
std::unique_ptr<DeviceStore::Medium> file_medium(std::string path);

// The desktop's store file: $XDG_CONFIG_HOME/<app>/device-store, or
// ~/.config/<app>/device-store, the folder named by the app's title in lower
// case, its letters and digits only; "" where no folder can be found.
std::string desktop_store_path(const std::string& app_title);

}  // namespace plat
