#include "platform/svg_check.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace plat {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the number at the start of s (digits, a point, an
// exponent), or 0.
size_t number_length(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && is_digit(s[i])) ++i;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) ++i;
    }
    if (i == 0 || (i == 1 && s[0] == '.')) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && is_digit(s[j])) {
            i = j;
            while (i < s.size() && is_digit(s[i])) ++i;
        }
    }
    return i;
}

double number_value(std::string_view s) {
    std::string text(s.substr(0, std::min<size_t>(s.size(), 64)));
    return std::strtod(text.c_str(), nullptr);
}

// The sum of one stroke-dasharray's values, whose text starts at s (after
// the name): up to the closing quote, ';' or '>'.
double dash_sum(std::string_view s) {
    size_t i = 0;
    while (i < s.size() &&
           (s[i] == ' ' || s[i] == '=' || s[i] == ':' || s[i] == '"' || s[i] == '\''))
        ++i;
    double sum = 0;
    while (i < s.size() && s[i] != '"' && s[i] != '\'' && s[i] != ';' && s[i] != '>') {
        if (size_t n = number_length(s.substr(i))) {
            sum += number_value(s.substr(i, n));
            i += n;
        } else {
            ++i;
        }
    }
    return sum;
}

// Whether the opening <svg ...> tag gives a size: width and height, or a
// viewBox. Without one the rasteriser measures the shapes, and a text with
// none fails inside it.
bool has_size(std::string_view svg) {
    size_t at = svg.find("<svg");
    if (at == std::string_view::npos) return false;
    size_t end = svg.find('>', at);
    if (end == std::string_view::npos) return false;
    std::string_view tag = svg.substr(at, end - at);
    auto positive = [&](std::string_view name, int count) {
        for (size_t p = tag.find(name); p != std::string_view::npos; p = tag.find(name, p + 1)) {
            if (p == 0 || !std::isspace(static_cast<unsigned char>(tag[p - 1]))) continue;
            size_t i = p + name.size();
            while (i < tag.size() && (tag[i] == ' ' || tag[i] == '=')) ++i;
            if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
            size_t close = tag.find(tag[i], i + 1);
            if (close == std::string_view::npos) return false;
            std::string_view value = tag.substr(i + 1, close - i - 1);
            // The last `count` numbers (a viewBox's width and height) must be above 0.
            double numbers[4] = {};
            int got = 0;
            for (size_t k = 0; k < value.size() && got < 4;) {
                bool minus = value[k] == '-';
                size_t n = number_length(value.substr(k + (minus ? 1 : 0)));
                if (n == 0) {
                    ++k;
                    continue;
                }
                numbers[got++] = number_value(value.substr(k, n + (minus ? 1 : 0)));
                k += n + (minus ? 1 : 0);
            }
            if (got < count) return false;
            for (int k = got - count; k < got; ++k)
                if (!(numbers[k] > 0) || !std::isfinite(numbers[k])) return false;
            return true;
        }
        return false;
    };
    return (positive("width", 1) && positive("height", 1)) || positive("viewBox", 4);
}

}  // namespace

std::string svg_refusal(std::string_view svg) {
    if (svg.find("</svg>") == std::string_view::npos) return "is cut short";
    if (!has_size(svg)) return "gives no size (width and height, or a viewBox)";
    size_t elements = 0, numbers = 0;
    double largest = 0, finest_dash = 0;
    for (size_t i = 0; i < svg.size();) {
        char c = svg[i];
        if (c == '<' && i + 1 < svg.size() &&
            std::isalpha(static_cast<unsigned char>(svg[i + 1]))) {
            if (++elements > kMaxSvgElements)
                return "has more than " + std::to_string(kMaxSvgElements) + " elements";
            ++i;
            continue;
        }
        if (c == 's' && svg.substr(i).starts_with("stroke-dasharray")) {
            i += 16;
            double sum = dash_sum(svg.substr(i, 512));
            if (sum > 0 && (finest_dash == 0 || sum < finest_dash)) finest_dash = sum;
            // A pattern that adds to nothing (or is not a number) draws a solid line.
            continue;
        }
        // A number starts after something that is not part of a name.
        bool starts = (is_digit(c) || (c == '.' && i + 1 < svg.size() && is_digit(svg[i + 1]))) &&
                      (i == 0 || !std::isalnum(static_cast<unsigned char>(svg[i - 1])));
        if (!starts) {
            ++i;
            continue;
        }
        size_t n = std::max<size_t>(1, number_length(svg.substr(i)));
        if (++numbers > kMaxSvgNumbers)
            return "has more than " + std::to_string(kMaxSvgNumbers) + " numbers";
        double v = number_value(svg.substr(i, n));
        if (std::isfinite(v))
            largest = std::max(largest, v);
        else
            largest = 1e300;
        i += n;
    }
    if (finest_dash > 0 &&
        double(numbers) * std::max(1.0, largest) * 2 / finest_dash > kMaxSvgDashes)
        return "has dashes too fine to draw";
    return "";
}

}  // namespace plat
