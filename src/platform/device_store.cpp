#include "platform/device_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/files.h"

namespace plat {

namespace {

// The store's first line: what it is and the version of its form.
constexpr std::string_view kHeader = "rinjapel-device-store 1\n";

// A value on one line: backslash, line feed and carriage return escaped.
void append_escaped(std::string& out, std::string_view value) {
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
}

// The value of one line back; nothing where an escape is not one of ours.
std::optional<std::string> unescaped(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) return std::nullopt;
        if (text[i] == '\\')
            out += '\\';
        else if (text[i] == 'n')
            out += '\n';
        else if (text[i] == 'r')
            out += '\r';
        else
            return std::nullopt;
    }
    return out;
}

// Writes all of text to fd, through short writes and interruptions.
bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(size_t(n));
    }
    return true;
}

class FileMedium : public DeviceStore::Medium {
public:
    explicit FileMedium(std::string path) : path_(std::move(path)) {}

    // Only a regular file of the store's size is read.
    std::optional<std::string> load() override {
        std::string text, why;
        if (!read_file(path_, DeviceStore::kMaxBytes, text, why)) return std::nullopt;
        return text;
    }

    // The temporary file is written, flushed to the disk and renamed over
    // the store; on any failure it is removed and the old store stands.
    bool save(const std::string& text) override {
        std::error_code ec;
        const std::filesystem::path dir = std::filesystem::path(path_).parent_path();
        if (!dir.empty() && !std::filesystem::is_directory(dir, ec)) {
            std::filesystem::create_directories(dir, ec);
            if (ec) return false;
            std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
        }
        const std::string temp = path_ + ".new";
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return false;
        bool ok = write_all(fd, text) && ::fsync(fd) == 0;
        ok = ::close(fd) == 0 && ok;
        if (ok) ok = ::rename(temp.c_str(), path_.c_str()) == 0;
        if (!ok) ::unlink(temp.c_str());
        return ok;
    }

private:
    std::string path_;
};

}  // namespace

DeviceStore::DeviceStore(std::unique_ptr<Medium> medium) : medium_(std::move(medium)) {
    if (!medium_) return;
    std::optional<std::string> text = medium_->load();
    if (!text) return;
    if (std::optional<Values> values = decode(*text)) values_ = std::move(*values);
}

// The value under key, if one is kept
std::optional<std::string> DeviceStore::read(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

// Keeps the value and writes the whole store out
bool DeviceStore::write(const std::string& key, const std::string& value) {
    if (!valid_key(key)) return false;
    Values next = values_;
    next[key] = value;
    if (encode(next).size() > kMaxBytes) return false;
    values_ = std::move(next);
    return save();
}

// Forgets the key and writes the whole store out
bool DeviceStore::erase(const std::string& key) {
    if (values_.erase(key) == 0) return true;
    return save();
}

// The medium keeps the store's text; with none it lives in memory
bool DeviceStore::save() {
    return !medium_ || medium_->save(encode(values_));
}

// Short lower-case names, so that a line's key can never hold its '='
bool DeviceStore::valid_key(std::string_view key) {
    if (key.empty() || key.size() > 64) return false;
    for (char c : key)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-'))
            return false;
    return true;
}

// The header, then one "key=value" line a key, in the keys' order
std::string DeviceStore::encode(const Values& values) {
    std::string out(kHeader);
    for (const auto& [key, value] : values) {
        out += key;
        out += '=';
        append_escaped(out, value);
        out += '\n';
    }
    return out;
}

// Every line must be whole and well formed, or the whole text is damaged:
// a store cut short or written over by something else keeps nothing.
std::optional<DeviceStore::Values> DeviceStore::decode(std::string_view text) {
    if (!text.starts_with(kHeader)) return std::nullopt;
    text.remove_prefix(kHeader.size());
    Values values;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || !valid_key(line.substr(0, eq))) return std::nullopt;
        std::optional<std::string> value = unescaped(line.substr(eq + 1));
        if (!value) return std::nullopt;
        values[std::string(line.substr(0, eq))] = std::move(*value);
    }
    return values;
}

std::unique_ptr<DeviceStore::Medium> file_medium(std::string path) {
    return std::make_unique<FileMedium>(std::move(path));
}

// The XDG base directory for configuration, or its usual place in the home
std::string desktop_store_path(const std::string& app_title) {
    std::string app;
    for (char c : app_title)
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            app += c;
        else if (c >= 'A' && c <= 'Z')
            app += char(c - 'A' + 'a');
    if (app.empty()) return "";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return "";
        base = std::filesystem::path(home) / ".config";
    }
    return (base / app / "device-store").string();
}

}  // namespace plat
