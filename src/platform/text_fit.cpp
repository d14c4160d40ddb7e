#include "platform/text_fit.h"

#include <algorithm>
#include <cmath>

namespace plat {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // "…"
constexpr double kScaleStep = 0.05;

// The text's lines as "\n" breaks them.
std::vector<std::string_view> hard_lines(std::string_view text) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (true) {
        size_t nl = text.find('\n', start);
        out.push_back(text.substr(start, nl == std::string_view::npos ? nl : nl - start));
        if (nl == std::string_view::npos) return out;
        start = nl + 1;
    }
}

// The bytes of the UTF-8 character that ends before `end`.
size_t last_char_start(std::string_view s, size_t end) {
    size_t i = end;
    while (i > 0 && (static_cast<unsigned char>(s[i - 1]) & 0xc0) == 0x80) --i;
    return i > 0 ? i - 1 : 0;
}

// Lines broken at spaces so that each is at most w wide where its words
// allow (a word wider than the box is a line of its own).
std::vector<std::string> wrapped(std::string_view text, double w, double scale,
                                 const TextMeasure& m) {
    std::vector<std::string> out;
    for (std::string_view hard : hard_lines(text)) {
        std::string line;
        size_t i = 0;
        bool any = false;
        while (i <= hard.size()) {
            size_t sp = hard.find(' ', i);
            std::string_view word = hard.substr(i, sp == std::string_view::npos ? sp : sp - i);
            std::string tried = line.empty() ? std::string(word) : line + " " + std::string(word);
            if (!line.empty() && m.width(tried, scale) > w) {
                out.push_back(line);
                line = std::string(word);
            } else {
                line = tried;
            }
            any = true;
            if (sp == std::string_view::npos) break;
            i = sp + 1;
        }
        if (any) out.push_back(line);
    }
    return out;
}

// Cuts a line to at most w wide with the ellipsis after what is kept.
std::string with_ellipsis(std::string line, double w, double scale, const TextMeasure& m) {
    while (!line.empty() && m.width(line + std::string(kEllipsis), scale) > w)
        line.erase(last_char_start(line, line.size()));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line + std::string(kEllipsis);
}

}  // namespace

size_t fitting_bytes(std::string_view text, size_t max_chars, size_t max_lines) {
    size_t chars = 0, lines = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xc0) == 0x80) continue;
        if (chars++ == max_chars) return i;
        if (c == '\n' && ++lines > max_lines) return i;
    }
    return text.size();
}

std::string_view box_share(std::string_view text, double w, double h, double font_height,
                           double line_height) {
    const double narrowest = std::max(1.0, 0.15 * font_height * kMinTextScale);
    const size_t per_line = size_t(std::max(1.0, w / narrowest)) + 1;
    const size_t max_lines =
        size_t(std::max(0.0, h / std::max(1.0, line_height * kMinTextScale))) + 1;
    return text.substr(0, fitting_bytes(text, per_line * max_lines, max_lines));
}

FittedText fit_text(std::string_view text, double w, double h, bool wrap, const TextMeasure& m) {
    FittedText out;
    // Each size down to the floor, the lines as they then break.
    for (double scale = 1; scale >= kMinTextScale - 1e-9; scale -= kScaleStep) {
        std::vector<std::string> lines;
        if (wrap) {
            lines = wrapped(text, w, scale, m);
        } else {
            for (std::string_view l : hard_lines(text)) lines.emplace_back(l);
        }
        const bool fits = double(lines.size()) * m.line_height(scale) <= h + 0.5 &&
                          std::all_of(lines.begin(), lines.end(), [&](const std::string& l) {
                              return m.width(l, scale) <= w + 0.5;
                          });
        if (fits) return FittedText{scale, std::move(lines)};
    }
    // At the floor: broken at the width, as many lines as the box holds (one
    // at least), each too wide one and the last kept cut with an ellipsis.
    out.scale = kMinTextScale;
    std::vector<std::string> lines = wrapped(text, w, out.scale, m);
    const size_t room = size_t(std::max(1.0, std::floor((h + 0.5) / m.line_height(out.scale))));
    const bool cut = lines.size() > room;
    if (cut) lines.resize(room);
    for (size_t i = 0; i < lines.size(); ++i)
        if ((cut && i + 1 == lines.size()) || m.width(lines[i], out.scale) > w + 0.5)
            lines[i] = with_ellipsis(lines[i], w, out.scale, m);
    out.lines = std::move(lines);
    return out;
}

}  // namespace plat
