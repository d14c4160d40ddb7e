// A small JSON writer for the headless driver's dump.
#pragma once

#include <string>
#include <string_view>

namespace plat {

class JsonWriter {
public:
    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    void key(std::string_view k);  // inside an object, before its value
    void value(std::string_view s);
    void value(const char* s) { value(std::string_view(s)); }
    void value(double d);
    void value(int i) { value(static_cast<long long>(i)); }
    void value(long long i);
    void value(bool b);
    void null();

    const std::string& str() const { return out_; }

private:
    void separate();
    std::string out_;
    bool need_comma_ = false;
};

// Writes s as a JSON string literal, quotes included.
void append_json_string(std::string& out, std::string_view s);

}  // namespace plat
